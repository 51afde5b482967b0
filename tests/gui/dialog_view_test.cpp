// The dialogs' windows driven through their widgets as the operator does: typing into an edit box,
// leaving it, the arrows and the arrow keys, caption clicks, check boxes, radio items, combo boxes,
// the buttons, the close box and Escape; what WorkSettings and the request flags then hold.
#include "gui/dialog_view.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolButton>
#include <string>
#include <utility>
#include <vector>

#include "commands/digit_code.h"
#include "commands/file_names.h"
#include "dialog_extremes.h"
#include "dialogs/dialogs.h"
#include "support/recording_operator.h"
#include "support/temp_dir.h"

namespace mirel {
namespace {

using Names = std::vector<std::string>;

// A window of one dialog, shown (not modally) and active, with the operator's hands on it.
class DialogWindowTest : public testing::Test {
 protected:
  // Before the dialogs of the derived fixtures go: the window lets go of its model.
  void TearDown() override { window_.reset(); }

  void Open(DialogModel& dialog) {
    window_.reset();  // one window per model at a time
    window_ = std::make_unique<DialogView>(dialog);
    dialog.Activate();
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  template <typename Widget>
  Widget& Find(const std::string& name) const {
    auto* widget = window_->findChild<Widget*>(QString::fromStdString(name));
    if (widget == nullptr) throw std::logic_error("no widget " + name);
    return *widget;
  }
  QLineEdit& Edit(const std::string& name) const { return Find<QLineEdit>(name); }
  std::string Text(const std::string& name) const { return Edit(name).text().toStdString(); }

  // Puts the focus into the box and types text over its content.
  void Type(const std::string& name, const std::string& text) {
    QLineEdit& edit = Edit(name);
    edit.setFocus(Qt::TabFocusReason);
    edit.selectAll();
    QTest::keyClicks(&edit, QString::fromStdString(text));
  }
  // Tab to the next control.
  void Leave() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }
  // On the left end, where a check box or radio item has its mark (the rest of its row is not
  // the item's).
  void Click(QAbstractButton& button) {
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(6, button.height() / 2));
  }
  void ClickArrow(const std::string& field, const char* arrow) {
    Click(Find<QToolButton>(field + arrow));
  }
  std::string FocusName() const {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName().toStdString() : "";
  }

