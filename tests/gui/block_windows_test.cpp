// The block dialogs as the operator works them, through the program's own windows against two
// emulated modules: the mode chosen from the menu, a block clicked with the mouse, values typed
// into the dialog's edit boxes, its buttons pressed; what the modules then received and what the
// block diagram shows. And the plot of the re-reception sections, which sends nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "commands/file_names.h"
#include "gui/dialog_view.h"
#include "gui/re_reception_plot_window.h"
#include "gui_test_support.h"
#include "mainwindow/operating_modes.h"
#include "program_rig.h"

namespace mirel {
namespace {

using test::OnShow;

constexpr int kAttenuationCode = static_cast<int>(emu::CommandCode::Attenuation);

class BlockWindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.Started()) << "the emulated modules were not identified";
    rig_.EnterMode(OperatingMode::VF4);
    ASSERT_EQ(rig_.core.OperatingMode, OperatingMode::VF4);
    for (emu::PeltaModule& module : rig_.rig.module) module.ClearLogs();
  }

  Panel& PanelVF4() { return rig_.core.Form.ModePanel(OperatingMode::VF4); }

  // Clicks channel A's block "ТЧ" in the VF4 panel with the mouse; returns once its handler, and
  // with it every showing of the dialog, has returned.
  void ClickVoiceChannelA() {
    for (const MainForm::Block& block : rig_.core.Form.Blocks(OperatingMode::VF4)) {
      if (block.kind != BlockKind::VoiceChannel || block.channel != 0) continue;
      QWidget* button = rig_.WidgetOf(PanelVF4(), block.button->Name());
      ASSERT_NE(button, nullptr) << block.button->Name();
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
    FAIL() << "no block ТЧ of channel A in VF4";
  }

  // The text of channel A's first impairment label, which names the attenuation while it is on.
  std::string AttenuationLabelA() {
    auto* label = qobject_cast<QLabel*>(
        rig_.WidgetOf(PanelVF4(), LabelsOf(OperatingMode::VF4).impairments[0]));
    return label != nullptr ? label->text().toStdString() : "(no label)";
  }

  // The command codes a module took, in order.
  std::vector<int> Codes(int channel) const {
    std::vector<int> codes;
    for (const emu::CommandRecord& command : rig_.rig.module[channel].Commands())
      codes.push_back(command.code);
    return codes;
  }

  size_t AttenuationCommands() const {
    const std::vector<int> codes = Codes(0);
    return static_cast<size_t>(std::count(codes.begin(), codes.end(), kAttenuationCode));
  }
  double ModuleAttValueA() const {
    const std::optional<emu::AttenuationState> attenuation = rig_.rig.module[0].State().attenuation;
    return attenuation ? attenuation->AttValue_dB : -1;
  }
  // The texts of the last protocol lines, without their time stamps.
  std::vector<std::string> LastProtocolTexts(size_t count) const {
    const std::vector<std::string> texts = rig_.rig.Lines();
    return {texts.end() - static_cast<std::ptrdiff_t>(std::min(count, texts.size())), texts.end()};
  }

  // The operator's hands on a dialog window that has just shown. (QTest::qWaitForWindowActive
  // would count the dialog active while its parent, the main window, is.)
  static void Activate(DialogView& window) {
    window.activateWindow();
    ASSERT_TRUE(test::RunEventsUntil([&] { return QApplication::activeWindow() == &window; }));
  }
  template <typename Widget>
  static Widget& Find(const QWidget& window, const char* name) {
    auto* widget = window.findChild<Widget*>(QString::fromUtf8(name));
    if (widget == nullptr) throw std::logic_error(std::string("no widget ") + name);
    return *widget;
  }
  // A click on the mark of a radio item (the rest of its row is not the item's).
  static void ClickItem(QAbstractButton& item) {
    QTest::mouseClick(&item, Qt::LeftButton, {}, QPoint(6, item.height() / 2));
  }
  // Types text over an edit box's content, then leaves it with Tab.
  static void TypeAndLeave(QLineEdit& edit, const char* text) {
    edit.setFocus(Qt::TabFocusReason);
    edit.selectAll();
    QTest::keyClicks(&edit, QString::fromUtf8(text));
    QTest::keyClick(&edit, Qt::Key_Tab);
  }

  test::ProgramRig rig_;
};

