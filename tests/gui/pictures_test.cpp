// Pictures of the program's windows for review, one test per picture or set of pictures, written to
// the build's pictures/ folder (`cmake --build <build> --target pictures` makes them all). The
// program is brought up once for all pictures of a run.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "dialog_extremes.h"
#include "gui/dialog_view.h"
#include "gui/panel_view.h"
#include "gui/qt_ui_timer.h"
#include "gui/re_reception_plot_window.h"
#include "gui_test_support.h"
#include "mainwindow/operating_modes.h"
#include "program_rig.h"
#include "remote/device_status.h"
#include "remote/program_campaign.h"
#include "support/temp_dir.h"

namespace mirel {
namespace {

class PicturesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rig_ = std::make_unique<test::ProgramRig>(); }
  static void TearDownTestSuite() { rig_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(rig_->Started()) << "the emulated modules were not identified";
    // Legible Russian texts need a font with Cyrillic letters.
    ASSERT_TRUE(QFontMetrics(QApplication::font()).inFontUcs4(U'Ж'))
        << QApplication::font().family().toStdString() << " has no Cyrillic letters";
  }

  // The main window showing the mode's panel after the mode was entered with the whole
  // configuration in force: every value label that the mode always writes shows a value (the
  // impairment summary shows only what is switched on).
  static void PanelPicture(OperatingMode mode) {
    rig_->EnterMode(mode);
    const MenuItem& item = rig_->core.Form.ModeMenuItem(mode);
    EXPECT_TRUE(rig_->mainWindow->ActionFor(item.Name())->isChecked()) << item.Name();
    EXPECT_TRUE(rig_->mainWindow->ViewFor(rig_->core.Form.ModePanel(mode))->isVisible());
    const ModeLabels& labels = LabelsOf(mode);
    Panel& panel = rig_->core.Form.ModePanel(mode);
    for (int channel = 0; channel < 2; ++channel) {
      for (const char* name : {labels.hybrid[channel], labels.feed[channel]}) {
        if (name != nullptr) {
          EXPECT_NE(panel.FindLabel(name)->Text(), "") << name;
        }
      }
      if (labels.rest[channel] == nullptr) continue;
      Label* label = panel.FindLabel(labels.rest[channel]);
      for (int i = 0; i < 3 && label != nullptr; ++i, label = panel.NextLabel(*label)) {
        EXPECT_NE(label->Text(), "") << label->Name();
      }
    }
    // The block that has the keyboard focus at start-up would wear its frame in one picture only.
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    EXPECT_TRUE(test::ProgramRig::Save(*rig_->mainWindow, "panel-" + OperatingModeName(mode)));
  }

  // A dialog's window as it opens for channel A with the demo's configuration in force, as its
  // block handler fills the working record, and after what operate does in it; closed by its title
  // bar once it was saved.
  static void DialogPicture(DialogModel& dialog, const std::string& name,
                            const std::function<void(DialogView&)>& operate = {}) {
    ChannelRecords& records = rig_->core.Records;
    records.WorkSettings = records.CurrentSettings[0];
    CopyStationSignals(records.WorkSettings, records.CurrentSettings[1]);
    for (int channel = 0; channel < 2; ++channel)
      rig_->core.Dialogs->RelayCodes[channel] = records.CurrentSettings[channel].RelayCode;
    bool saved = false;
    test::OnShow<DialogView> picture([&](DialogView& window) {
      if (operate) operate(window);
      if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
      saved = test::ProgramRig::Save(window, "dialog-" + name);
      window.close();
    });
    rig_->operatorServices.ShowModal(dialog);
    EXPECT_TRUE(saved);
  }

  // The plot of the re-reception sections over the main window, for the settings given.
  static void PlotPicture(float FormFiltr_N, const char* amplitudeFile, const char* groupDelayFile,
                          const std::string& name) {
    ReReceptionPlotWindow window(FormFiltr_N, amplitudeFile, groupDelayFile,
                                 rig_->mainWindow.get());
    window.show();
    EXPECT_TRUE(test::ProgramRig::Save(window, name));
  }