  test::TempDir folder_;
  test::RecordingOperator operator_;
  ChannelSettings work_;
  DialogFlags flags_;
  ModuleInfoBlock moduleInfo_[2] = {};
  std::unique_ptr<DialogView> window_;
};

class ImpairmentWindowTest : public DialogWindowTest {
 protected:
  void SetUp() override {
    for (const char* file : {"sip4.cma", "SECT2.CMA", "sip4.cmd"}) test::WriteFileBytes(file, "");
    dialog_ = std::make_unique<TCSetSimParm>(operator_, flags_, work_);
  }
  std::unique_ptr<TCSetSimParm> dialog_;
};

TEST_F(ImpairmentWindowTest, TypedValueIsLimitedAtOnceAndShownOnLeaving) {
  work_.AttValue_dB = 6;
  Open(*dialog_);
  EXPECT_EQ(Text("AttValue_dB"), "6.0");
  Type("AttValue_dB", "70");
  EXPECT_EQ(work_.AttValue_dB, 60);
  EXPECT_EQ(operator_.Beeps(), 1);
  EXPECT_EQ(Text("AttValue_dB"), "70");
  Leave();
  EXPECT_EQ(FocusName(), "AttHit_dB");
  EXPECT_EQ(Text("AttValue_dB"), "60.0");

  Type("Harm_Hz", "abc");  // every key is a change of the text: three beeps
  EXPECT_EQ(work_.Harm_Hz, 40);
  EXPECT_EQ(operator_.Beeps(), 4);
}

TEST_F(ImpairmentWindowTest, ArrowsAndArrowKeysStepTheField) {
  work_.SimDelay_s = 1.015f;
  work_.AttHit_dB = 0;
  Open(*dialog_);
  ClickArrow("SimDelay_s", ".up");
  EXPECT_EQ(work_.SimDelay_s, 1.015f);
  EXPECT_EQ(operator_.Beeps(), 1);
  ClickArrow("SimDelay_s", ".down");
  EXPECT_EQ(Text("SimDelay_s"), "1.0149");

  Edit("AttHit_dB").setFocus(Qt::TabFocusReason);
  QTest::keyClick(&Edit("AttHit_dB"), Qt::Key_Up);
  QTest::keyClick(&Edit("AttHit_dB"), Qt::Key_Up);
  EXPECT_EQ(Text("AttHit_dB"), "0.2");
  QTest::keyClick(&Edit("AttHit_dB"), Qt::Key_Down);
  EXPECT_FLOAT_EQ(work_.AttHit_dB, 0.1f);
  EXPECT_EQ(operator_.Beeps(), 1);
}

TEST_F(ImpairmentWindowTest, CheckBoxesRadioItemsAndFileBoxes) {
  work_.Noise_Flag = 1;
  work_.FormFiltr_N = 3;
  Open(*dialog_);
  auto& noise = Find<QCheckBox>("Включить шум");
  EXPECT_FALSE(noise.isChecked());
  Click(noise);
  EXPECT_TRUE(noise.isChecked());
  EXPECT_EQ(work_.Noise_Flag, 0);

  auto& fileBox = Find<QGroupBox>("FileBox");
  auto& sectionsBox = Find<QGroupBox>("SectionsBox");
  EXPECT_FALSE(fileBox.isEnabled());
  EXPECT_TRUE(sectionsBox.isEnabled());
  EXPECT_EQ(fileBox.palette().color(QPalette::Disabled, QPalette::WindowText),
            QColor(128, 128, 128));

  auto& amplitude = Find<QComboBox>("АЧХ");
  ASSERT_EQ(amplitude.count(), 2);
  EXPECT_EQ(amplitude.itemText(0).toStdString(), "Sect2.cma");
  Click(Find<QRadioButton>("FormFiltrSource.0"));  // "Файл"
  EXPECT_TRUE(fileBox.isEnabled());
  EXPECT_FALSE(sectionsBox.isEnabled());
  EXPECT_EQ(work_.FormFiltr_N, -1);

  // Chosen from the list: the file's own name; typed: as typed.
  amplitude.setFocus(Qt::TabFocusReason);
  QTest::keyClick(&amplitude, Qt::Key_Down);
  EXPECT_EQ(amplitude.currentText().toStdString(), "Sect2.cma");
  EXPECT_EQ(FileNameText(work_.FormFiltrAmp_Name), "SECT2.CMA");
  auto& groupDelay = Find<QComboBox>("ГВП");
  groupDelay.lineEdit()->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(groupDelay.lineEdit(), "x.cmd");
  EXPECT_EQ(FileNameText(work_.FormFiltrGrD_Name), "x.cmd");
  EXPECT_EQ(groupDelay.count(), 1);  // typing adds nothing to the list

  Click(Find<QRadioButton>("FormFiltrSource.1"));  // "СИП-60": the number in its box
  EXPECT_EQ(work_.FormFiltr_N, 3);
}

// A name longer than the record holds is refused: a beep, the name stays, the text turns red
// until a name is taken again.
TEST_F(ImpairmentWindowTest, RefusedFileNameIsMarked) {
  work_.FormFiltr_N = -1;
  Open(*dialog_);
  QLineEdit& text = *Find<QComboBox>("АЧХ").lineEdit();
  text.setFocus(Qt::TabFocusReason);
  QTest::keyClicks(&text, QString(kFileNameCapacity + 1, QLatin1Char('a')));
  EXPECT_EQ(FileNameText(work_.FormFiltrAmp_Name), std::string(kFileNameCapacity - 1, 'a'));
  EXPECT_EQ(operator_.Beeps(), 2);
  EXPECT_EQ(text.palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));
  text.selectAll();
  QTest::keyClicks(&text, "b.cma");
  EXPECT_EQ(FileNameText(work_.FormFiltrAmp_Name), "b.cma");
  EXPECT_EQ(text.palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
}

struct Closing {
  const char* how;
  bool apply;
  bool close;
};

// Every way of closing, with an edited field: only the two set buttons apply; only "Установить"
// asks for the dialog again.
TEST_F(ImpairmentWindowTest, EveryWayOfClosing) {
  const Closing cases[] = {{"Установить", true, false},
                           {"Установить и закрыть", true, true},
                           {"Закрыть", false, true},
                           {"close box", false, true},
                           {"Escape", false, true}};
  for (const Closing& c : cases) {
    Open(*dialog_);
    Type("Jitter_degree", "12");
    const std::string how = c.how;
    if (how == "close box")
      window_->close();
    else if (how == "Escape")
      QTest::keyClick(&Edit("Jitter_degree"), Qt::Key_Escape);
    else
      Click(Find<QPushButton>(how));
    EXPECT_FALSE(dialog_->Shown()) << how;
    EXPECT_FALSE(window_->isVisible()) << how;
    EXPECT_EQ(flags_.ApplyRequested, c.apply) << how;
    EXPECT_EQ(flags_.CloseRequested, c.close) << how;
    EXPECT_EQ(work_.Jitter_degree, 12) << how;
  }
}

// Enter in an edit box presses nothing (a set button would show the dialog again); on a focused
// button it presses that one.
TEST_F(ImpairmentWindowTest, EnterPressesOnlyAFocusedButton) {
  Open(*dialog_);
  Type("NonLin_percent", "2");
  QTest::keyClick(&Edit("NonLin_percent"), Qt::Key_Return);
  EXPECT_TRUE(dialog_->Shown());
  auto& closeButton = Find<QPushButton>("Закрыть");
  closeButton.setFocus(Qt::TabFocusReason);
  QTest::keyClick(&closeButton, Qt::Key_Return);
  EXPECT_FALSE(dialog_->Shown());
  EXPECT_TRUE(flags_.CloseRequested);
  EXPECT_FALSE(flags_.ApplyRequested);
}

class StationWindowTest : public DialogWindowTest {
 protected:
  TCSetPhstParm dialog_{operator_, flags_, work_};
};

// Tab goes down the left column, then down the right one, then along the buttons.
TEST_F(StationWindowTest, TabFollowsTheColumns) {
  Open(dialog_);
  Edit("Ring_Hz").setFocus(Qt::TabFocusReason);
  Names order{FocusName()};
  for (int i = 0; i < 22; ++i) {
    Leave();
    order.push_back(FocusName());
  }
  EXPECT_EQ(order, (Names{"Ring_Hz",      "Ring_percent", "Ring_1_s",
                          "Ring_2_s",     "Dial_Hz",      "Dial_dBm",
                          "Dial_percent", "DC_V",         "Инверсия при соединении",
                          "Stan_Hz",      "Stan_dBm",     "Stan_percent",
                          "Stan_s",       "BUSY_Hz",      "BUSY_dBm",
                          "BUSY_percent", "BUSY_1_s",     "BUSY_2_s",
                          "PhoneNumber",  "Установить",   "Установить и закрыть",
                          "Закрыть",      "Ring_Hz"}));
}

TEST_F(StationWindowTest, FeedVoltageRingingVoltageAndTheirCaptions) {
  work_.DC_V = 0;
  Open(dialog_);
  EXPECT_EQ(Find<QLabel>("RingingVoltage").text().toStdString(), "20.0");
  Type("DC_V", "0");
  EXPECT_EQ(work_.DC_V, 10);
  Leave();
  EXPECT_EQ(Text("DC_V"), "10.0");
  EXPECT_EQ(Find<QLabel>("RingingVoltage").text().toStdString(), "16.0");
  ClickArrow("DC_V", ".down");
  EXPECT_EQ(Text("DC_V"), "-10.0");
  EXPECT_EQ(operator_.Beeps(), 0);

  // A caption click moves the focus to its box; the ringing voltage's to the feed voltage.
  QTest::mouseClick(&Find<QLabel>("Ring_2_s.caption"), Qt::LeftButton);
  EXPECT_EQ(FocusName(), "Ring_2_s");
  QTest::mouseClick(&Find<QLabel>("RingingVoltage.caption"), Qt::LeftButton);
  EXPECT_EQ(FocusName(), "DC_V");
  EXPECT_EQ(Find<QLabel>("RingingVoltage.caption").buddy(), &Edit("DC_V"));

  Click(Find<QCheckBox>("Инверсия при соединении"));
  EXPECT_EQ(work_.DC_V_invert, 1);
}

TEST_F(StationWindowTest, RefusedNumberEmptiesTheBoxOnLeaving) {
  Open(dialog_);
  Type("PhoneNumber", "12a");
  EXPECT_EQ(operator_.Beeps(), 1);
  EXPECT_EQ(work_.PhoneNumberLength, 0);
  EXPECT_EQ(Text("PhoneNumber"), "12a");
  Leave();
  EXPECT_EQ(Text("PhoneNumber"), "");
}

class RestWindowTest : public DialogWindowTest {
 protected:
  TCSetRestParm dialog_{operator_, flags_, work_};
};

TEST_F(RestWindowTest, LineLengthByMouseAndArrowKeys) {
  work_.Line_km = 16;
  work_.InAttValue_dB = 14;
  Open(dialog_);
  auto& longest = Find<QRadioButton>("Длина абонентской линии.10");
  EXPECT_TRUE(longest.isChecked());
  EXPECT_EQ(longest.text().toStdString(), "16 км");

  Click(Find<QRadioButton>("Длина абонентской линии.1"));
  EXPECT_EQ(work_.Line_km, 0.5f);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(work_.Line_km, 1);
  EXPECT_TRUE(Find<QRadioButton>("Длина абонентской линии.2").isChecked());

  ClickArrow("InAttValue_dB", ".up");
  EXPECT_EQ(Text("InAttValue_dB"), "15.0");
  EXPECT_EQ(operator_.Beeps(), 1);
}

class HybridWindowTest : public DialogWindowTest {
 protected:
  TCSetHybParm dialog_{operator_, flags_, work_};
};

TEST_F(HybridWindowTest, CodeFieldLimitsWhileTypingAndShowsTheCodeOnLeaving) {
  Open(dialog_);
  Type("Reflect_Code", "200");
  EXPECT_EQ(work_.Reflect_Code, 127);
  EXPECT_EQ(Text("Reflect_Code"), "200");
  ClickArrow("Reflect_Code", ".up");
  EXPECT_EQ(Text("Reflect_Code"), "127");
  EXPECT_EQ(operator_.Beeps(), 2);
  Click(Find<QPushButton>("Установить и закрыть"));
  EXPECT_TRUE(flags_.ApplyRequested);
  EXPECT_TRUE(flags_.CloseRequested);
}

class SmallWindowsTest : public DialogWindowTest {
 protected:
  Dialogs dialogs_{operator_, work_, moduleInfo_};
};

TEST_F(SmallWindowsTest, WarningIsYellowBoldOnTheDesktopColour) {
  Open(dialogs_.CWarn);
  EXPECT_EQ(window_->windowTitle(), " ");
  auto& text = Find<QLabel>("Warning");
  EXPECT_EQ(text.palette().color(QPalette::WindowText), QColor(255, 255, 0));
  EXPECT_TRUE(text.font().bold());
  EXPECT_EQ(text.font().pixelSize(), 19);
  EXPECT_TRUE(text.wordWrap());
  EXPECT_NE(window_->palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Window));
  Click(Find<QPushButton>("OK"));
  EXPECT_FALSE(dialogs_.CWarn.Shown());
}

