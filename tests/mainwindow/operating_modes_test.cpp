// Relay codes of the modes, the relay report, the mode lines and the exchange steps.
#include "mainwindow/operating_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_codes.h"
#include "support/ini_sections.h"
#include "support/rig.h"

namespace mirel::test {
namespace {

constexpr int kA = 0;
constexpr int kB = 1;

struct RelayCase {
  OperatingMode mode;
  float lineA_km;
  float lineB_km;
  int16_t codeA;
  int16_t codeB;
};

std::ostream& operator<<(std::ostream& out, const RelayCase& c) {
  return out << OperatingModeName(c.mode) << " A " << c.lineA_km << " km, B " << c.lineB_km
             << " km";
}

class ModeRelayCodeTest : public testing::TestWithParam<RelayCase> {};

TEST_P(ModeRelayCodeTest, FollowsBothLines) {
  const RelayCase& c = GetParam();
  ChannelRecords records;
  records.CurrentSettings[kA].Line_km = c.lineA_km;
  records.CurrentSettings[kB].Line_km = c.lineB_km;
  EXPECT_EQ(ModeRelayCode(c.mode, kA, records), c.codeA);
  EXPECT_EQ(ModeRelayCode(c.mode, kB, records), c.codeB);
}

INSTANTIATE_TEST_SUITE_P(AllModes, ModeRelayCodeTest,
                         testing::Values(RelayCase{OperatingMode::PSTN, 0, 0, 120, 120},
                                         RelayCase{OperatingMode::PSTN, 0, 2, 120, 122},
                                         RelayCase{OperatingMode::PSTN, 0.5f, 16, 122, 122},
                                         RelayCase{OperatingMode::VF2, 0, 0, 104, 104},
                                         RelayCase{OperatingMode::VF2, 1, 0, 106, 104},
                                         RelayCase{OperatingMode::VF24, 0, 0, 72, 32},
                                         RelayCase{OperatingMode::VF24, 4, 0, 74, 32},
                                         RelayCase{OperatingMode::VF24, 0, 4, 72, 34},
                                         RelayCase{OperatingMode::VF4, 0, 0, 0, 0},
                                         RelayCase{OperatingMode::VF4, 0, 2, 4, 2},
                                         RelayCase{OperatingMode::VF4, 2, 0, 2, 4},
                                         RelayCase{OperatingMode::VF4, 1, 8, 6, 6},
                                         RelayCase{OperatingMode::LL4, 0, 0, 1, 1},
                                         RelayCase{OperatingMode::LL4, 2, 2, 1, 1}));

struct ReportCase {
  int16_t code;
  int channel;
  const char* line;
};

class RelayReportTest : public testing::TestWithParam<ReportCase> {};

TEST_P(RelayReportTest, ShowsTheCodeInForceInPrintfHexadecimal) {
  Rig rig{{.folder = RigFolder::kFresh, .sender = RigSender::kRecording}};
  EXPECT_TRUE(SendRelayCode(rig.context, GetParam().code, GetParam().channel).Ok());
  EXPECT_EQ(rig.Lines(), std::vector<std::string>{GetParam().line});
  EXPECT_EQ(rig.sender.Frames(),
            (std::vector<SentFrame>{
                {GetParam().channel,
                 {Code(CommandCode::SetRelays), static_cast<uint16_t>(GetParam().code)}}}));
}

INSTANTIATE_TEST_SUITE_P(Codes, RelayReportTest,
                         testing::Values(ReportCase{120, kA, "РЛ-A: Код реле = 0X78"},
                                         ReportCase{122, kB, "РЛ-B: Код реле = 0X7A"},
                                         ReportCase{2, kA, "РЛ-A: Код реле =  0X2"},
                                         ReportCase{0, kB, "РЛ-B: Код реле =    0"},
                                         ReportCase{0x1234, kA, "РЛ-A: Код реле = 0X1234"}));

TEST(RelayReportTest, FailureOnAIsReportedAndBStillSwitches) {
  Rig rig{{.folder = RigFolder::kFresh, .sender = RigSender::kRecording}};
  rig.sender.SetPresent(kA, false);
  rig.records.CurrentSettings[kB].Line_km = 2;
  EXPECT_EQ(SendModeRelays(rig.context, OperatingMode::PSTN, kA).Alarm(),
            "РЛ-A: АВАРИЯ! Неудачная попытка переключения реле");
  EXPECT_TRUE(SendModeRelays(rig.context, OperatingMode::PSTN, kB).Ok());
  EXPECT_EQ(rig.Lines(),
            (std::vector<std::string>{"РЛ-A: АВАРИЯ! Неудачная попытка переключения реле",
                                      "РЛ-B: Код реле = 0X7A"}));
  EXPECT_EQ(rig.operatorServices.Beeps(), 1);
  EXPECT_EQ(rig.records.CurrentSettings[kA].RelayCode, 120) << "stored before it was sent";
}

TEST(ModeProtocolLineTest, NamesEachMode) {
  EXPECT_EQ(ModeProtocolLine(OperatingMode::PSTN), "Режим PSTN - \"Канал коммутируемой сети\"");
  EXPECT_EQ(ModeProtocolLine(OperatingMode::VF2), "Режим VF2 - \"Двухпроводный канал ТЧ\"");
  EXPECT_EQ(ModeProtocolLine(OperatingMode::VF24),
            "Режим VF24 - \"Несимметричный (двух-четырёхпроводный) канал ТЧ\"");
  EXPECT_EQ(ModeProtocolLine(OperatingMode::VF4), "Режим VF4 - \"Четырёхпроводный канал ТЧ\"");
  EXPECT_EQ(ModeProtocolLine(OperatingMode::LL4),
            "Режим LL4 - \"Четырёхпроводная неискажающая линия\"");
}

// Every value label a mode names exists in the mode's panel.
TEST(ModeLabelsTest, NameLabelsOfTheModesPanel) {
  MainForm form;
  for (const OperatingMode mode : {OperatingMode::PSTN, OperatingMode::VF2, OperatingMode::VF24,
                                   OperatingMode::VF4, OperatingMode::LL4}) {
    const ModeLabels& labels = LabelsOf(mode);
    for (const auto* group : {&labels.impairments, &labels.hybrid, &labels.rest, &labels.feed}) {
      for (const char* name : *group) {
        if (name != nullptr) {
          EXPECT_NE(form.ModePanel(mode).FindLabel(name), nullptr) << name;
        }
      }
    }
  }
}

TEST(CopyStationSignalsTest, CopiesTheTwelveToneFieldsOnly) {
  ChannelSettings source;
  float value = 1;
  for (float* field :
       {&source.Dial_Hz, &source.Dial_dBm, &source.Dial_percent, &source.Stan_Hz, &source.Stan_dBm,
        &source.Stan_percent, &source.Stan_s, &source.BUSY_Hz, &source.BUSY_dBm,
        &source.BUSY_percent, &source.BUSY_1_s, &source.BUSY_2_s}) {
    *field = value++;
  }
  source.Ring_Hz = source.DC_V = 99;
  source.PhoneNumberLength = 5;
  ChannelSettings target;
  target.DC_V = -48;
  CopyStationSignals(target, source);
  EXPECT_EQ(target.Dial_Hz, 1);
  EXPECT_EQ(target.Stan_s, 7);
  EXPECT_EQ(target.BUSY_2_s, 12);
  EXPECT_EQ(target.Ring_Hz, 0);
  EXPECT_EQ(target.DC_V, -48);
  EXPECT_EQ(target.PhoneNumberLength, 0);
}

TEST(StationStepsTest, TakingTheStationOffFeedsZeroVoltsAndKeepsTheOperatorsVoltage) {
  Rig rig{{.folder = RigFolder::kFresh, .sender = RigSender::kRecording}};
  rig.records.CurrentSettings[kA].DC_V = -48;
  rig.records.CurrentSettings[kA].DC_V_invert = 1;
  rig.records.CurrentSettings[kB].DC_V = 57;
  rig.sender.RefuseCommand(4);  // B's station state
  EXPECT_EQ(TakeStationOffLines(rig.context).Alarm(),
            "АВАРИЯ! Неудачная попытка снятия состояния ТфОП-B");
  const std::vector<SentFrame> frames = rig.sender.Frames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].channel, kA);
  EXPECT_EQ(frames[0].words.at(0), Code(CommandCode::SetRingAndFeed));
  EXPECT_EQ(frames[0].words.at(2), 1) << "polarity inversion kept";
  EXPECT_EQ(frames[0].words.at(8), 0) << "0 V";
  EXPECT_EQ(frames[1], (SentFrame{kA, {Code(CommandCode::SetStationState), 0}}));
  EXPECT_EQ(frames[2].channel, kB);
  EXPECT_EQ(frames[2].words.at(8), 0);
  EXPECT_EQ(rig.records.CurrentSettings[kA].DC_V, -48);
  EXPECT_EQ(rig.records.CurrentSettings[kB].DC_V, 57);
  EXPECT_EQ(rig.Lines(),
            std::vector<std::string>{"АВАРИЯ! Неудачная попытка снятия состояния ТфОП-B"});
  EXPECT_EQ(rig.operatorServices.Beeps(), 1);
}

TEST(StationStepsTest, FailedIdleStateIsReported) {
  Rig rig{{.folder = RigFolder::kFresh, .sender = RigSender::kRecording}};
  rig.sender.SetPresent(kA, false);
  EXPECT_FALSE(SetStationIdle(rig.context, kA).Ok());
  EXPECT_TRUE(SetStationIdle(rig.context, kB).Ok());
  EXPECT_EQ(rig.Lines(),
            std::vector<std::string>{"АВАРИЯ! Неудачная попытка установа состояния ТфОП-A"});
  EXPECT_EQ(rig.sender.Frames(),
            (std::vector<SentFrame>{{kB, {Code(CommandCode::SetStationState), 1}}}));
}

}  // namespace
}  // namespace mirel::test