  // Every numeric field of the dialog typed to one end of its range; a station's number as given.
  static std::function<void(DialogView&)> AtRangeEnd(const char* typed,
                                                     const std::string& number = "") {
    return [typed, number](DialogView& window) {
      test::TypeIntoNumericFields(window, window.Model(), typed);
      if (auto* box = window.Model().Find<Field>("PhoneNumber"))
        test::TypeInto(window, *box, number);
    };
  }

  // Both relay codes set to the code.
  static std::function<void(DialogView&)> RelayCodes(int16_t code) {
    return [code](DialogView& window) {
      for (int16_t& saved : rig_->core.Dialogs->RelayCodes) saved = code;
      for (Field* box : test::FieldsOf(window.Model())) box->Load();
    };
  }

  static std::unique_ptr<test::ProgramRig> rig_;
};

std::unique_ptr<test::ProgramRig> PicturesTest::rig_;

TEST_F(PicturesTest, PanelPSTN) { PanelPicture(OperatingMode::PSTN); }
TEST_F(PicturesTest, PanelVF2) { PanelPicture(OperatingMode::VF2); }
TEST_F(PicturesTest, PanelVF24) { PanelPicture(OperatingMode::VF24); }
TEST_F(PicturesTest, PanelVF4) { PanelPicture(OperatingMode::VF4); }
TEST_F(PicturesTest, PanelLL4) { PanelPicture(OperatingMode::LL4); }
// VF2's block diagram with the cross connection "14 : T2B-T2A/600 Ом" chosen from its menu: T2B
// marked blue, T2A red, and the warning naming the instrument's switch channel on three lines.
// Control mode is ended afterwards, so that the modes can still be entered.
TEST_F(PicturesTest, PanelControlPoints) {
  rig_->EnterMode(OperatingMode::VF2);
  QAction* point = rig_->mainWindow->ActionFor("T2BT2A1");
  ASSERT_NE(point, nullptr);
  point->trigger();
  ASSERT_TRUE(rig_->core.ControlState.Active);
  EXPECT_TRUE(point->isChecked());
  EXPECT_TRUE(rig_->mainWindow->ActionFor("AB")->isChecked());
  const auto* marked = rig_->mainWindow->findChild<QLabel*>(QStringLiteral("Panel2_T2B"));
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_TRUE(marked->font().bold());
  const auto* warning = rig_->mainWindow->findChild<QLabel*>(QStringLiteral("Label108"));
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->text().split(QLatin1Char('\n')).size(), 3) << warning->text().toStdString();
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  EXPECT_TRUE(test::ProgramRig::Save(*rig_->mainWindow, "panel-control-points"));
  rig_->mainWindow->ActionFor("Krato2")->trigger();
  EXPECT_FALSE(rig_->core.ControlState.Active);
}
// The demo's four-section files; the module's own sections; a file that is missing.
TEST_F(PicturesTest, ReReceptionPlot) {
  PlotPicture(-1, "sip4.cma", "sip4.cmd", "re-reception-plot");
}
TEST_F(PicturesTest, ReReceptionPlotModuleSections) {
  PlotPicture(4, "sip4.cma", "sip4.cmd", "re-reception-plot-module-sections");
}
TEST_F(PicturesTest, ReReceptionPlotMissingFile) {
  PlotPicture(-1, "missing.cma", "sip4.cmd", "re-reception-plot-missing-file");
}