TEST_F(SmallWindowsTest, EnterInTheAboutBoxPressesOk) {
  moduleInfo_[0][20] = 0x40;  // serial number 40000 = 0x9C40, little-endian
  moduleInfo_[0][21] = 0x9C;
  Open(dialogs_.AboutBox);
  EXPECT_EQ(Find<QLabel>("Label12").text().toStdString(), "40000");
  EXPECT_EQ(Find<QLabel>("Label13").text().toStdString(), "0");
  EXPECT_TRUE(Find<QPushButton>("OK").isDefault());
  QTest::keyClick(window_.get(), Qt::Key_Return);
  EXPECT_FALSE(dialogs_.AboutBox.Shown());
}

TEST_F(SmallWindowsTest, RelayWarningInBoldDarkRed) {
  Open(dialogs_.CRel);
  const QLabel& warning = Find<QLabel>("Label1");
  EXPECT_EQ(warning.palette().color(QPalette::WindowText), QColor(128, 0, 0));
  EXPECT_TRUE(warning.font().bold());
  EXPECT_TRUE(warning.wordWrap());
  Type("Edit1", "1FF");  // the third key makes a code of 256 or more, which is refused
  EXPECT_EQ(operator_.Beeps(), 1);
  EXPECT_EQ(dialogs_.RelayCodes[0], 0x1F);
  Leave();
  EXPECT_EQ(Text("Edit1"), "0X1F");
}