// "Установить" switches A's attenuation off and shows the dialog again; "Установить и закрыть"
// sets 12.5 dB. Each time module A takes the attenuation command with the typed value, the
// protocol says so, and the impairment label under A's blocks follows.
TEST_F(BlockWindowsTest, AttenuationTypedIntoTheImpairmentWindowReachesModuleAAndItsLabel) {
  ASSERT_EQ(AttenuationLabelA(), "Затухание");  // the demo's 6 dB
  // What the operator sees and module A holds at each showing, after typing.
  struct Seen {
    std::string caption;
    std::string editOnLeaving;
    std::string label;
    size_t attenuationCommands;
    double moduleAttValue_dB;
  };
  std::vector<Seen> seen;
  const std::vector<std::pair<const char*, const char*>> steps = {{"0", "Установить"},
                                                                  {"12.5", "Установить и закрыть"}};
  OnShow<DialogView> operatorActs([&](DialogView& window) {
    if (seen.size() >= steps.size()) {
      window.close();
      return;
    }
    const auto& [typed, button] = steps[seen.size()];
    Activate(window);
    QLineEdit& attenuation = Find<QLineEdit>(window, "AttValue_dB");
    TypeAndLeave(attenuation, typed);
    seen.push_back({window.windowTitle().toStdString(), attenuation.text().toStdString(),
                    AttenuationLabelA(), AttenuationCommands(), ModuleAttValueA()});
    QTest::mouseClick(&Find<QPushButton>(window, button), Qt::LeftButton);
  });
  ClickVoiceChannelA();

  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].caption, "Установка параметров канала ТЧ");
  EXPECT_EQ(seen[0].editOnLeaving, "0.0");
  EXPECT_EQ(seen[0].attenuationCommands, 0u) << "nothing is sent before a set button";
  // The second showing, after "Установить": attenuation off, on the module and on the label.
  EXPECT_EQ(seen[1].editOnLeaving, "12.5");
  EXPECT_EQ(seen[1].attenuationCommands, 1u);
  EXPECT_EQ(seen[1].moduleAttValue_dB, 0);
  EXPECT_EQ(seen[1].label, "");

  EXPECT_EQ(AttenuationCommands(), 2u);
  EXPECT_NEAR(ModuleAttValueA(), 12.5, 0.01);
  EXPECT_EQ(rig_.core.Records.CurrentSettings[0].AttValue_dB, 12.5f);
  EXPECT_EQ(AttenuationLabelA(), "Затухание");
  EXPECT_EQ(
      LastProtocolTexts(2),
      (std::vector<std::string>{
          "ТЧ-A: Затухание выключено",
          "ТЧ-A: Затухание включено: 12.5дБ\\0.0дБ\\0.000с\\0.000с\\0.0дБ\\0.000дБ/с\\0.000дБ/с"}));
  EXPECT_EQ(Codes(1), std::vector<int>{}) << "channel B is not touched";
  EXPECT_FALSE(rig_.core.Dialogs->CSetSimParm.Shown());
}

// What the dialog shows of the re-reception sections, and what the working record holds of them.
struct SectionsShown {
  bool filesChosen;
  std::string amplitude;
  std::string groupDelay;
  std::string sections;
  float FormFiltr_N;
  std::string amplitudeName;
  std::string groupDelayName;
  bool operator==(const SectionsShown&) const = default;
};

