// Applying the impairment group: the protocol lines and labels of each of the ten groups, the
// commands, the stop at a failed command and the characteristic files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/command_codes.h"
#include "commands/file_names.h"
#include "settings/impairment_settings.h"
#include "support/ini_sections.h"
#include "support/rig.h"

namespace mirel::test {
namespace {

using Cs = ChannelSettings;

constexpr int kB = 1;  // channel B, so that a mix-up with A shows
constexpr int kGroupCount = 10;
constexpr char kFile[] = "mirel.ini";

// Every impairment off: the flag groups' off flags set and the delay no longer than the module's.
Cs AllOff() {
  Cs s;
  s.Noise_Flag = s.Harm_Flag = s.Pulse_Flag = 1;
  s.SimDelay_s = 0.016f;
  return s;
}

// The command codes of one apply, with the off-flag command of the flag groups that send one.
std::vector<uint16_t> Codes(const std::vector<SentFrame>& frames) {
  std::vector<uint16_t> codes;
  for (const SentFrame& frame : frames) codes.push_back(frame.words.at(0));
  return codes;
}

class ImpairmentApplyTest : public testing::Test {
 protected:
  ImpairmentApplyTest() : panel_(rig_.form.ModePanel(OperatingMode::PSTN)) {}

  Label& GroupLabel(int group) { return *panel_.FindLabel("Label" + std::to_string(25 + group)); }
  std::vector<std::string> LabelTexts() {
    std::vector<std::string> texts;
    for (int group = 0; group < kGroupCount; ++group) texts.push_back(GroupLabel(group).Text());
    return texts;
  }

  // Applies work to channel B and returns the protocol lines it wrote; the frames it sent are in
  // frames_.
  std::vector<std::string> Apply(const Cs& work) {
    const size_t linesBefore = rig_.protocol.Lines().size();
    rig_.sender.Clear();
    rig_.records.WorkSettings = work;
    result_ = ApplyImpairmentSettings(rig_.context, panel_, GroupLabel(0), kB);
    frames_ = rig_.sender.Frames();
    const std::vector<std::string> lines = rig_.Lines();
    return {lines.begin() + static_cast<std::ptrdiff_t>(linesBefore), lines.end()};
  }