// The text of a value box lies whole within the room the widget shows it in, and the box within
// its window. An edit box shows a text from its start while the text and a pixel for the cursor
// fit into its text rectangle less QLineEdit's margin of 2 pixels on either side; a wider text is
// scrolled. A value label shows its text within its contents less the indent.
void ExpectShownWhole(const QWidget& box, const QWidget& window) {
  const std::string name = box.objectName().toStdString();
  EXPECT_TRUE(window.rect().contains(QRect(box.mapTo(&window, QPoint(0, 0)), box.size()))) << name;
  if (const auto* edit = qobject_cast<const QLineEdit*>(&box)) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    option.state |= QStyle::State_Sunken;
    const QRect textRect = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins());
    const int needed = qRound(QFontMetricsF(edit->font()).horizontalAdvance(edit->text())) + 1;
    EXPECT_LE(needed, textRect.width() - 2 * 2)
        << name << " \"" << edit->text().toStdString() << "\"";
  } else {
    const auto& label = dynamic_cast<const QLabel&>(box);
    const int needed = QFontMetrics(label.font()).horizontalAdvance(label.text());
    EXPECT_LE(needed, label.contentsRect().width() - label.indent())
        << name << " \"" << label.text().toStdString() << "\"";
  }
}

// Every box shows the widest texts of its field whole: every numeric field at either end of its
// range and at -0 (kept with its sign), with the ringing voltage that goes with the feed's ends;
// numbers of 16 of each dial character; relay codes with the most and the widest digits.
TEST_F(SmallWindowsTest, EveryBoxShowsItsWidestTextsWhole) {
  const auto expectShownWhole = [this](const DialogModel& dialog, const std::string& how) {
    SCOPED_TRACE(dialog.Caption() + ": " + how);
    for (const Field* field : test::FieldsOf(dialog))
      ExpectShownWhole(Find<QWidget>(field->Name()), *window_);
  };
  for (DialogModel* dialog :
       std::initializer_list<DialogModel*>{&dialogs_.CSetSimParm, &dialogs_.CSetRestParm,
                                           &dialogs_.CSetPhstParm, &dialogs_.CSetHybParm}) {
    Open(*dialog);
    for (const char* typed : {test::kBelowEveryRange, test::kAboveEveryRange, "-0"}) {
      test::TypeIntoNumericFields(*window_, *dialog, typed);
      expectShownWhole(*dialog, std::string("typed ") + typed);
    }
  }

  Open(dialogs_.CSetPhstParm);
  Field& number = *dialogs_.CSetPhstParm.Find<Field>("PhoneNumber");
  for (const char character : kDialCharacters) {
    test::TypeInto(*window_, number, std::string(16, character));
    ASSERT_EQ(Text("PhoneNumber"), std::string(16, character));
    expectShownWhole(dialogs_.CSetPhstParm, "number " + number.Text());
  }

  for (const char digit : std::string_view("89ABCDEF")) {
    const auto code = static_cast<int16_t>(std::stoi(std::string(4, digit), nullptr, 16));
    dialogs_.RelayCodes[0] = code;
    dialogs_.RelayCodes[1] = code;
    Open(dialogs_.CRel);
    expectShownWhole(dialogs_.CRel, "code " + Text("Edit1"));
  }
}