// "График…" opens the plot over the dialog for what the dialog holds at that moment — the files
// just chosen, then the module's own sections — and closing the plot leaves the dialog as it was.
// Nothing is sent to either module.
TEST_F(BlockWindowsTest, ThePlotButtonShowsTheChosenSectionsAndSendsNothing) {
  std::vector<std::vector<std::string>> plots;  // the note and the chart titles of each plot
  std::vector<bool> overTheDialog;
  OnShow<ReReceptionPlotWindow> closePlot([&](ReReceptionPlotWindow& window) {
    overTheDialog.push_back(qobject_cast<DialogView*>(window.parentWidget()) != nullptr &&
                            QApplication::activeModalWidget() == &window);
    std::vector<std::string> shown;
    if (window.Messages()->isVisibleTo(&window))
      shown.push_back(window.Messages()->text().toStdString());
    for (const QChartView* chart : window.findChildren<QChartView*>())
      shown.push_back(chart->chart()->title().toStdString());
    plots.push_back(shown);
    window.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
  });
  const ChannelSettings& work = rig_.core.Records.WorkSettings;
  const auto sectionsShown = [&](DialogView& window) {
    return SectionsShown{Find<QRadioButton>(window, "FormFiltrSource.0").isChecked(),
                         Find<QComboBox>(window, "АЧХ").currentText().toStdString(),
                         Find<QComboBox>(window, "ГВП").currentText().toStdString(),
                         Find<QLineEdit>(window, "FormFiltr_N").text().toStdString(),
                         work.FormFiltr_N,
                         FileNameText(work.FormFiltrAmp_Name),
                         FileNameText(work.FormFiltrGrD_Name)};
  };
  std::vector<SectionsShown> aroundThePlot;
  bool shownAfterThePlot = false;
  OnShow<DialogView> operatorActs([&](DialogView& window) {
    Activate(window);
    ClickItem(Find<QRadioButton>(window, "FormFiltrSource.0"));  // "Файл"
    for (const char* box : {"АЧХ", "ГВП"}) {
      QComboBox& files = Find<QComboBox>(window, box);
      files.setFocus(Qt::TabFocusReason);
      QTest::keyClick(&files, Qt::Key_Down);  // the first file listed
    }
    auto& plotButton = Find<QPushButton>(window, "График…");
    aroundThePlot.push_back(sectionsShown(window));
    QTest::mouseClick(&plotButton, Qt::LeftButton);
    aroundThePlot.push_back(sectionsShown(window));
    shownAfterThePlot = window.isVisible() && rig_.core.Dialogs->CSetSimParm.Shown();
    ClickItem(Find<QRadioButton>(window, "FormFiltrSource.1"));  // "СИП-60"
    QTest::mouseClick(&plotButton, Qt::LeftButton);
    QTest::mouseClick(&Find<QPushButton>(window, "Закрыть"), Qt::LeftButton);
  });
  ClickVoiceChannelA();

  EXPECT_EQ(plots, (std::vector<std::vector<std::string>>{
                       {"АЧХ: sip4.cma", "ГВП: sip4.cmd",
                        "Импульсная характеристика: 510 отсчётов через 0,1 мс"},
                       {"Используются собственные переприёмные участки модуля: СИП-60, 2.0 "
                        "участков. Их характеристики задаёт модуль, программа передаёт ему только "
                        "число участков."}}));
  EXPECT_EQ(overTheDialog, (std::vector<bool>{true, true}));
  ASSERT_EQ(aroundThePlot.size(), 2u);
  EXPECT_EQ(aroundThePlot[0],
            (SectionsShown{true, "Sip4.cma", "Sip4.cmd", "2.0", -1, "sip4.cma", "sip4.cmd"}));
  EXPECT_EQ(aroundThePlot[1], aroundThePlot[0]);
  EXPECT_TRUE(shownAfterThePlot);
  EXPECT_EQ(Codes(0), std::vector<int>{});
  EXPECT_EQ(Codes(1), std::vector<int>{});
}

}  // namespace
}  // namespace mirel