  Rig rig_{{.folder = RigFolder::kFresh, .sender = RigSender::kRecording}};
  Panel& panel_;
  std::vector<SentFrame> frames_;
  ApplyResult result_ = ApplyResult::Done();  // of the last Apply
};

// ---------------------------------------------------------------------------------------------
// Each group alone: switched on, changed, unchanged, switched off.

struct GroupCase {
  const char* name;
  int group;  // 0 = attenuation ... 9 = pure delay
  std::function<void(Cs&)> switchOn;
  std::function<void(Cs&)> change;
  const char* shortName;
  std::string onLine;
  std::string changedLine;
  std::string offLine;
  uint16_t offFlagCode;  // 0 for the value groups
};

std::ostream& operator<<(std::ostream& out, const GroupCase& c) { return out << c.name; }

const GroupCase kGroupCases[] = {
    {"Attenuation", 0, [](Cs& s) { s.AttValue_dB = 3; }, [](Cs& s) { s.AttValue_dB = 4; },
     "Затухание",
     "ТЧ-B: Затухание включено: 3.0дБ\\0.0дБ\\0.000с\\0.000с\\0.0дБ\\0.000дБ/с\\0.000дБ/с",
     "ТЧ-B: Затухание изменено: 4.0дБ\\0.0дБ\\0.000с\\0.000с\\0.0дБ\\0.000дБ/с\\0.000дБ/с",
     "ТЧ-B: Затухание выключено", 0},
    {"Noise", 1,
     [](Cs& s) {
       s.Noise_Flag = 0;
       s.Noise_2_dBm = -40;
       s.Noise_1_dBm = -30;
       s.Noise_1_s = 0.2f;
       s.Noise_2_s = 1;
     },
     [](Cs& s) { s.Noise_2_dBm = -35; }, "Шум",
     "ТЧ-B: Шум включён: -40.0дБм\\-30.0дБм\\0.200с\\1.000с",
     "ТЧ-B: Шум изменён: -35.0дБм\\-30.0дБм\\0.200с\\1.000с", "ТЧ-B: Шум выключен",
     Code(CommandCode::SetNoiseOff)},
    {"Harmonic", 2,
     [](Cs& s) {
       s.Harm_Flag = 0;
       s.Harm_2_dBm = -50;
       s.Harm_Hz = 1000;
       s.Harm_1_dBm = -45;
       s.Harm_1_s = 0.1f;
       s.Harm_2_s = 1;
     },
     [](Cs& s) { s.Harm_Hz = 1200; }, "Гарм. помеха",
     "ТЧ-B: Гармоническая помеха включена: -50.0дБм\\1000.0Гц\\-45.0дБм\\0.100с\\1.000с",
     "ТЧ-B: Гармоническая помеха изменена: -50.0дБм\\1200.0Гц\\-45.0дБм\\0.100с\\1.000с",
     "ТЧ-B: Гармоническая помеха выключена", Code(CommandCode::SetHarmonicOff)},
    {"Pulse", 3,
     [](Cs& s) {
       s.Pulse_Flag = 0;
       s.Pulse_2_dBm = -20;
       s.Pulse_Hz = 100;
       s.Pulse_1_dBm = -10;
       s.Pulse_1_s = 0.01f;
       s.Pulse_2_s = 0.1f;
     },
     [](Cs& s) { s.Pulse_Hz = 200; }, "Имп. помеха",
     "ТЧ-B: Импульсная помеха включена: -20.0дБм\\100.0Гц\\-10.0дБм\\0.010с\\0.100с",
     "ТЧ-B: Импульсная помеха изменена: -20.0дБм\\200.0Гц\\-10.0дБм\\0.010с\\0.100с",
     "ТЧ-B: Импульсная помеха выключена", Code(CommandCode::SetPulseOff)},
    {"Jitter", 4,
     [](Cs& s) {
       s.Jitter_degree = 5;
       s.Jitter_Hz = 50;
     },
     [](Cs& s) { s.Jitter_degree = 10; }, "Дрожание",
     "ТЧ-B: Дрожание фазы (джиттер) включено: 5.0град\\50.0Гц",
     "ТЧ-B: Дрожание фазы (джиттер) изменено: 10.0град\\50.0Гц",
     "ТЧ-B: Дрожание фазы (джиттер) выключено", 0},
    {"PhaseHits", 5,
     [](Cs& s) {
       s.PhHit_degree = 10;
       s.PhHit_s = 5;
     },
     [](Cs& s) { s.PhHit_degree = -10; }, "Скач. фазы",
     "ТЧ-B: Скачки фазы включены: 10.0град\\5.000с",
     "ТЧ-B: Скачки фазы изменены: -10.0град\\5.000с", "ТЧ-B: Скачки фазы выключены", 0},
    {"FrequencyOffset", 6, [](Cs& s) { s.dF_Hz = 10; }, [](Cs& s) { s.dF_Hz = -25.5f; },
     "Изм. част.", "ТЧ-B: Изменение частоты включено: 10.0Гц",
     "ТЧ-B: Изменение частоты изменено: -25.5Гц", "ТЧ-B: Изменение частоты выключено", 0},
    {"NonLinearity", 7, [](Cs& s) { s.NonLin_percent = 1; }, [](Cs& s) { s.NonLin_percent = 2.5f; },
     "Нелин. иск.", "ТЧ-B: Нелинейные искажения включены: 1.0%",
     "ТЧ-B: Нелинейные искажения изменены: 2.5%", "ТЧ-B: Нелинейные искажения выключены", 0},
    {"ReReception", 8, [](Cs& s) { s.FormFiltr_N = 2; }, [](Cs& s) { s.FormFiltr_N = 3; },
     "Переприёмы", "ТЧ-B: Переприёмные участки включены: СИП-60, 2.0 участков",
     "ТЧ-B: Переприёмные участки изменены: СИП-60, 3.0 участков",
     "ТЧ-B: Переприёмные участки выключены", 0},
    {"Delay", 9, [](Cs& s) { s.SimDelay_s = 0.1f; }, [](Cs& s) { s.SimDelay_s = 0.2f; }, "Задержка",
     "ТЧ-B: Время чистой задержки включено: 0.100с", "ТЧ-B: Время чистой задержки изменено: 0.200с",
     "ТЧ-B: Время чистой задержки выключено", 0},
};

// The value commands of every group in their order.
const std::vector<uint16_t> kValueCodes = {
    Code(CommandCode::SetAttenuation),     Code(CommandCode::SetNoise),
    Code(CommandCode::SetHarmonic),        Code(CommandCode::SetPulse),
    Code(CommandCode::SetJitter),          Code(CommandCode::SetPhaseHits),
    Code(CommandCode::SetFrequencyOffset), Code(CommandCode::SetNonLinearity),
    Code(CommandCode::SetSectionCount),    Code(CommandCode::SetDelay)};

// The value commands with an off-flag command before the value command of group.
std::vector<uint16_t> CodesWithOffFlag(int group, uint16_t offFlagCode) {
  std::vector<uint16_t> codes = kValueCodes;
  if (offFlagCode != 0) codes.insert(codes.begin() + group, offFlagCode);
  return codes;
}

class GroupTest : public ImpairmentApplyTest, public testing::WithParamInterface<GroupCase> {
 protected:
  std::vector<std::string> LabelsWithOnly(const char* text) {
    std::vector<std::string> texts(kGroupCount);
    texts[static_cast<size_t>(GetParam().group)] = text;
    return texts;
  }
};

TEST_P(GroupTest, LogsSwitchOnChangeAndSwitchOffAndKeepsItsLabel) {
  const GroupCase& c = GetParam();
  EXPECT_EQ(Apply(AllOff()), std::vector<std::string>{}) << "nothing was on";

  Cs on = AllOff();
  c.switchOn(on);
  EXPECT_EQ(Apply(on), std::vector<std::string>{c.onLine});
  EXPECT_EQ(LabelTexts(), LabelsWithOnly(c.shortName));
  EXPECT_EQ(Codes(frames_), CodesWithOffFlag(c.group, c.offFlagCode));
  if (c.offFlagCode != 0) {
    EXPECT_EQ(frames_.at(static_cast<size_t>(c.group)).words, (Words{c.offFlagCode, 0}));
  }

  Cs changed = on;
  c.change(changed);
  EXPECT_EQ(Apply(changed), std::vector<std::string>{c.changedLine});
  EXPECT_EQ(Apply(changed), std::vector<std::string>{}) << "nothing changed";
  EXPECT_EQ(Codes(frames_), kValueCodes) << "every value command is sent again";
  EXPECT_EQ(LabelTexts(), LabelsWithOnly(c.shortName));

  EXPECT_EQ(Apply(AllOff()), std::vector<std::string>{c.offLine});
  EXPECT_EQ(LabelTexts(), LabelsWithOnly(""));
  EXPECT_EQ(Codes(frames_), CodesWithOffFlag(c.group, c.offFlagCode));
  if (c.offFlagCode != 0) {
    EXPECT_EQ(frames_.at(static_cast<size_t>(c.group)).words, (Words{c.offFlagCode, 1}));
  }
  EXPECT_EQ(Apply(AllOff()), std::vector<std::string>{});
  EXPECT_EQ(rig_.operatorServices.Beeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(AllGroups, GroupTest, testing::ValuesIn(kGroupCases),
                         [](const testing::TestParamInfo<GroupCase>& info) {
                           return info.param.name;
                         });

// ---------------------------------------------------------------------------------------------
// When a value group counts as switched on.

struct SwitchCase {
  const char* name;
  int group;
  std::function<void(Cs&)> set;
  bool on;
};

std::ostream& operator<<(std::ostream& out, const SwitchCase& c) { return out << c.name; }

class SwitchedOnTest : public ImpairmentApplyTest,
                       public testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchedOnTest, LabelShowsWhetherTheGroupIsOn) {
  Cs work = AllOff();
  GetParam().set(work);
  Apply(work);
  EXPECT_EQ(GroupLabel(GetParam().group).Text().empty(), !GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, SwitchedOnTest,
    testing::Values(
        SwitchCase{"AttenuationNegative", 0, [](Cs& s) { s.AttValue_dB = -1; }, true},
        SwitchCase{"AttenuationHitsComplete", 0,
                   [](Cs& s) { s.AttHit_dB = s.AttHit_1_s = s.AttHit_2_s = 1; }, true},
        SwitchCase{"AttenuationHitsWithoutPeriod", 0, [](Cs& s) { s.AttHit_dB = s.AttHit_1_s = 1; },
                   false},
        SwitchCase{"AttenuationDriftComplete", 0,
                   [](Cs& s) { s.AttLinLim_dB = s.AttLinPlus_dB_s = s.AttLinMinus_dB_s = 1; },
                   true},
        SwitchCase{"AttenuationDriftWithoutFall", 0,
                   [](Cs& s) { s.AttLinLim_dB = s.AttLinPlus_dB_s = 1; }, false},
        SwitchCase{"JitterWithoutFrequency", 4, [](Cs& s) { s.Jitter_degree = 5; }, false},
        SwitchCase{"PhaseHitsWithoutInterval", 5, [](Cs& s) { s.PhHit_degree = 5; }, false},
        SwitchCase{"CharacteristicFiles", 8, [](Cs& s) { s.FormFiltr_N = -1; }, false},
        SwitchCase{"DelayOfTheModule", 9, [](Cs& s) { s.SimDelay_s = 0.016f; }, false},
        SwitchCase{"DelayJustLonger", 9, [](Cs& s) { s.SimDelay_s = 0.017f; }, true}),
    [](const testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// A full section on a fresh channel.

class LoadedApplyTest : public ImpairmentApplyTest {
 protected:
  LoadedApplyTest() { WriteCharacteristicFiles(); }
  Cs Loaded(const IniSection& section) {
    WriteIni(kFile, {{"SimBSetting", section}});
    EXPECT_TRUE(LoadImpairmentSettings(rig_.context, "SimBSetting", ReadIniFile(kFile)));
    return rig_.records.WorkSettings;
  }
};

// The record is zero-filled: its off flags are clear, so the flag groups count as already on
// and show their values as changed; the value groups are switched on.
TEST_F(LoadedApplyTest, ZeroFilledRecordMeetsAFullSection) {
  EXPECT_EQ(
      Apply(Loaded(ValidSimSection())),
      (std::vector<std::string>{
          "ТЧ-B: Затухание включено: 3.0дБ\\6.0дБ\\0.500с\\2.000с\\0.0дБ\\0.000дБ/с\\0.000дБ/с",
          "ТЧ-B: Шум изменён: -40.0дБм\\-30.0дБм\\0.200с\\1.000с",
          "ТЧ-B: Гармоническая помеха изменена: -50.0дБм\\1000.0Гц\\-45.0дБм\\0.100с\\1.000с",
          "ТЧ-B: Импульсная помеха изменена: -20.0дБм\\100.0Гц\\-10.0дБм\\0.010с\\0.100с",
          "ТЧ-B: Дрожание фазы (джиттер) включено: 5.0град\\50.0Гц",
          "ТЧ-B: Скачки фазы включены: 10.0град\\5.000с",
          "ТЧ-B: Изменение частоты включено: 10.0Гц",
          "ТЧ-B: Нелинейные искажения включены: 1.0%",
          "ТЧ-B: Переприёмные участки включены: СИП-60, 2.0 участков",
          "ТЧ-B: Время чистой задержки включено: 0.100с",
      }));
  EXPECT_EQ(Codes(frames_), kValueCodes) << "the off flags were clear already";
  EXPECT_EQ(LabelTexts(),
            (std::vector<std::string>{"Затухание", "Шум", "Гарм. помеха", "Имп. помеха", "Дрожание",
                                      "Скач. фазы", "Изм. част.", "Нелин. иск.", "Переприёмы",
                                      "Задержка"}));
}

TEST_F(LoadedApplyTest, SecondApplyWritesNothingButSendsEverythingAgain) {
  for (const IniSection& section :
       {ValidSimSection(), With(ValidSimSection(), "FormFiltr_N", "-1")}) {
    const Cs work = Loaded(section);
    EXPECT_FALSE(Apply(work).empty());
    const std::vector<SentFrame> first = frames_;
    EXPECT_EQ(Apply(work), std::vector<std::string>{});
    EXPECT_EQ(frames_, first);
  }
  EXPECT_EQ(rig_.operatorServices.Beeps(), 0);
}

TEST_F(LoadedApplyTest, CharacteristicFilesAreReadAndTheirNamesLogged) {
  const std::vector<std::string> lines =
      Apply(Loaded(With(ValidSimSection(), "FormFiltr_N", "-1")));
  EXPECT_EQ(lines.at(8), "ТЧ-B: Переприёмные участки включены: файл АЧХ flat.cma, ГВП flat.cmd");
  EXPECT_EQ(GroupLabel(8).Text(), "Переприёмы");
  EXPECT_EQ(FileNameText(rig_.records.CurrentSettings[kB].FormFiltrGrD_Name), kGroupDelayFile);
  size_t impulseBlocks = 0;
  for (const SentFrame& frame : frames_) {
    impulseBlocks += frame.words.at(0) == Code(CommandCode::LoadImpulseResponse);
  }
  EXPECT_GT(impulseBlocks, 0u);
  EXPECT_EQ(frames_.back().words.at(0), Code(CommandCode::SetDelay));
}

// ---------------------------------------------------------------------------------------------
// Failures.

// Characteristics that read well but leave no signal (200 dB down) are not loaded: the group
// fails as for a module that refused it, rather than muting the channel and reporting success.
TEST_F(LoadedApplyTest, CharacteristicsThatWouldMuteTheChannelFailTheGroup) {
  const Cs work = Loaded(With(ValidSimSection(), "FormFiltr_N", "-1"));
  WriteFileBytes(kAmplitudeFile, "300 206\r\n3400 206\r\n=\r\n");
  const std::vector<std::string> lines = Apply(work);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.end()),
            (std::vector<std::string>{
                "ТЧ-B: Переприёмные участки включены: файл АЧХ flat.cma, ГВП flat.cmd",
                "ТЧ-B: АВАРИЯ! Неудачная попытка задания переприёмных участков"}));
  EXPECT_EQ(rig_.operatorServices.Beeps(), 1);
  for (const SentFrame& frame : frames_) {
    EXPECT_NE(frame.words.at(0), Code(CommandCode::LoadImpulseResponse));
  }
}

TEST_F(ImpairmentApplyTest, FailedAttenuationStopsBeforeNoise) {
  for (int group = 1; group < kGroupCount; ++group) GroupLabel(group).SetText("before");
  Cs work = AllOff();
  work.AttValue_dB = 3;
  work.Noise_Flag = 0;
  rig_.records.WorkSettings = work;
  rig_.sender.RefuseCommand(1);
  const ApplyResult result = ApplyImpairmentSettings(rig_.context, panel_, GroupLabel(0), kB);
  EXPECT_EQ(result.Alarm(), "ТЧ-B: АВАРИЯ! Неудачная попытка задания затухания");
  EXPECT_EQ(
      rig_.Lines(),
      (std::vector<std::string>{
          "ТЧ-B: Затухание включено: 3.0дБ\\0.0дБ\\0.000с\\0.000с\\0.0дБ\\0.000дБ/с\\0.000дБ/с",
          "ТЧ-B: АВАРИЯ! Неудачная попытка задания затухания"}));
  EXPECT_EQ(rig_.operatorServices.Beeps(), 1);
  EXPECT_EQ(rig_.sender.Attempts(), 1);
  EXPECT_EQ(LabelTexts(),
            (std::vector<std::string>{"Затухание", "before", "before", "before", "before", "before",
                                      "before", "before", "before", "before"}));
}

struct FailureCase {
  const char* name;
  std::function<void(Cs& work, Cs& current)> set;
  int failingAttempt;  // which command of the apply the module refuses
  std::vector<std::string> lines;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

class CommandFailureTest : public ImpairmentApplyTest,
                           public testing::WithParamInterface<FailureCase> {};

TEST_P(CommandFailureTest, WritesTheFailureLineBeepsAndStops) {
  const FailureCase& c = GetParam();
  Cs work = AllOff();
  c.set(work, rig_.records.CurrentSettings[kB]);
  rig_.records.WorkSettings = work;
  rig_.sender.RefuseCommand(c.failingAttempt);
  const ApplyResult result = ApplyImpairmentSettings(rig_.context, panel_, GroupLabel(0), kB);
  EXPECT_EQ(rig_.Lines(), c.lines);
  EXPECT_EQ(result.Kind(), ApplyResult::Failure::kCommand);
  EXPECT_EQ(result.Alarm(), c.lines.back());
  EXPECT_EQ(rig_.operatorServices.Beeps(), 1);
  EXPECT_EQ(rig_.sender.Attempts(), c.failingAttempt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandFailureTest,
    testing::Values(
        FailureCase{"NoiseSwitchOn",
                    [](Cs& w, Cs& c) {
                      w.Noise_Flag = 0;
                      c.Noise_Flag = 1;
                    },
                    2,
                    {"ТЧ-B: АВАРИЯ! Неудачная попытка включения шума"}},
        FailureCase{"NoiseSwitchOff",
                    [](Cs&, Cs&) {},
                    2,
                    {"ТЧ-B: АВАРИЯ! Неудачная попытка выключения шума"}},
        FailureCase{"NoiseValues",
                    [](Cs& w, Cs& c) {
                      w.Noise_Flag = 1;
                      c.Noise_Flag = 1;
                    },
                    2,
                    {"ТЧ-B: АВАРИЯ! Неудачная попытка задания шума"}},
        FailureCase{"HarmonicSwitchOn",
                    [](Cs& w, Cs& c) {
                      c.Noise_Flag = 1;
                      w.Harm_Flag = 0;
                      c.Harm_Flag = 1;
                    },
                    3,
                    {"ТЧ-B: АВАРИЯ! Неудачная попытка включения гармонической помехи"}},
        FailureCase{"HarmonicSwitchOff",
                    [](Cs&, Cs& c) { c.Noise_Flag = 1; },
                    3,
                    {"ТЧ-B: АВАРИЯ! Неудачная попытка выключения гармонической помехи"}},
        FailureCase{"HarmonicValues",
                    [](Cs&, Cs& c) { c.Noise_Flag = c.Harm_Flag = 1; },
                    3,
                    {"ТЧ-B: АВАРИЯ! Неудачная попытка задания гармонической помехи"}},
        FailureCase{"PulseSwitchOn",
                    [](Cs& w, Cs& c) {
                      c.Noise_Flag = c.Harm_Flag = 1;
                      w.Pulse_Flag = 0;
                      c.Pulse_Flag = 1;
                    },
                    4,
                    {"ТЧ-B: АВАРИЯ! Неудачная попытка включения импульсной помехи"}},
        FailureCase{"PulseSwitchOff",
                    [](Cs&, Cs& c) { c.Noise_Flag = c.Harm_Flag = 1; },
                    4,
                    {"ТЧ-B: АВАРИЯ! Неудачная попытка выключения импульсной помехи"}},
        FailureCase{"PulseValues",
                    [](Cs&, Cs& c) { c.Noise_Flag = c.Harm_Flag = c.Pulse_Flag = 1; },
                    4,
                    {"ТЧ-B: АВАРИЯ! Неудачная попытка задания импульсной помехи"}},
        FailureCase{"Jitter",
                    [](Cs&, Cs& c) { c.Noise_Flag = c.Harm_Flag = c.Pulse_Flag = 1; },
                    5,
                    {"ТЧ-B: АВАРИЯ! Неудачная попытка задания дрожания фазы"}},
        FailureCase{"PhaseHits",
                    [](Cs&, Cs& c) { c.Noise_Flag = c.Harm_Flag = c.Pulse_Flag = 1; },
                    6,
                    {"ТЧ-B: АВАРИЯ! Неудачная попытка задания скачков фазы"}},
        FailureCase{"FrequencyOffset",
                    [](Cs&, Cs& c) { c.Noise_Flag = c.Harm_Flag = c.Pulse_Flag = 1; },
                    7,
                    {"ТЧ-B: АВАРИЯ! Неудачная попытка задания изменения частоты"}},
        FailureCase{"NonLinearity",
                    [](Cs&, Cs& c) { c.Noise_Flag = c.Harm_Flag = c.Pulse_Flag = 1; },
                    8,
                    {"ТЧ-B: АВАРИЯ! Неудачная попытка задания нелинейных искажений"}},
        FailureCase{"ReReception",
                    [](Cs&, Cs& c) { c.Noise_Flag = c.Harm_Flag = c.Pulse_Flag = 1; },
                    9,
                    {"ТЧ-B: АВАРИЯ! Неудачная попытка задания переприёмных участков"}},
        FailureCase{"Delay",
                    [](Cs&, Cs& c) { c.Noise_Flag = c.Harm_Flag = c.Pulse_Flag = 1; },
                    10,
                    {"ТЧ-B: АВАРИЯ! Неудачная попытка задания времени чистой задержки"}}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

struct FileCase {
  const char* name;
  const char* amplitudeFile;   // contents, nullptr: no such file
  const char* groupDelayFile;  // contents, nullptr: no such file
  std::vector<std::string> fileLines;
};

std::ostream& operator<<(std::ostream& out, const FileCase& c) { return out << c.name; }

class CharacteristicFileFailureTest : public LoadedApplyTest,
                                      public testing::WithParamInterface<FileCase> {};

constexpr char kGoodFile[] = "=\r\n300 6\r\n3400 6\r\n=\r\n";
constexpr char kNoEndLine[] = "300 6\r\n3400 6\r\n";
constexpr char kUnordered[] = "3400 6\r\n300 6\r\n=\r\n";

std::string TooManyPoints() {
  std::string text;
  for (int f = 1; f <= 600; ++f) text += std::to_string(f) + " 0\r\n";
  return text + "=\r\n";
}

// A file that cannot be used switches the sections off: its line, the off line, a beep, and
// FormFiltr_N 0 is sent; the apply goes on with the delay.
TEST_P(CharacteristicFileFailureTest, SwitchesTheSectionsOffAndSendsZero) {
  const FileCase& c = GetParam();
  const Cs work = Loaded(With(ValidSimSection(), "FormFiltr_N", "-1"));
  // The files are spoilt after the load checked that they exist.
  const std::string tooMany = TooManyPoints();
  for (const auto& [file, text] :
       {std::pair{kAmplitudeFile, c.amplitudeFile}, std::pair{kGroupDelayFile, c.groupDelayFile}}) {
    if (text == nullptr) {
      std::remove(file);
    } else {
      WriteFileBytes(file, std::string(text) == "many" ? tooMany : text);
    }
  }
  std::vector<std::string> expected = {
      "ТЧ-B: Переприёмные участки включены: файл АЧХ flat.cma, ГВП flat.cmd"};
  expected.insert(expected.end(), c.fileLines.begin(), c.fileLines.end());
  expected.push_back("ТЧ-B: Переприёмные участки выключены");
  const std::vector<std::string> lines = Apply(work);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.end() - 1), expected);
  EXPECT_EQ(rig_.operatorServices.Beeps(), 1);
  EXPECT_EQ(result_.Kind(), ApplyResult::Failure::kFile);
  EXPECT_EQ(result_.Alarm(), c.fileLines.front()) << "the first file that failed";
  EXPECT_EQ(GroupLabel(8).Text(), "");
  EXPECT_EQ(rig_.records.WorkSettings.FormFiltr_N, 0.0f);
  EXPECT_EQ(frames_.at(frames_.size() - 2).words, (Words{Code(CommandCode::SetSectionCount), 0}));
  EXPECT_EQ(frames_.back().words.at(0), Code(CommandCode::SetDelay));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CharacteristicFileFailureTest,
    testing::Values(
        FileCase{"GroupDelayUnreadable",
                 kGoodFile,
                 nullptr,
                 {"ТЧ-B: АВАРИЯ! Файл характеристики ГВП переприёмных участков не может быть "
                  "открыт"}},
        FileCase{"GroupDelayBadFormat",
                 kGoodFile,
                 kNoEndLine,
                 {"ТЧ-B: АВАРИЯ! Не верный формат файла характеристики ГВП переприёмных "
                  "участков"}},
        FileCase{"AmplitudeTooLong",
                 "many",
                 kGoodFile,
                 {"ТЧ-B: АВАРИЯ! Слишком длинный файл характеристики АЧХ переприёмных участков"}},
        FileCase{"AmplitudeUnordered",
                 kUnordered,
                 kGoodFile,
                 {"ТЧ-B: АВАРИЯ! Частоты в файле характеристики АЧХ переприёмных участков не "
                  "упорядочены"}},
        // Numbers that are not finite among good points: the file is broken.
        FileCase{"AmplitudeNotFinite",
                 "300 6\r\n400 1e400\r\n1000 nan\r\n3400 6\r\n=\r\n",
                 kGoodFile,
                 {"ТЧ-B: АВАРИЯ! Не верный формат файла характеристики АЧХ переприёмных "
                  "участков"}},
        FileCase{"GroupDelayNotANumber",
                 kGoodFile,
                 "300 0\r\n1000 nan\r\n3400 0\r\n=\r\n",
                 {"ТЧ-B: АВАРИЯ! Не верный формат файла характеристики ГВП переприёмных "
                  "участков"}},
        // Both are read, also after the first failed; one beep for the two.
        FileCase{"BothUnreadable",
                 nullptr,
                 kUnordered,
                 {"ТЧ-B: АВАРИЯ! Файл характеристики АЧХ переприёмных участков не может быть "
                  "открыт",
                  "ТЧ-B: АВАРИЯ! Частоты в файле характеристики ГВП переприёмных участков не "
                  "упорядочены"}}),
    [](const testing::TestParamInfo<FileCase>& info) { return info.param.name; });

}  // namespace
}  // namespace mirel::test