// On the accessibility bus every arrow is a button named after what it does and the caption of its
// field, and says that the arrow keys do the same.
TEST_F(SmallWindowsTest, ArrowsAreNamedAfterTheirFields) {
  for (DialogModel* dialog :
       std::initializer_list<DialogModel*>{&dialogs_.CSetSimParm, &dialogs_.CSetRestParm,
                                           &dialogs_.CSetPhstParm, &dialogs_.CSetHybParm}) {
    Open(*dialog);
    const QList<QToolButton*> arrows = window_->findChildren<QToolButton*>();
    EXPECT_FALSE(arrows.empty()) << dialog->Caption();
    for (QToolButton* arrow : arrows) {
      const std::string name = arrow->objectName().toStdString();
      const size_t dot = name.rfind('.');
      ASSERT_NE(dot, std::string::npos) << name;
      const bool up = name.substr(dot) == ".up";
      const QString caption = Find<QLabel>(name.substr(0, dot) + ".caption").text();
      QAccessibleInterface* button = QAccessible::queryAccessibleInterface(arrow);
      ASSERT_NE(button, nullptr) << name;
      EXPECT_EQ(button->role(), QAccessible::Button) << name;
      EXPECT_EQ(button->text(QAccessible::Name).toStdString(),
                (up ? "Увеличить: " : "Уменьшить: ") + caption.toStdString());
      EXPECT_TRUE(button->text(QAccessible::Description).contains(up ? "Вверх" : "Вниз")) << name;
    }
  }
}

// Every window has its model's client size, cannot be resized, and its contents fit.
TEST_F(SmallWindowsTest, EveryWindowHasTheClientSizeAndItsContentsFit) {
  for (DialogModel* dialog : std::initializer_list<DialogModel*>{
           &dialogs_.CSetSimParm, &dialogs_.AboutBox, &dialogs_.CSetPhstParm,
           &dialogs_.CSetRestParm, &dialogs_.CWarn, &dialogs_.CRel, &dialogs_.Quest,
           &dialogs_.CSetHybParm}) {
    DialogView window(*dialog);
    const QSize client(dialog->ClientWidth(), dialog->ClientHeight());
    EXPECT_EQ(window.minimumSize(), client) << dialog->Caption();
    EXPECT_EQ(window.maximumSize(), client) << dialog->Caption();
    const QSize needed = window.layout()->minimumSize();
    EXPECT_LE(needed.width(), client.width()) << dialog->Caption();
    EXPECT_LE(needed.height(), client.height()) << dialog->Caption();
    EXPECT_EQ(window.windowTitle().toStdString(), dialog->Caption());
  }
}

}  // namespace
}  // namespace mirel