TEST_F(PicturesTest, DialogImpairments) {
  DialogPicture(rig_->core.Dialogs->CSetSimParm, "TCSetSimParm");
}
TEST_F(PicturesTest, DialogAttenuatorsAndLine) {
  DialogPicture(rig_->core.Dialogs->CSetRestParm, "TCSetRestParm");
}
TEST_F(PicturesTest, DialogStation) {
  DialogPicture(rig_->core.Dialogs->CSetPhstParm, "TCSetPhstParm");
}
TEST_F(PicturesTest, DialogHybrid) {
  DialogPicture(rig_->core.Dialogs->CSetHybParm, "TCSetHybParm");
}
TEST_F(PicturesTest, DialogRelays) { DialogPicture(rig_->core.Dialogs->CRel, "TCRel"); }
TEST_F(PicturesTest, DialogConfirmation) { DialogPicture(rig_->core.Dialogs->Quest, "TQuest"); }
TEST_F(PicturesTest, DialogWarning) { DialogPicture(rig_->core.Dialogs->CWarn, "TCWarn"); }
TEST_F(PicturesTest, DialogAbout) { DialogPicture(rig_->core.Dialogs->AboutBox, "TAboutBox"); }

// The main window during a campaign of four one-second steps in VF4, in its third step: the
// strip shows the file, the step, the bar of the time gone and the time left. The run is stopped
// afterwards.
TEST_F(PicturesTest, MainWindowDuringACampaign) {
  test::WriteFileBytes("attenuation.txt",
                       "MODE VF4\n"
                       "SWEEP CHAN1:IMP:ATT 0 30 10\n"
                       "  CHAN1:IMP:APPL\n"
                       "  WAIT 1\n"
                       "END\n");
  remote::DeviceStatus device;
  QtUiTimer timer;
  remote::ProgramCampaign campaign(
      {.window = rig_->core, .device = device, .timer = timer, .mayRunCommand = [] {
         return !rig_->activity.Busy();
       }});
  ASSERT_EQ(campaign.Load("attenuation.txt").result, remote::ProgramCampaign::LoadResult::kLoaded);
  rig_->mainWindow->ActionFor("CampaignRun")->trigger();
  ASSERT_TRUE(test::RunEventsUntil(
      [&] { return campaign.Runner().CurrentProgress().step == 3 && !campaign.Applying(); }));
  EXPECT_FALSE(rig_->mainWindow->ActionFor("CampaignRun")->isEnabled());
  EXPECT_TRUE(rig_->mainWindow->ActionFor("CampaignStop")->isEnabled());
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  EXPECT_TRUE(test::ProgramRig::Save(*rig_->mainWindow, "main-window-campaign"));
  rig_->mainWindow->ActionFor("CampaignStop")->trigger();
  EXPECT_EQ(campaign.Runner().State(), campaign::CampaignState::kStopped);
  rig_->EnterMode(OperatingMode::PSTN);
}

// Every dialog with numeric fields, all of them at the lower end of their ranges, then at the
// upper end: the widest texts the boxes show. The station's number is empty, then as long as the
// record holds; the relay codes are 0, then the code with the most digits.
TEST_F(PicturesTest, DialogsAtTheEndsOfTheirRanges) {
  Dialogs& dialogs = *rig_->core.Dialogs;
  const std::pair<DialogModel*, const char*> numeric[] = {{&dialogs.CSetSimParm, "TCSetSimParm"},
                                                          {&dialogs.CSetRestParm, "TCSetRestParm"},
                                                          {&dialogs.CSetPhstParm, "TCSetPhstParm"},
                                                          {&dialogs.CSetHybParm, "TCSetHybParm"}};
  for (const auto& [dialog, name] : numeric) {
    DialogPicture(*dialog, std::string(name) + "-minimum", AtRangeEnd(test::kBelowEveryRange));
    DialogPicture(*dialog, std::string(name) + "-maximum",
                  AtRangeEnd(test::kAboveEveryRange, "D1234567890*#ABCD1234567890*#A"));
  }
  DialogPicture(dialogs.CRel, "TCRel-minimum", RelayCodes(0));
  DialogPicture(dialogs.CRel, "TCRel-maximum", RelayCodes(-1));
}

}  // namespace
}  // namespace mirel
