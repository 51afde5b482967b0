#include "gui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <climits>

#include "gui/panel_view.h"
#include "gui_test_support.h"

namespace mirel {
namespace {

QString Qt(const char* text) { return QString::fromUtf8(text); }

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : window_(form_) {}

  QLabel* LabelWidget(const char* name) { return window_.findChild<QLabel*>(name); }
  QPushButton* ButtonWidget(const char* name) { return window_.findChild<QPushButton*>(name); }
  bool PanelShown(OperatingMode mode) {
    return window_.ViewFor(form_.ModePanel(mode))->isVisibleTo(&window_);
  }
  void ShowAndWaitForFirstPaint() {
    window_.onFirstPaint = [this] { ++firstPaints_; };
    window_.show();
    ASSERT_TRUE(test::RunEventsUntil([this] { return firstPaints_ > 0; }));
  }

  MainForm form_;
  MainWindow window_;
  int firstPaints_ = 0;
};

TEST_F(MainWindowTest, CaptionClientAreaAndPortStrip) {
  ShowAndWaitForFirstPaint();
  EXPECT_EQ(window_.windowTitle(), Qt("Mirel"));
  EXPECT_EQ(window_.centralWidget()->size(), QSize(792, 353));
  EXPECT_EQ(window_.ViewFor(form_.StatusStrip())->height(), 17);
  const std::tuple<const char*, const char*, int> strip[] = {
      {"Label1", "", 0},   {"Label2", kPortNotConnected, 46},
      {"Label3", "", 96},  {"Label4", "", 103},
      {"Label5", "", 111}, {"Label10", "", 664},
      {"Label14", "", 771}};
  for (const auto& [name, text, x] : strip) {
    ASSERT_NE(LabelWidget(name), nullptr) << name;
    EXPECT_EQ(LabelWidget(name)->text(), Qt(text)) << name;
    EXPECT_EQ(LabelWidget(name)->x(), x) << name;
  }
  PortParams params;
  params.portNumber = 3;
  params.bitRate = 19200;
  params.dataBits = 7;
  params.parity = 2;
  params.stopBits = 2;
  form_.SetPortStrip(1, params);
  EXPECT_EQ(LabelWidget("Label10")->text(), Qt("COM3"));
  EXPECT_EQ(LabelWidget("Label11")->text(), Qt("19200"));
  EXPECT_EQ(LabelWidget("Label13")->text(), Qt("E"));
  EXPECT_EQ(LabelWidget("Label2")->text(), Qt(kPortNotConnected));
}

// A port that is not connected shows its name and the text whole, at the strip's font, on both
// sides.
TEST_F(MainWindowTest, ANotConnectedPortFitsTheStrip) {
  ShowAndWaitForFirstPaint();
  form_.SetPortNotConnected(0, 99);
  form_.SetPortNotConnected(1, 99);
  for (const char* name : {"Label1", "Label2", "Label10", "Label11"}) {
    const QLabel* label = LabelWidget(name);
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
        << name << ": " << label->text().toStdString();
  }
}

TEST_F(MainWindowTest, FirstPaintHookRunsOnceAfterThePaint) {
  ShowAndWaitForFirstPaint();
  window_.repaint();
  window_.hide();
  window_.show();
  window_.grab();
  QCoreApplication::processEvents();
  EXPECT_EQ(firstPaints_, 1);
}

TEST_F(MainWindowTest, MenuBarFollowsTheModelsOrderAndCaptions) {
  ShowAndWaitForFirstPaint();
  const QList<QAction*> bar = window_.menuBar()->actions();
  const MenuItem& root = form_.MainMenu();
  ASSERT_EQ(bar.size(), root.ItemCount());
  for (int i = 0; i < root.ItemCount(); ++i) {
    EXPECT_EQ(bar[i]->text(), QString::fromStdString(root.Item(i).Caption()));
    EXPECT_EQ(bar[i], window_.ActionFor(root.Item(i).Name()));
    // Every menu fits on the bar (none hidden behind the overflow button).
    const QRect place = window_.menuBar()->actionGeometry(bar[i]);
    EXPECT_FALSE(place.isEmpty()) << i;
    EXPECT_LE(place.right(), window_.menuBar()->width()) << i;
  }
  // Separators stand where the model has them.
  QMenu* file = window_.ActionFor("ConfigurationFile")->menu();
  ASSERT_NE(file, nullptr);
  const QList<QAction*> items = file->actions();
  ASSERT_EQ(items.size(), 7);
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_TRUE(items[5]->isSeparator());
  EXPECT_EQ(items[6]->text(), Qt("Сохранить все параметры в файле ..."));
  // Deep items exist, with the submenu entries checkable like radio items.
  EXPECT_EQ(window_.ActionFor("T2A")->text(), Qt("\"6 : T2\" : вход  АЛ"));
  EXPECT_TRUE(window_.ActionFor("Imp")->isCheckable());
  EXPECT_NE(window_.ActionFor("Imp")->menu(), nullptr);
}

TEST_F(MainWindowTest, MenuActionsRunTheirHandlers) {
  int saves = 0;
  int exits = 0;
  form_.FindMenuItem("N1")->SetClickHandler([&] { ++saves; });
  form_.FindMenuItem("Exit1")->SetClickHandler([&] { ++exits; });
  window_.ActionFor("N1")->trigger();
  window_.ActionFor("Exit1")->trigger();
  window_.ActionFor("N1")->trigger();
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(exits, 1);
}

TEST_F(MainWindowTest, ModeMarksAndPanelsFollowTheModel) {
  ShowAndWaitForFirstPaint();
  const std::pair<OperatingMode, const char*> items[] = {{OperatingMode::PSTN, "nPSTN"},
                                                         {OperatingMode::VF2, "nTF2"},
                                                         {OperatingMode::VF24, "nTF24"},
                                                         {OperatingMode::VF4, "nTF4"},
                                                         {OperatingMode::LL4, "nLL4"}};
  auto expectShown = [&](OperatingMode shown) {
    for (const auto& [mode, item] : items) {
      EXPECT_EQ(window_.ActionFor(item)->isChecked(), mode == shown) << item;
      EXPECT_EQ(PanelShown(mode), mode == shown) << item;
    }
  };
  expectShown(OperatingMode::PSTN);
  form_.ShowModePanel(OperatingMode::VF4);
  expectShown(OperatingMode::VF4);

  // A click alone does not move the mark ...
  window_.ActionFor("nTF2")->trigger();
  expectShown(OperatingMode::VF4);
  // ... its handler does.
  form_.FindMenuItem("nTF2")->SetClickHandler([&] { form_.ShowModePanel(OperatingMode::VF2); });
  window_.ActionFor("nTF2")->trigger();
  expectShown(OperatingMode::VF2);
  EXPECT_TRUE(window_.ActionFor("Krato2")->isChecked());
  EXPECT_TRUE(window_.ActionFor("N15")->isChecked());
}

TEST_F(MainWindowTest, ControlMenuMarksFollowTheModel) {
  form_.FindMenuItem("A")->SetChecked(true);
  form_.FindMenuItem("Imp")->SetChecked(true);
  form_.FindMenuItem("T2A")->SetChecked(true);
  for (const char* name : {"A", "Imp", "T2A", "Krato2"}) {
    EXPECT_TRUE(window_.ActionFor(name)->isChecked()) << name;
  }
  EXPECT_FALSE(window_.ActionFor("N15")->isChecked());
}

TEST_F(MainWindowTest, LabelsShowTheirModelState) {
  Label& summary = *form_.FindLabel("Label15");
  summary.SetText("Шум");
  EXPECT_EQ(LabelWidget("Label15")->text(), Qt("Шум"));
  // The summary reads as a list; a value under its block stands centred beneath it.
  EXPECT_TRUE(LabelWidget("Label15")->alignment() & Qt::AlignLeft);
  EXPECT_TRUE(LabelWidget("Label50")->alignment() & Qt::AlignHCenter);

  Label& point = *form_.ModePanel(OperatingMode::PSTN).FindLabel("Panel1_T2A");
  EXPECT_EQ(LabelWidget("Panel1_T2A")->text(), Qt("T2A"));
  EXPECT_EQ(LabelWidget("Panel1_T2A")->size(), QSize(20, 13));
  point.SetColor(kBlue);
  point.SetBold(true);
  EXPECT_EQ(LabelWidget("Panel1_T2A")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_TRUE(LabelWidget("Panel1_T2A")->font().bold());

  form_.WarningBody(OperatingMode::PSTN).SetText("Первая строка.\n\rВторая");
  QLabel* body = LabelWidget("Label59");
  EXPECT_EQ(body->text(), Qt("Первая строка.\nВторая"));
  EXPECT_EQ(body->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_TRUE(body->font().bold());
  EXPECT_TRUE(body->wordWrap());
  EXPECT_EQ(body->geometry(), QRect(8, 216, 209, 101));
}

TEST_F(MainWindowTest, BlockButtonsShowHintsAndForwardClicks) {
  QPushButton* voice = ButtonWidget("Button1");
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(voice->text(), Qt("ТЧ"));
  EXPECT_EQ(voice->toolTip(), Qt("Канал тональной частоты (ТЧ) A"));
  EXPECT_TRUE(voice->font().bold());
  EXPECT_EQ(voice->geometry(), QRect(286, 40, 49, 49));
  EXPECT_FALSE(ButtonWidget("Button11")->font().bold());
  EXPECT_EQ(ButtonWidget("Button11")->toolTip(), Qt("Входной разъём RJ12-A"));

  int clicks = 0;
  form_.FindButton("Button1")->SetClickHandler([&] { ++clicks; });
  voice->click();
  ButtonWidget("Button11")->click();  // a connector does nothing
  EXPECT_EQ(clicks, 1);
}

TEST_F(MainWindowTest, PanelsDrawTheirWiresOnThePixelsTheModelGives) {
  for (OperatingMode mode : {OperatingMode::PSTN, OperatingMode::VF2, OperatingMode::VF24,
                             OperatingMode::VF4, OperatingMode::LL4}) {
    form_.ShowModePanel(mode);
    const Panel& panel = form_.ModePanel(mode);
    PanelView& view = *window_.ViewFor(panel);
    const QImage picture = view.grab().toImage();
    const QColor background = view.palette().color(QPalette::Window);
    for (const PathLine& line : panel.Lines()) {
      if (line.dotted || line.y1 != line.y2) continue;
      SCOPED_TRACE(panel.Name() + " line at y " + std::to_string(line.y1) + " from x " +
                   std::to_string(line.x1));
      const int x = line.x1;  // a head never reaches back to the line's first pixel
      const int top = line.y1 - line.width / 2;
      for (int y = top; y < top + line.width; ++y) {
        EXPECT_EQ(picture.pixelColor(x, y),
                  QColor(line.color.red, line.color.green, line.color.blue));
      }
      EXPECT_EQ(picture.pixelColor(x, top - 1), background);
      EXPECT_EQ(picture.pixelColor(x, top + line.width), background);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The keyboard.

class KeyboardTest : public MainWindowTest {
 protected:
  void SetUp() override {
    ShowAndWaitForFirstPaint();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }
  // Alt and a letter, as a keyboard with that letter sends it (QTest's own helpers know only
  // ASCII).
  void AltAnd(char32_t capital) {
    const QString letter = QString::fromUcs4(&capital, 1);
    QTest::sendKeyEvent(QTest::Click, &window_, static_cast<Qt::Key>(capital), letter.toLower(),
                        Qt::AltModifier);
  }
  static std::string FocusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName().toStdString() : "(nothing)";
  }
};

// Each channel's blocks from its connector towards the middle, channel A first; the connectors
// are passed by.
TEST_F(KeyboardTest, TabWalksTheShownPanelsBlocksInOrder) {
  const std::pair<OperatingMode, std::vector<std::string>> orders[] = {
      {OperatingMode::PSTN,
       {"Button8", "Button5", "Button2", "Button33", "Button1", "Button9", "Button7", "Button6",
        "Button4", "Button41", "Button3", "Button10"}},
      {OperatingMode::VF2,
       {"Button19", "Button14", "Button42", "Button13", "Button21", "Button20", "Button16",
        "Button43", "Button15", "Button22"}},
      {OperatingMode::VF24,
       {"Button27", "Button18", "Button44", "Button17", "Button29", "Button28", "Button45",
        "Button25", "Button30"}},
      {OperatingMode::VF4,
       {"Button35", "Button48", "Button26", "Button37", "Button36", "Button49", "Button34",
        "Button38"}},
  };
  for (const auto& [mode, order] : orders) {
    SCOPED_TRACE(form_.ModePanel(mode).Name());
    form_.ShowModePanel(mode);
    ButtonWidget(order.front().c_str())->setFocus(Qt::TabFocusReason);
    std::vector<std::string> reached{FocusName()};
    for (size_t i = 0; i < order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      reached.push_back(FocusName());
    }
    std::vector<std::string> expected = order;
    expected.push_back(order.front());  // round again
    EXPECT_EQ(reached, expected);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(FocusName(), order.back());
  }
  // The line without blocks has nothing to reach.
  form_.ShowModePanel(OperatingMode::LL4);
  EXPECT_EQ(ButtonWidget("Button46")->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(ButtonWidget("Button47")->focusPolicy(), Qt::NoFocus);
}

TEST_F(KeyboardTest, SpaceAndEnterPressTheFocusedBlock) {
  int clicks = 0;
  form_.FindButton("Button1")->SetClickHandler([&] { ++clicks; });
  QPushButton* voice = ButtonWidget("Button1");
  voice->setFocus(Qt::TabFocusReason);
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Space, Qt::NoModifier},
                                                            {Qt::Key_Return, Qt::NoModifier},
                                                            {Qt::Key_Enter, Qt::KeypadModifier}};
  for (const auto& [key, modifiers] : keys) {
    const int before = clicks;
    QTest::keyClick(voice, key, modifiers);
    EXPECT_TRUE(test::RunEventsUntil([&] { return clicks == before + 1; })) << key;
  }
  // Shift+Enter is not a press.
  QTest::keyClick(voice, Qt::Key_Return, Qt::ShiftModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(clicks, 3);
}

struct MnemonicRow {
  const char* item;
  char32_t letter;  // the capital of the letter after '&'
};

TEST_F(KeyboardTest, AltAndTheUnderlinedLetterOpenTheMenu) {
  const MnemonicRow rows[] = {{"ConfigurationFile", U'Ф'},
                              {"WorkMode", U'Р'},
                              {"EquipmentControl", U'К'},
                              {"SimulatorControl", U'Н'},
                              {"Campaign", U'С'}};
  for (const MnemonicRow& row : rows) {
    SCOPED_TRACE(row.item);
    QMenu* menu = window_.ActionFor(row.item)->menu();
    AltAnd(row.letter);
    EXPECT_TRUE(test::RunEventsUntil([&] { return menu->isVisible(); }, 2000));
    menu->close();
    ASSERT_TRUE(test::RunEventsUntil([&] { return !menu->isVisible(); }));
  }
  // The two items of the bar without a menu run their handlers.
  int about = 0;
  int exits = 0;
  form_.FindMenuItem("About1")->SetClickHandler([&] { ++about; });
  form_.FindMenuItem("Exit1")->SetClickHandler([&] { ++exits; });
  AltAnd(U'О');
  AltAnd(U'Ы');
  EXPECT_TRUE(test::RunEventsUntil([&] { return about == 1 && exits == 1; }, 2000));
}

// Inside the campaign menu each item answers its underlined letter while the model enables it; a
// disabled one is shown greyed and does nothing.
TEST_F(KeyboardTest, TheCampaignMenusLettersRunTheItemsTheModelEnables) {
  std::vector<std::string> clicked;
  for (const char* name :
       {"CampaignOpen", "CampaignRun", "CampaignPause", "CampaignContinue", "CampaignStop"})
    form_.FindMenuItem(name)->SetClickHandler([&clicked, name] { clicked.emplace_back(name); });
  form_.FindMenuItem("CampaignPause")->SetEnabled(false);
  EXPECT_FALSE(window_.ActionFor("CampaignPause")->isEnabled());
  EXPECT_TRUE(window_.ActionFor("CampaignRun")->isEnabled());
  QMenu* menu = window_.ActionFor("Campaign")->menu();
  const char32_t letters[] = {U'З', U'П', U'Д', U'С', U'О'};
  for (const char32_t capital : letters) {
    AltAnd(U'С');
    ASSERT_TRUE(test::RunEventsUntil([&] { return menu->isVisible(); }, 2000));
    const QString letter = QString::fromUcs4(&capital, 1);
    QTest::sendKeyEvent(QTest::Click, menu, static_cast<Qt::Key>(capital), letter.toLower(),
                        Qt::NoModifier);
    if (menu->isVisible()) menu->close();  // a disabled item's letter leaves the menu open
    ASSERT_TRUE(test::RunEventsUntil([&] { return !menu->isVisible(); }));
  }
  test::RunEventsUntil([&] { return clicked.size() == 4; }, 2000);
  EXPECT_EQ(clicked, (std::vector<std::string>{"CampaignRun", "CampaignContinue", "CampaignStop",
                                               "CampaignOpen"}));
  form_.FindMenuItem("CampaignPause")->SetEnabled(true);
  EXPECT_TRUE(window_.ActionFor("CampaignPause")->isEnabled());
}

// The strip's campaign bar is shown while the model shows it, filled as far as the model says.
TEST_F(MainWindowTest, TheCampaignBarFollowsTheModel) {
  ShowAndWaitForFirstPaint();
  auto* bar = window_.findChild<QProgressBar*>(QStringLiteral("CampaignProgress"));
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isVisible());
  form_.CampaignProgress().SetValue(250);
  form_.CampaignProgress().SetVisible(true);
  form_.CampaignStep().SetText("noise.txt: шаг 3 из 12");
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->value(), 250);
  EXPECT_EQ(bar->maximum(), ProgressBar::kMaximum);
  EXPECT_EQ(bar->geometry(), QRect(402, 3, 120, 11));
  EXPECT_EQ(LabelWidget("CampaignStep")->text(), Qt("noise.txt: шаг 3 из 12"));
  form_.CampaignProgress().SetVisible(false);
  EXPECT_FALSE(bar->isVisible());
}

// The program decides: its shut-down ends the process, so the window itself never closes.
TEST_F(MainWindowTest, TheCloseBoxHandsTheRequestOnAndTheWindowStays) {
  ShowAndWaitForFirstPaint();
  int requests = 0;
  window_.onCloseRequested = [&] { ++requests; };
  EXPECT_FALSE(window_.close());
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(window_.isVisible());
  int modelRequests = 0;
  form_.SetCloseHandler([&] { ++modelRequests; });
  form_.Close();  // the model's requests go to the program's handler, not through the window
  EXPECT_EQ(modelRequests, 1);
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(window_.isVisible());
}

TEST_F(MainWindowTest, TheLastItemOfTheConfigurationMenuShowsTheProtocolWindowAgain) {
  QWidget protocolWindow(nullptr, Qt::Window);
  window_.AddShowProtocolCommand(protocolWindow);
  ShowAndWaitForFirstPaint();
  const QList<QAction*> items = window_.ActionFor("ConfigurationFile")->menu()->actions();
  ASSERT_GE(items.size(), 2);
  EXPECT_TRUE(items[items.size() - 2]->isSeparator());
  QAction* show = items.back();
  EXPECT_EQ(show->text(), Qt("Показать окно протокола"));
  EXPECT_EQ(show->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
  EXPECT_EQ(window_.ActionFor("N4"), items[items.size() - 3]) << "after the model's own items";
  EXPECT_FALSE(protocolWindow.isVisible());
  show->trigger();
  EXPECT_TRUE(protocolWindow.isVisible());
  protocolWindow.close();
  show->trigger();
  EXPECT_TRUE(protocolWindow.isVisible());
}

TEST_F(MainWindowTest, GeometryFollowsTheModelAndIsTrackedBack) {
  ShowAndWaitForFirstPaint();
  WindowGeometry& placement = form_.WindowPlacement();
  placement.Set({-20, 30, 700, 420});
  const QRect frame = window_.frameGeometry();
  EXPECT_EQ(frame.topLeft(), QPoint(-20, 30));
  EXPECT_EQ(frame.size(), QSize(700, 420));
  window_.move(15, 25);
  EXPECT_EQ(placement.Bounds().left, 15);
  EXPECT_EQ(placement.Bounds().top, 25);
  EXPECT_EQ(placement.Bounds().width, 700);
}

// What the configuration asks for is fitted onto the screen; a save of the windows then writes
// the bounds in force.
TEST_F(MainWindowTest, BoundsLargerThanTheScreenAreReducedToIt) {
  ShowAndWaitForFirstPaint();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  WindowGeometry& placement = form_.WindowPlacement();
  placement.Set({0, 0, INT_MAX, INT_MAX});
  EXPECT_EQ(window_.frameGeometry(), screen);
  EXPECT_EQ(placement.Bounds(),
            (WindowBounds{screen.x(), screen.y(), screen.width(), screen.height()}));
}

TEST_F(MainWindowTest, PlacementSetBeforeTheWindowIsApplied) {
  MainForm form;
  form.WindowPlacement().Set({5, 6, 640, 380});
  MainWindow window(form);
  EXPECT_EQ(window.pos(), QPoint(5, 6));
  EXPECT_EQ(window.size(), QSize(640, 380));
}

TEST_F(MainWindowTest, Screenshots) {
  ShowAndWaitForFirstPaint();
  const char* summary[] = {"Затухание",  "Шум",        "Гарм. помеха", "Имп. помеха", "Дрожание",
                           "Скач. фазы", "Изм. част.", "Нелин. иск.",  "Переприёмы",  "Задержка"};
  for (int first : {15, 25, 66, 76, 113, 123, 160, 170}) {
    for (int i = 0; i < 10; ++i)
      form_.FindLabel("Label" + std::to_string(first + i))->SetText(summary[i]);
  }
  for (int first : {50, 53, 99, 102, 146, 149, 193, 196}) {
    form_.FindLabel("Label" + std::to_string(first))->SetText("10.5 дБ");
    form_.FindLabel("Label" + std::to_string(first + 1))->SetText("60.0 дБ");
    form_.FindLabel("Label" + std::to_string(first + 2))->SetText("2.0 км");
  }
  for (const char* name : {"Label500", "Label530", "Label990", "Label1020", "Label1460"}) {
    form_.FindLabel(name)->SetText("15");
  }
  form_.FindLabel("Label56")->SetText("-48.0 В");
  form_.FindLabel("Label57")->SetText("+60.0 В");
  PortParams params;
  params.portNumber = 1;
  params.bitRate = 19200;
  params.dataBits = 8;
  form_.SetPortStrip(0, params);
  params.portNumber = 2;
  form_.SetPortStrip(1, params);
  const std::pair<OperatingMode, const char*> modes[] = {{OperatingMode::PSTN, "main_window_pstn"},
                                                         {OperatingMode::VF2, "main_window_vf2"},
                                                         {OperatingMode::VF24, "main_window_vf24"},
                                                         {OperatingMode::VF4, "main_window_vf4"},
                                                         {OperatingMode::LL4, "main_window_ll4"}};
  for (const auto& [mode, name] : modes) {
    form_.ShowModePanel(mode);
    if (mode == OperatingMode::VF4) {
      form_.WarningTitle(mode).SetText("ВНИМАНИЕ !");
      form_.WarningBody(mode).SetText(
          "Включён контрольный режим.\n\rК отмеченным точкам должен быть подключён Orbex "
          "Krato:\n\rканал коммутатора -  6");
      form_.ModePanel(mode).FindLabel("Panel4_T2A")->SetColor(kRed);
      form_.ModePanel(mode).FindLabel("Panel4_T2A")->SetBold(true);
    }
    EXPECT_TRUE(PanelShown(mode)) << name;
    EXPECT_TRUE(test::SaveScreenshot(window_, name)) << name;
  }
  QMenu* control = window_.ActionFor("SimulatorControl")->menu();
  form_.FindMenuItem("A")->SetChecked(true);
  control->popup(QPoint(0, 0));
  QMenu* channelA = window_.ActionFor("A")->menu();
  channelA->popup(QPoint(0, 0));
  EXPECT_TRUE(control->isVisible());
  EXPECT_TRUE(channelA->isVisible());
  EXPECT_TRUE(test::SaveScreenshot(*control, "menu_simulator_control"));
  EXPECT_TRUE(test::SaveScreenshot(*channelA, "menu_channel_a"));
  channelA->close();
  control->close();
}

}  // namespace
}  // namespace mirel
