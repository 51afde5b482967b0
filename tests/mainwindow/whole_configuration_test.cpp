// The whole-configuration load per mode, the saves, and a save that is cut short.
#include "mainwindow/whole_configuration.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "commands/command_codes.h"
#include "commands/file_names.h"
#include "mainwindow/operating_modes.h"
#include "platform/cp1251.h"
#include "platform/ini_file.h"
#include "settings/config_values.h"
#include "support/action_result_printer.h"
#include "support/ini_sections.h"
#include "support/rig.h"

namespace mirel::test {
namespace {

using Cs = ChannelSettings;

constexpr int kA = 0;
constexpr int kB = 1;
constexpr char kFile[] = "mirel.ini";

constexpr OperatingMode kAllModes[] = {OperatingMode::PSTN, OperatingMode::VF2, OperatingMode::VF24,
                                       OperatingMode::VF4, OperatingMode::LL4};

using Command = std::pair<int, uint16_t>;  // channel, command code

std::vector<Command> Commands(const std::vector<SentFrame>& frames) {
  std::vector<Command> commands;
  for (const SentFrame& frame : frames) commands.emplace_back(frame.channel, frame.words.at(0));
  return commands;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The commanded values of a record, every field but the link state, for comparing two records.
auto Values(const Cs& s) {
  const std::vector<float> floats = {s.Harm_1_dBm,      s.Harm_2_dBm,       s.Harm_1_s,
                                     s.Harm_2_s,        s.Harm_Hz,          s.Noise_1_dBm,
                                     s.Noise_2_dBm,     s.Noise_1_s,        s.Noise_2_s,
                                     s.Pulse_1_dBm,     s.Pulse_2_dBm,      s.Pulse_1_s,
                                     s.Pulse_2_s,       s.Pulse_Hz,         s.AttValue_dB,
                                     s.AttHit_dB,       s.AttHit_1_s,       s.AttHit_2_s,
                                     s.AttLinLim_dB,    s.AttLinPlusStep_s, s.AttLinMinusStep_s,
                                     s.AttLinPlus_dB_s, s.AttLinMinus_dB_s, s.dF_Hz,
                                     s.Jitter_degree,   s.Jitter_Hz,        s.PhHit_degree,
                                     s.PhHit_s,         s.NonLin_percent,   s.FormFiltr_N,
                                     s.SimDelay_s,      s.InAttValue_dB,    s.OutAttValue_dB,
                                     s.Line_km,         s.Ring_Hz,          s.Ring_percent,
                                     s.Ring_1_s,        s.Ring_2_s,         s.DC_V,
                                     s.Dial_Hz,         s.Dial_dBm,         s.Dial_percent,
                                     s.Stan_Hz,         s.Stan_dBm,         s.Stan_percent,
                                     s.Stan_s,          s.BUSY_Hz,          s.BUSY_dBm,
                                     s.BUSY_percent,    s.BUSY_1_s,         s.BUSY_2_s};
  std::vector<int> integers = {s.Harm_Flag,    s.Noise_Flag,  s.Pulse_Flag,   s.RelayCode,
                               s.Reflect_Code, s.DC_V_invert, s.StationState, s.PhoneNumberLength};
  integers.insert(integers.end(), s.PhoneNumber, s.PhoneNumber + kPhoneNumberCapacity);
  return std::tuple(floats, integers, std::string(FileNameText(s.FormFiltrAmp_Name)),
                    std::string(FileNameText(s.FormFiltrGrD_Name)));
}

// The whole-configuration load into the rig's block diagram of mode.
ActionResult Load(Rig& rig, OperatingMode mode, const std::string& file) {
  return ApplyConfiguration(rig.context, rig.form.ModePanel(mode), mode, ReadIniFile(file));
}

// A save-all without the window section, written once.
void SaveAll(Rig& rig, OperatingMode mode, const SavedPorts& ports, const std::string& file) {
  ConfigurationSave save(file, file);
  StoreAllSettings(rig.context, mode, ports, save);
  save.Finish(rig.protocol);
}

class WholeConfigurationTest : public testing::Test {
 protected:
  WholeConfigurationTest() { WriteCharacteristicFiles(); }

  ActionResult Apply(OperatingMode mode, const std::vector<NamedSection>& sections) {
    WriteIni(kFile, sections);
    rig_.sender.Clear();
    return Load(rig_, mode, kFile);
  }
  Label& ModeLabel(OperatingMode mode, const char* name) {
    return *rig_.form.ModePanel(mode).FindLabel(name);
  }

  Rig rig_{{.folder = RigFolder::kFresh, .sender = RigSender::kRecording}};
};

// ---------------------------------------------------------------------------------------------
// Loading, per mode.

TEST_F(WholeConfigurationTest, PstnBringsTheLinesUpWithoutFeedThenWithTheOperatorsVoltage) {
  ASSERT_TRUE(Apply(OperatingMode::PSTN, ValidChannelSections()).IsDone());
  const uint16_t kRing = Code(CommandCode::SetRingAndFeed);
  const uint16_t kState = Code(CommandCode::SetStationState);
  const std::vector<Command> impairmentsA = {{kA, 4}, {kA, 2}, {kA, 1}, {kA, 3}, {kA, 6},
                                             {kA, 7}, {kA, 5}, {kA, 8}, {kA, 9}, {kA, 10}};
  // B's section switches its noise off.
  const std::vector<Command> impairmentsB = {{kB, 4}, {kB, 15}, {kB, 2}, {kB, 1}, {kB, 3}, {kB, 6},
                                             {kB, 7}, {kB, 5},  {kB, 8}, {kB, 9}, {kB, 10}};
  std::vector<Command> expected = impairmentsA;
  expected.insert(expected.end(), impairmentsB.begin(), impairmentsB.end());
  const std::vector<Command> rest = {{kA, 18},     {kB, 18},  // hybrids
                                     {kA, 24},     {kA, 20},     {kA, 21},
                                     {kB, 24},     {kB, 20},     {kB, 21},  // attenuators and lines
                                     {kA, kRing},  {kB, 19},  // A's feed, the tones A hears
                                     {kB, kRing},  {kA, 19},  // B's feed, the tones B hears
                                     {kA, 17},     {kB, 17},  // relays
                                     {kA, kState}, {kB, kState}, {kA, kRing},
                                     {kB, kRing},  {kA, kState}, {kB, kState}};
  expected.insert(expected.end(), rest.begin(), rest.end());
  const std::vector<SentFrame> frames = rig_.sender.Frames();
  EXPECT_EQ(Commands(frames), expected);

  // The first ringing and feed command of each line carries 0 V, the second the operator's.
  std::vector<uint16_t> voltageCodes[2];
  for (const SentFrame& frame : frames) {
    if (frame.words.at(0) == kRing) voltageCodes[frame.channel].push_back(frame.words.at(8));
  }
  EXPECT_EQ(voltageCodes[kA].at(0), 0);
  EXPECT_NE(voltageCodes[kA].at(1), 0);
  EXPECT_EQ(voltageCodes[kB].at(0), 0);
  EXPECT_NE(voltageCodes[kB].at(1), 0);

  const std::vector<std::string> lines = rig_.Lines();
  EXPECT_EQ(lines.front(), "Режим PSTN - \"Канал коммутируемой сети\"");
  EXPECT_TRUE(Contains(lines, "ТС-A: Телефонный номер задан: 123"));
  EXPECT_TRUE(Contains(lines, "ТС-B: Телефонный номер задан: 45#"));
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{
                "РЛ-A: Код реле = 0X7A",
                "РЛ-B: Код реле = 0X78",
                "ТС-A: Постоянное напряжение питания задано: -48.0\\нет инверсии",
                "ТС-B: Постоянное напряжение питания задано: +57.0\\нет инверсии",
            }));
  EXPECT_EQ(ModeLabel(OperatingMode::PSTN, "Label56").Text(), "-48.0 В");
  EXPECT_EQ(ModeLabel(OperatingMode::PSTN, "Label57").Text(), "+57.0 В");
  EXPECT_EQ(ModeLabel(OperatingMode::PSTN, "Label530").Text(), "100");
  EXPECT_EQ(ModeLabel(OperatingMode::PSTN, "Label52").Text(), "2.0 км");
  EXPECT_EQ(ModeLabel(OperatingMode::PSTN, "Label15").Text(), "Затухание");
  EXPECT_EQ(rig_.records.CurrentSettings[kA].StationState, kStationIdle);
  EXPECT_EQ(rig_.operatorServices.Beeps(), 0);
}

TEST_F(WholeConfigurationTest, PstnRelayCodesFollowTheLinesOfTheFile) {
  std::vector<NamedSection> sections = ValidChannelSections();
  for (NamedSection& section : sections) {
    if (section.name == "RestASetting") section.keys = With(section.keys, "Line_km", "0");
    if (section.name == "RestBSetting") section.keys = With(section.keys, "Line_km", "2");
  }
  ASSERT_TRUE(Apply(OperatingMode::PSTN, sections).IsDone());
  std::vector<SentFrame> relays;
  for (const SentFrame& frame : rig_.sender.Frames()) {
    if (frame.words.at(0) == Code(CommandCode::SetRelays)) relays.push_back(frame);
  }
  EXPECT_EQ(relays, (std::vector<SentFrame>{{kA, {17, 120}}, {kB, {17, 122}}}));
  EXPECT_TRUE(Contains(rig_.Lines(), "РЛ-A: Код реле = 0X78"));
  EXPECT_TRUE(Contains(rig_.Lines(), "РЛ-B: Код реле = 0X7A"));
}

// A second load shows the line at 0 V first, since the feed then differs from the one in force.
TEST_F(WholeConfigurationTest, ReloadInPstnLogsTheZeroFeedBeforeTheOperatorsVoltage) {
  ASSERT_TRUE(Apply(OperatingMode::PSTN, ValidChannelSections()).IsDone());
  const size_t before = rig_.protocol.Lines().size();
  ASSERT_TRUE(Apply(OperatingMode::PSTN, ValidChannelSections()).IsDone());
  std::vector<std::string> feedLines;
  const std::vector<std::string> lines = rig_.Lines();
  for (size_t i = before; i < lines.size(); ++i) {
    if (lines[i].find("Постоянное напряжение") != std::string::npos) feedLines.push_back(lines[i]);
  }
  EXPECT_EQ(feedLines, (std::vector<std::string>{
                           "ТС-A: Постоянное напряжение питания задано: +0.0\\нет инверсии",
                           "ТС-B: Постоянное напряжение питания задано: +0.0\\нет инверсии",
                           "ТС-A: Постоянное напряжение питания задано: -48.0\\нет инверсии",
                           "ТС-B: Постоянное напряжение питания задано: +57.0\\нет инверсии",
                       }));
}

struct ModeCase {
  OperatingMode mode;
  std::set<int> hybridChannels;
  int16_t relayA;
  int16_t relayB;
  const char* impairmentLabelB;
};

std::ostream& operator<<(std::ostream& out, const ModeCase& c) {
  return out << OperatingModeName(c.mode);
}

class ModeLoadTest : public WholeConfigurationTest, public testing::WithParamInterface<ModeCase> {};

// Outside PSTN the station comes off both lines first; sections the mode does not use are not
// read, so even invalid ones pass.
TEST_P(ModeLoadTest, SendsWhatTheModeUsesAndNoMore) {
  const ModeCase& c = GetParam();
  rig_.records.CurrentSettings[kA].DC_V = -48;
  std::vector<NamedSection> sections = ValidChannelSections();
  for (NamedSection& section : sections) {
    const bool stationSection = section.name.starts_with("PhSt");
    const bool unusedHybrid = section.name.starts_with("Hyb") &&
                              !c.hybridChannels.contains(section.name == "HybASetting" ? kA : kB);
    const bool unusedChannelSection = c.mode == OperatingMode::LL4;
    if (stationSection || unusedHybrid || unusedChannelSection) {
      section.keys = {{"Reflect_Code", "999"}};  // and every other key missing
    }
  }
  ASSERT_TRUE(Apply(c.mode, sections).IsDone());
  const std::vector<SentFrame> frames = rig_.sender.Frames();
  const uint16_t kRing = Code(CommandCode::SetRingAndFeed);
  const uint16_t kState = Code(CommandCode::SetStationState);
  ASSERT_GE(frames.size(), 6u);
  EXPECT_EQ(Commands({frames.begin(), frames.begin() + 4}),
            (std::vector<Command>{{kA, kRing}, {kA, kState}, {kB, kRing}, {kB, kState}}));
  EXPECT_EQ(frames[0].words.at(8), 0) << "0 V";
  EXPECT_EQ(frames[1].words.at(1), kStationOff);
  EXPECT_EQ(rig_.records.CurrentSettings[kA].DC_V, -48) << "the operator's voltage is kept";

  std::set<int> hybrids;
  int impairments = 0;
  int attenuators = 0;
  for (size_t i = 4; i < frames.size(); ++i) {
    const uint16_t code = frames[i].words.at(0);
    EXPECT_NE(code, Code(CommandCode::SetStationSignals));
    EXPECT_NE(code, kRing);
    EXPECT_NE(code, kState);
    if (code == Code(CommandCode::SetHybridCode)) hybrids.insert(frames[i].channel);
    impairments += code == Code(CommandCode::SetAttenuation);
    attenuators += code == Code(CommandCode::SetInAttenuator);
  }
  EXPECT_EQ(hybrids, c.hybridChannels);
  const int channelsApplied = c.mode == OperatingMode::LL4 ? 0 : 2;
  EXPECT_EQ(impairments, channelsApplied);
  EXPECT_EQ(attenuators, channelsApplied);
  EXPECT_EQ(Commands({frames.end() - 2, frames.end()}), (std::vector<Command>{{kA, 17}, {kB, 17}}));
  EXPECT_EQ(frames[frames.size() - 2].words.at(1), c.relayA);
  EXPECT_EQ(frames.back().words.at(1), c.relayB);
  EXPECT_EQ(rig_.Lines().front(), ModeProtocolLine(c.mode));
  if (c.impairmentLabelB != nullptr) {
    EXPECT_EQ(ModeLabel(c.mode, c.impairmentLabelB).Text(), "Затухание");
  }
  EXPECT_EQ(rig_.closeRequests, 0);
}

INSTANTIATE_TEST_SUITE_P(
    NonPstnModes, ModeLoadTest,
    testing::Values(ModeCase{OperatingMode::VF2, {kA, kB}, 106, 104, "Label76"},
                    ModeCase{OperatingMode::VF24, {kA}, 74, 32, "Label123"},
                    ModeCase{OperatingMode::VF4, {}, 2, 4, "Label170"},
                    ModeCase{OperatingMode::LL4, {}, 1, 1, nullptr}),
    [](const testing::TestParamInfo<ModeCase>& info) {
      return OperatingModeName(info.param.mode);
    });

TEST_F(WholeConfigurationTest, FailedCheckStopsTheLoadAtOnce) {
  std::vector<NamedSection> sections = ValidChannelSections();
  sections[1].keys = With(sections[1].keys, "NonLin_percent", "9");  // SimBSetting
  const char* refusal =
      "INI: АВАРИЯ! Коэффициент нелинейных искажений ТЧ (NonLin_percent) в INI-файле вне "
      "разрешённого диапазона";
  EXPECT_EQ(Apply(OperatingMode::PSTN, sections), ActionResult::FileRefused(refusal));
  EXPECT_EQ(rig_.closeRequests, 1);
  EXPECT_EQ(rig_.Lines().back(), refusal);
  for (const SentFrame& frame : rig_.sender.Frames()) EXPECT_EQ(frame.channel, kA);
  EXPECT_EQ(rig_.sender.Frames().size(), 10u) << "only A's impairments went out";
}

TEST_F(WholeConfigurationTest, FileWithoutChannelSectionsFailsAtTheFirstCheck) {
  EXPECT_EQ(Apply(OperatingMode::VF4, {}).kind, ActionResult::Kind::kFileRefused);
  EXPECT_EQ(rig_.closeRequests, 1);
  EXPECT_EQ(rig_.Lines(),
            (std::vector<std::string>{
                "Режим VF4 - \"Четырёхпроводный канал ТЧ\"",
                "INI: АВАРИЯ! Частота гармонической помехи ТЧ (Harm_Hz) в INI-файле вне "
                "разрешённого диапазона"}));
}

// ---------------------------------------------------------------------------------------------
// Saving.

// The section names of a configuration file, in file order.
std::vector<std::string> SectionNames(const std::string& file) {
  std::vector<std::string> names;
  const std::string text = ReadFileBytes(file);
  for (size_t open = text.find('['); open != std::string::npos; open = text.find('[', open + 1)) {
    if (open == 0 || text[open - 1] == '\n') {
      names.push_back(text.substr(open + 1, text.find(']', open) - open - 1));
    }
  }
  return names;
}

struct ChannelStoreCase {
  OperatingMode mode;
  int channel;
  std::vector<std::string> sections;
};

std::ostream& operator<<(std::ostream& out, const ChannelStoreCase& c) {
  return out << OperatingModeName(c.mode) << " " << ChannelLetter(c.channel);
}

class ChannelStoreTest : public WholeConfigurationTest,
                         public testing::WithParamInterface<ChannelStoreCase> {};

TEST_P(ChannelStoreTest, WritesTheSectionsTheModeUses) {
  const ChannelStoreCase& c = GetParam();
  StoreChannelSettings(rig_.context, c.mode, c.channel, kFile, "mirel.ini");
  EXPECT_EQ(SectionNames(kFile), c.sections);
  EXPECT_EQ(rig_.Lines(), std::vector<std::string>{});
  if (c.sections.empty()) {
    EXPECT_FALSE(std::filesystem::exists(kFile));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ChannelStoreTest,
    testing::Values(
        ChannelStoreCase{OperatingMode::PSTN,
                         kA,
                         {"SimASetting", "RestASetting", "HybASetting", "PhStASetting"}},
        ChannelStoreCase{OperatingMode::PSTN,
                         kB,
                         {"SimBSetting", "RestBSetting", "HybBSetting", "PhStBSetting"}},
        ChannelStoreCase{OperatingMode::VF2, kA, {"SimASetting", "RestASetting", "HybASetting"}},
        ChannelStoreCase{OperatingMode::VF24, kB, {"SimBSetting", "RestBSetting", "HybBSetting"}},
        ChannelStoreCase{OperatingMode::VF4, kA, {"SimASetting", "RestASetting"}},
        ChannelStoreCase{OperatingMode::LL4, kB, {}}),
    [](const testing::TestParamInfo<ChannelStoreCase>& info) {
      return OperatingModeName(info.param.mode) + ChannelLetter(info.param.channel);
    });

TEST_F(WholeConfigurationTest, ChannelSaveReportsEachFailedSectionAndGoesOn) {
  WriteFileBytes(kFile, "");
  chmod(kFile, 0444);
  EXPECT_EQ(StoreChannelSettings(rig_.context, OperatingMode::PSTN, kB, kFile, "mirel.ini"),
            ActionResult::FileRefused(
                "АВАРИЯ! Ошибка записи в секцию [SimBSetting] файла конфигурации mirel.ini"));
  EXPECT_EQ(rig_.Lines(),
            (std::vector<std::string>{
                "АВАРИЯ! Ошибка записи в секцию [SimBSetting] файла конфигурации mirel.ini",
                "АВАРИЯ! Ошибка записи в секцию [RestBSetting] файла конфигурации mirel.ini",
                "АВАРИЯ! Ошибка записи в секцию [HybBSetting] файла конфигурации mirel.ini",
                "АВАРИЯ! Ошибка записи в секцию [PhStBSetting] файла конфигурации mirel.ini"}));
}

TEST_F(WholeConfigurationTest, SaveAllWritesEverySectionWhateverTheMode) {
  rig_.records.CurrentSettings[kB].Reflect_Code = 100;
  SaveAll(rig_, OperatingMode::VF4, {.portA = 3, .portB = 4, .speed = 57600}, kFile);
  EXPECT_EQ(SectionNames(kFile),
            (std::vector<std::string>{"COMPortParameters", "WorkMode", "SimASetting", "SimBSetting",
                                      "HybASetting", "HybBSetting", "RestASetting", "RestBSetting",
                                      "PhStASetting", "PhStBSetting"}));
  EXPECT_TRUE(ReadFileBytes(kFile).starts_with(
      "[COMPortParameters]\r\nPortA= 3\r\nPortB= 4\r\nSpeed= 57600\r\n[WorkMode]\r\nMode=VF4\r\n"));
  EXPECT_EQ(ReadIniString(kFile, "HybBSetting", "Reflect_Code", ""), "100");
  EXPECT_EQ(rig_.Lines(), std::vector<std::string>{});
}

// The failure lines of a save-all (without the window section) that wrote nothing.
std::vector<std::string> EveryItemFailed(const std::string& fileTitle) {
  std::vector<std::string> lines;
  for (const char* section :
       {"COMPortParameters", "COMPortParameters", "COMPortParameters", "WorkMode", "SimASetting",
        "SimBSetting", "HybASetting", "HybBSetting", "RestASetting", "RestBSetting", "PhStASetting",
        "PhStBSetting"}) {
    lines.push_back(std::string("АВАРИЯ! Ошибка записи в секцию [") + section +
                    "] файла конфигурации " + fileTitle);
  }
  return lines;
}

TEST_F(WholeConfigurationTest, SaveAllIntoAReadOnlyFileReportsEveryItem) {
  const std::string file = rig_.folder->Path() + "/locked.ini";
  WriteFileBytes(file, "[WorkMode]\r\nMode=PSTN\r\n");
  chmod(file.c_str(), 0444);
  SaveAll(rig_, OperatingMode::PSTN, {}, file);
  EXPECT_EQ(rig_.Lines(), EveryItemFailed(file));
  EXPECT_EQ(ReadFileBytes(file), "[WorkMode]\r\nMode=PSTN\r\n");
}

// ---------------------------------------------------------------------------------------------
// What is saved loads back to the same commands and records, in every mode.

class RoundTripTest : public testing::TestWithParam<OperatingMode> {};

TEST_P(RoundTripTest, SavedConfigurationLoadsToTheSameCommandsAndRecords) {
  const OperatingMode mode = GetParam();
  Rig first{{.folder = RigFolder::kFresh, .sender = RigSender::kRecording}};
  WriteCharacteristicFiles();
  std::vector<NamedSection> sections = ValidChannelSections();
  // Channel B uses the characteristic files.
  sections[1].keys = With(sections[1].keys, "FormFiltr_N", "-1");
  WriteIni("first.ini", sections);
  ASSERT_TRUE(Load(first, mode, "first.ini").IsDone());
  const std::string saved = first.folder->Path() + "/saved.ini";
  SaveAll(first, mode, {}, saved);
  ASSERT_EQ(first.Lines().back().find("АВАРИЯ"), std::string::npos);

  Rig second{{.folder = RigFolder::kFresh, .sender = RigSender::kRecording}};
  WriteCharacteristicFiles();
  ASSERT_TRUE(Load(second, mode, saved).IsDone());
  EXPECT_EQ(second.sender.Frames(), first.sender.Frames());
  for (const int channel : {kA, kB}) {
    EXPECT_EQ(Values(second.records.CurrentSettings[channel]),
              Values(first.records.CurrentSettings[channel]))
        << ChannelLetter(channel);
  }
  EXPECT_EQ(second.operatorServices.Beeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(AllModes, RoundTripTest, testing::ValuesIn(kAllModes),
                         [](const testing::TestParamInfo<OperatingMode>& info) {
                           return OperatingModeName(info.param);
                         });

// Characteristic files with names of 39 Russian letters and digits: loaded, opened, sent, logged
// and saved as the same names, in code page 1251 in the configuration file.
TEST_F(WholeConfigurationTest, LongestRussianFileNamesGoThroughLoadApplyAndSave) {
  const std::string stem = "Переприёмный участок номер 1 АЧХГВП";
  ASSERT_EQ(Utf8ToCp1251(stem).size(), 35u);
  const std::string amplitude = stem + ".cma";
  const std::string groupDelay = stem + ".cmd";
  WriteFileBytes(amplitude, "= flat 6 dB\r\n300 6\r\n3400 6\r\n=\r\n");
  WriteFileBytes(groupDelay, "= no delay\r\n300 0\r\n3400 0\r\n=\r\n");
  std::vector<NamedSection> sections = ValidChannelSections();
  sections[0].keys = With(With(With(sections[0].keys, "FormFiltr_N", "-1"), "FormFiltrAmp_Name",
                               Utf8ToCp1251(amplitude)),
                          "FormFiltrGrD_Name", Utf8ToCp1251(groupDelay));
  ASSERT_TRUE(Apply(OperatingMode::PSTN, sections).IsDone());
  EXPECT_TRUE(Contains(rig_.Lines(), "ТЧ-A: Переприёмные участки включены: файл АЧХ " + amplitude +
                                         ", ГВП " + groupDelay));
  int blocks = 0;
  for (const Words& words : rig_.sender.Frames(kA)) {
    blocks += words.at(0) == Code(CommandCode::LoadImpulseResponse) ? 1 : 0;
  }
  EXPECT_EQ(blocks, 5) << "both files were read";
  EXPECT_EQ(FileNameText(rig_.records.CurrentSettings[kA].FormFiltrAmp_Name), amplitude);
  EXPECT_EQ(FileNameText(rig_.records.CurrentSettings[kA].FormFiltrGrD_Name), groupDelay);
  EXPECT_EQ(rig_.operatorServices.Beeps(), 0);

  SaveAll(rig_, OperatingMode::PSTN, {}, "saved.ini");
  EXPECT_NE(ReadFileBytes("saved.ini")
                .find("FormFiltrAmp_Name=" + Utf8ToCp1251(amplitude) +
                      "\r\nFormFiltrGrD_Name=" + Utf8ToCp1251(groupDelay) + "\r\n"),
            std::string::npos);
  Rig again{{.folder = RigFolder::kFresh, .sender = RigSender::kRecording}};
  WriteCharacteristicFiles();
  WriteFileBytes(amplitude, "= flat 6 dB\r\n300 6\r\n3400 6\r\n=\r\n");
  WriteFileBytes(groupDelay, "= no delay\r\n300 0\r\n3400 0\r\n=\r\n");
  ASSERT_TRUE(Load(again, OperatingMode::PSTN, rig_.folder->Path() + "/saved.ini").IsDone());
  EXPECT_EQ(again.sender.Frames(), rig_.sender.Frames());
}

// ---------------------------------------------------------------------------------------------
// A save cut short leaves a complete file and, after the next write, no temporary file.

std::vector<std::string> TemporaryFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp") != std::string::npos) names.push_back(name);
  }
  return names;
}

// Sets a file-size limit for its lifetime: a longer write then fails as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    const rlimit limit{bytes, previous_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int);
};

// A save that cannot be written leaves the old file with none of its new values, and reports
// every item of the save.
TEST_F(WholeConfigurationTest, SaveThatCannotWriteKeepsTheOldFile) {
  SaveAll(rig_, OperatingMode::PSTN, {}, kFile);
  const std::string old = ReadFileBytes(kFile);
  // The attenuation needs one more character than the file has room for; the hybrid code alone
  // would fit.
  rig_.records.CurrentSettings[kA].AttValue_dB = 12.5f;
  rig_.records.CurrentSettings[kB].Reflect_Code = 7;
  {
    const FileSizeLimit limit(old.size());
    SaveAll(rig_, OperatingMode::PSTN, {}, kFile);
  }
  EXPECT_EQ(ReadFileBytes(kFile), old);
  EXPECT_EQ(TemporaryFiles("."), std::vector<std::string>{});
  EXPECT_EQ(rig_.Lines(), EveryItemFailed("mirel.ini"));
}

// A child saves again and again, each time with other values in two sections, until it is killed
// somewhere in a save. The file then holds one of the two saves whole, never a mix; a temporary
// file the child may have left goes with the next save.
TEST_F(WholeConfigurationTest, KilledSaveLeavesACompleteFile) {
  ASSERT_TRUE(Apply(OperatingMode::PSTN, ValidChannelSections()).IsDone());
  ChannelSettings& a = rig_.records.CurrentSettings[kA];
  ChannelSettings& b = rig_.records.CurrentSettings[kB];
  const auto setValues = [&](int save) {
    a.AttValue_dB = save % 2 == 0 ? 3 : 12.5f;
    b.Line_km = save % 2 == 0 ? 16 : 0.5f;
  };
  std::string saved[2];
  for (int save = 0; save < 2; ++save) {
    setValues(save);
    SaveAll(rig_, OperatingMode::PSTN, {}, kFile);
    saved[save] = ReadFileBytes(kFile);
  }
  ASSERT_NE(saved[0], saved[1]);
  int progress[2];
  ASSERT_EQ(pipe(progress), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(progress[0]);
    for (int save = 0;; ++save) {
      setValues(save);
      SaveAll(rig_, OperatingMode::PSTN, {}, kFile);
      const char done = 1;
      if (write(progress[1], &done, 1) != 1) _exit(1);
    }
  }
  close(progress[1]);
  char done = 0;
  for (int saves = 0; saves < 3; ++saves) ASSERT_EQ(read(progress[0], &done, 1), 1);
  kill(child, SIGKILL);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  close(progress[0]);

  const std::string file = ReadFileBytes(kFile);
  EXPECT_TRUE(file == saved[0] || file == saved[1]) << file;
  StoreChannelSettings(rig_.context, OperatingMode::PSTN, kA, kFile, "mirel.ini");
  EXPECT_EQ(TemporaryFiles("."), std::vector<std::string>{});
}

}  // namespace
}  // namespace mirel::test
