// The program's own remote commands against the main window's core with two emulated modules:
// the identification, each channel's module block, relay code and exchange state, the protocol's
// last lines, the operating mode and the whole configuration's load and save.
#include "remote/program_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "platform/number_text.h"
#include "program_version.h"
#include "remote/remote_server.h"
#include "support/ini_sections.h"
#include "support/remote_window.h"
#include "support/temp_dir.h"
#include "support/working_configuration.h"

namespace mirel::remote {
namespace {

using Strings = std::vector<std::string>;

class ProgramCommandsTest : public ::testing::Test {
 protected:
  std::string Run(const std::string& line) { return rig->Run(line); }
  // The working configuration in mode, applied.
  void Configure(const char* mode) {
    test::WriteFileBytes("mirel.ini", test::WorkingConfiguration(mode));
    rig->Configure("mirel.ini");
  }

  test::TempDir folder;
  std::unique_ptr<test::RemoteWindow> rig = std::make_unique<test::RemoteWindow>();
};

TEST_F(ProgramCommandsTest, IdentificationNamesChannelAsModule) {
  EXPECT_EQ(Run("*IDN?"), "Orbex,Mirel,1207," + std::string(kProgramVersion));
}

TEST_F(ProgramCommandsTest, ModuleQueryGivesPresenceAndTheBlocksFields) {
  ModuleInfoBlock& blockB = rig->window->Link.ModuleInfo[1];
  const ModuleInfoBlock identified = blockB;
  blockB[20] = 0x40;  // serial number 40000
  blockB[21] = 0x9C;
  EXPECT_EQ(Run("CHAN1:MOD?"), "1,259,1207,131,2021,3,15,2021,4,2");
  EXPECT_EQ(Run("CHANNEL2:MODULE?"), "1,259,40000,131,2021,3,15,2021,4,2");

  SharedInt16& presentB = rig->window->Records.CurrentSettings[1].ModulePresent;
  presentB = 0;  // lost: the block stays as identified
  EXPECT_EQ(Run("CHAN2:MOD?"), "0,259,40000,131,2021,3,15,2021,4,2");
  presentB = 1;
  blockB = identified;
  EXPECT_EQ(Run("CHAN3:MOD?;SYST:ERR?"), "-");
  EXPECT_EQ(Run("SYST:ERR?"), "-114,\"Header suffix out of range\"");
}

TEST_F(ProgramCommandsTest, LastProtocolLinesAreQuotedOldestFirst) {
  ProtocolLog& protocol = rig->window->Protocol();
  protocol.WriteProtocol("ТЧ-A: Шум \"включён\"");
  protocol.WriteProtocol("ТЧ-B: две\nстроки");
  const std::string stamp(protocol.Lines().back().substr(0, 21));
  EXPECT_EQ(Run("PROT:LAST? 2"),
            "\"" + stamp + "ТЧ-A: Шум \"\"включён\"\"\",\"" + stamp + "ТЧ-B: две строки\"");
  EXPECT_EQ(Run("PROTOCOL:LAST? 1.4"), "\"" + stamp + "ТЧ-B: две строки\"");

  const size_t all = protocol.Lines().size();
  ASSERT_LT(all, static_cast<size_t>(kMaxProtocolLines));
  const std::string everything = Run("PROT:LAST? 1000");
  EXPECT_EQ(static_cast<size_t>(std::count(everything.begin(), everything.end(), '"')),
            2 * all + 4);  // the doubled quotes of the one line add four

  EXPECT_EQ(Run("PROT:LAST? 0"), "-");
  EXPECT_EQ(Run("PROT:LAST? 1001"), "-");
  EXPECT_EQ(Run("PROT:LAST?"), "-");
  EXPECT_EQ(Run("SYST:ERR?"), "-222,\"Data out of range;parameter 1\"");
  EXPECT_EQ(Run("SYST:ERR?"), "-222,\"Data out of range;parameter 1\"");
  EXPECT_EQ(Run("SYST:ERR?"), "-109,\"Missing parameter;parameter 1 is missing\"");
}

}  // namespace
}  // namespace mirel::remote

namespace mirel::remote {
namespace {

TEST_F(ProgramCommandsTest, RelayCodesAndExchangeStatesAreThoseInForce) {
  Configure("PSTN");
  EXPECT_EQ(Run("CHAN1:REL?;:CHAN2:RELAY?;:EXCH:STAT?"), "122;122;1,1");
  EXPECT_EQ(Run("MODE VF4;:CHAN1:REL?;:CHAN2:REL?;:EXCHANGE:STATE?"), "6;6;0,0");
}

TEST_F(ProgramCommandsTest, ModeIsEnteredAsByItsMenuItem) {
  Configure("PSTN");
  EXPECT_EQ(Run("MODE?"), "PSTN");
  EXPECT_EQ(Run("mode vf24;mode?"), "VF24");
  EXPECT_TRUE(rig->window->Form.ModeMenuItem(OperatingMode::VF24).Checked());
  EXPECT_EQ(Run("MODE VF3"), "-");
  EXPECT_EQ(Run("MODE"), "-");
  EXPECT_EQ(rig->Errors(), (Strings{"-224,\"Illegal parameter value;parameter 1\"",
                                    "-109,\"Missing parameter;parameter 1 is missing\""}));
}

TEST_F(ProgramCommandsTest, AModeChangeWhileATestPointIsConnectedIsRefusedWithTheWarning) {
  Configure("VF2");
  rig->window->ControlState.Active = true;
  EXPECT_EQ(Run("MODE VF4;:MODE?"), "-");
  EXPECT_EQ(rig->Errors(),
            Strings{"-221,\"Settings conflict;Подключение заданных контрольных точек в данном "
                    "режиме, а равно и переключение из режима в режим в процессе контроля узлов "
                    "НЕВОЗМОЖНО!\""});
  EXPECT_EQ(Run("MODE?"), "VF2");
  EXPECT_EQ(rig->operatorServices.ShownDialogs(), Strings{})
      << "the warning is the client's, not the desk's";
  EXPECT_TRUE(rig->module[0].Commands().empty());
}

TEST_F(ProgramCommandsTest, SaveAndLoadTheWholeConfigurationRecordTheClient) {
  Configure("VF4");
  const std::string saved = (std::filesystem::current_path() / "campaign.ini").string();
  EXPECT_EQ(Run("CONF:SAVE 'campaign.ini'"), "-");
  EXPECT_EQ(rig->Errors(), Strings{});
  EXPECT_TRUE(std::filesystem::exists("campaign.ini"));
  EXPECT_EQ(Run("CHAN1:IMP:ATT 30;APPL;:CONFIGURATION:LOAD \"campaign.ini\";:CHAN1:IMP:ATT?"), "6");
  EXPECT_EQ(rig->Errors(), Strings{});
  const Strings lines = rig->NewLines();
  const auto position = [&lines](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  const std::string tag = kRemoteProtocolTag;
  const auto saving =
      position(tag + "клиент 127.0.0.1:50000 записывает все параметры в файл campaign.ini");
  const auto loading =
      position(tag + "клиент 127.0.0.1:50000 читает все параметры из файла campaign.ini");
  EXPECT_EQ(position("Запись всех параметров в файл конфигурации " + saved), saving + 1);
  EXPECT_EQ(position("Чтение всех параметров из файла конфигурации " + saved), loading + 1);
  EXPECT_LT(loading, static_cast<long>(lines.size()));
}

TEST_F(ProgramCommandsTest, ALoadOfAMissingFileReadsNothing) {
  Configure("VF4");
  EXPECT_EQ(Run("CONF:LOAD 'missing.ini'"), "-");
  EXPECT_EQ(rig->Errors(), Strings{"-256,\"File name not found;missing.ini\""});
  EXPECT_EQ(rig->NewLines(), Strings{});
  EXPECT_TRUE(rig->exitCodes.empty());
}

// Names that leave the working folder or are no configuration file, each tried for a save and a
// load: nothing is written or read, and nothing is recorded.
TEST_F(ProgramCommandsTest, AFileOutsideTheWorkingFolderIsRefused) {
  Configure("VF4");
  const std::filesystem::path folder = std::filesystem::current_path();
  const std::string outside = folder.filename().string() + "-outside.ini";
  std::filesystem::create_directory("sub");
  const Strings names = {"../" + outside, (folder / "inside.ini").string(),
                         "sub/x.ini",     "..\\x.ini",
                         "x.txt",         "x.ini.txt",
                         ".ini",          "",
                         "x.ini\x01",     "a..ini"};
  for (const std::string& name : names) {
    for (const char* command : {"CONF:SAVE", "CONF:LOAD"}) {
      EXPECT_EQ(Run(std::string(command) + " " + QuotedString(name)), "-");
      EXPECT_EQ(rig->Errors(),
                Strings{"-224,\"Illegal parameter value;parameter 1: a plain file name of the "
                        "working folder ending in .ini\""})
          << command << " " << name;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / outside));
  EXPECT_FALSE(std::filesystem::exists("inside.ini"));
  EXPECT_TRUE(std::filesystem::is_empty("sub"));
  EXPECT_EQ(rig->NewLines(), Strings{});
}

// ---- A client's load checks the whole file; a client's files are regular files ----

// The working configuration of mode with key of section set to value.
std::string ConfigurationWith(const char* mode, const char* section, const char* key,
                              const char* value) {
  return *IniFile(test::WorkingConfiguration(mode)).WithValue(section, key, value);
}

struct RefusedLoadCase {
  const char* name;
  std::string file;     // bad.ini
  std::string message;  // the check's, written to the protocol
};

void PrintTo(const RefusedLoadCase& c, std::ostream* out) { *out << c.name; }

const std::vector<RefusedLoadCase>& RefusedLoadCases() {
  static const std::vector<RefusedLoadCase> cases = {
      {"ValueOfTheFirstSection", ConfigurationWith("VF4", "SimASetting", "NonLin_percent", "9.0"),
       "INI: АВАРИЯ! Коэффициент нелинейных искажений ТЧ (NonLin_percent) в INI-файле вне "
       "разрешённого диапазона"},
      // Channel A's sections would have been sent before it.
      {"ValueOfTheLastSectionOfTheMode", ConfigurationWith("VF4", "RestBSetting", "Line_km", "17"),
       "INI: АВАРИЯ! Длина абонентской линии (Line_km) в INI-файле вне разрешённого диапазона"},
      {"NumberOfTheSwitchedLine", ConfigurationWith("PSTN", "PhStBSetting", "PhoneNumber", "12x"),
       "INI: АВАРИЯ! Телефонный номер (PhoneNumber) в INI-файле содержит запрещённые символы"},
      {"CharacteristicFileMissing",
       *IniFile(ConfigurationWith("VF2", "SimBSetting", "FormFiltr_N", "-1"))
            .WithValue("SimBSetting", "FormFiltrAmp_Name", "none.cma"),
       "INI: АВАРИЯ! Файл характеристики АЧХ (FormFiltrAmp_Name) в INI-файле не найден"},
      {"NoMainWindow", ConfigurationWith("VF4", "WindowsParam", "MainHeight", "0"),
       "Неверное содержимое файла конфигурации!"},
      {"NotAConfiguration", "\x01\x02 no sections", "Неверное содержимое файла конфигурации!"},
  };
  return cases;
}

class RefusedLoadTest : public ProgramCommandsTest,
                        public ::testing::WithParamInterface<RefusedLoadCase> {};

// The check's message in the protocol after the client's line, and nothing else: no module
// command, no setting, the program running.
TEST_P(RefusedLoadTest, IsRefusedWholeAndTheProgramGoesOn) {
  Configure("VF4");
  test::WriteFileBytes("bad.ini", GetParam().file);
  EXPECT_EQ(Run("CONF:LOAD 'bad.ini';:MODE VF2"), "-");
  const Strings errors = rig->Errors();
  EXPECT_EQ(errors, Strings{"-200,\"Execution error;bad.ini: " + GetParam().message + "\""});
  EXPECT_EQ(rig->NewLines(),
            (Strings{"Удалённое управление: клиент 127.0.0.1:50000 читает все параметры из файла "
                     "bad.ini",
                     GetParam().message}));
  EXPECT_TRUE(rig->ModulesTookNothing());
  EXPECT_TRUE(rig->exitCodes.empty());
  EXPECT_FALSE(rig->window->Closing());
  EXPECT_EQ(Run("MODE?;:CHAN1:IMP:ATT?;:CHAN2:LINE?"), "VF4;6;2");
  EXPECT_FALSE(rig->window->Actions.SettingsChanged());
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedLoadTest, ::testing::ValuesIn(RefusedLoadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the sections of the file's mode are read, as by the operator's load.
TEST_F(ProgramCommandsTest, ALoadChecksTheSectionsOfItsModeOnly) {
  Configure("PSTN");
  test::WriteFileBytes("vf4.ini", ConfigurationWith("VF4", "PhStBSetting", "PhoneNumber", "12x"));
  EXPECT_EQ(Run("CONF:LOAD 'vf4.ini';:MODE?"), "VF4");
  EXPECT_EQ(rig->Errors(), Strings{});
}

TEST_F(ProgramCommandsTest, ErrorTextsNameTheFileNeverTheWorkingFolder) {
  Configure("VF4");
  test::WriteFileBytes("kept.ini", "[WindowsParam]\r\nMainHeight= 1\r\n");
  std::filesystem::permissions("kept.ini", std::filesystem::perms::owner_read);
  EXPECT_EQ(Run("CONF:SAVE 'kept.ini'"), "-");
  EXPECT_EQ(rig->Errors(), Strings{"-200,\"Execution error;АВАРИЯ! Ошибка записи в секцию "
                                   "[WindowsParam] файла конфигурации kept.ini\""});
  const std::string folder = std::filesystem::current_path().string();
  bool protocolNamesTheFolder = false;
  for (const std::string& line : rig->NewLines())
    protocolNamesTheFolder = protocolNamesTheFolder || line.find(folder) != std::string::npos;
  EXPECT_TRUE(protocolNamesTheFolder) << "the protocol names the file as the file dialog would";
}

struct ClientFileCase {
  const char* name;
  std::function<void()> arrange;
  const char* line;
  const char* error;
};

void PrintTo(const ClientFileCase& c, std::ostream* out) { *out << c.name; }

// A file elsewhere that a link leads to, with content.
void LinkTo(const std::string& name, const std::string& target, const std::string& content) {
  std::filesystem::create_directory("elsewhere");
  if (!content.empty()) test::WriteFileBytes("elsewhere/" + target, content);
  std::filesystem::create_symlink("elsewhere/" + target, name);
}

const std::vector<ClientFileCase>& ClientFileCases() {
  static const std::vector<ClientFileCase> cases = {
      {"LoadThroughALink", [] { LinkTo("link.ini", "x.ini", test::WorkingConfiguration("VF2")); },
       "CONF:LOAD 'link.ini'", "-224,\"Illegal parameter value;link.ini: a symbolic link\""},
      {"LoadOfAFolder", [] { std::filesystem::create_directory("folder.ini"); },
       "CONF:LOAD 'folder.ini'", "-224,\"Illegal parameter value;folder.ini: not a regular file\""},
      {"SaveThroughALink", [] { LinkTo("link.ini", "x.ini", "old"); }, "CONF:SAVE 'link.ini'",
       "-224,\"Illegal parameter value;link.ini: a symbolic link\""},
      {"SaveThroughALinkToNothingYet", [] { LinkTo("link.ini", "new.ini", ""); },
       "CONF:SAVE 'link.ini'", "-224,\"Illegal parameter value;link.ini: a symbolic link\""},
      {"CharacteristicFileThroughALink",
       [] {
         test::WriteCharacteristicFiles();
         std::filesystem::create_symlink(test::kAmplitudeFile, "link.cma");
       },
       "CHAN1:IMP:SECT:FIL 'link.cma','flat.cmd'",
       "-224,\"Illegal parameter value;link.cma: a symbolic link\""},
      {"CharacteristicFileMissing", [] { test::WriteCharacteristicFiles(); },
       "CHAN1:IMP:SECT:FIL 'flat.cma','none.cmd'", "-256,\"File name not found;none.cmd\""},
  };
  return cases;
}

class ClientFileTest : public ProgramCommandsTest,
                       public ::testing::WithParamInterface<ClientFileCase> {};

// Nothing is read or written through the name, nor recorded, nor collected.
TEST_P(ClientFileTest, IsARegularFileOfTheWorkingFolder) {
  Configure("VF4");
  GetParam().arrange();
  const auto elsewhere = [] {
    Strings files;
    if (!std::filesystem::exists("elsewhere")) return files;
    for (const auto& entry : std::filesystem::directory_iterator("elsewhere"))
      files.push_back(entry.path().filename().string() + "=" + test::ReadFileBytes(entry.path()));
    return files;
  };
  const Strings before = elsewhere();
  EXPECT_EQ(Run(std::string(GetParam().line) + ";:CHAN1:IMP:APPL"), "-");
  EXPECT_EQ(rig->Errors(), Strings{GetParam().error});
  EXPECT_EQ(elsewhere(), before);
  EXPECT_EQ(rig->NewLines(), Strings{});
  EXPECT_TRUE(rig->ModulesTookNothing());
  EXPECT_EQ(Run("MODE?;:CHAN1:IMP:PEND?"), "VF4;");
}

INSTANTIATE_TEST_SUITE_P(Names, ClientFileTest, ::testing::ValuesIn(ClientFileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Queries ----

// Every query of the table, with the first values its parameters take: an answer, and nothing
// else happens (no window, no module command, no protocol line, no change), so that a query can
// run while the operator has a window open.
TEST_F(ProgramCommandsTest, EveryQueryOnlyReads) {
  Configure("PSTN");
  test::WriteCharacteristicFiles();
  EXPECT_EQ(Run("CHAN1:IMP:ATT 20;:CHAN2:STAT:FEED -48"), "-");
  size_t queries = 0;
  for (const CommandRow& row : ProgramCommandRows(*rig->window)) {
    if (!row.header.ends_with('?')) continue;
    std::string line = ShortHeader(row.header, {2});
    for (size_t i = 0; i < row.parameters.size(); ++i)
      line += (i == 0 ? " " : ",") + FormatC("%g", row.parameters[i].minimum);
    EXPECT_NE(Run(line), "-") << line;
    EXPECT_EQ(rig->Errors(), Strings{}) << line;
    ++queries;
  }
  EXPECT_GT(queries, 60u);
  EXPECT_TRUE(rig->ModulesTookNothing());
  EXPECT_EQ(rig->NewLines(), Strings{});
  EXPECT_EQ(rig->operatorServices.ShownDialogs(), Strings{});
  EXPECT_TRUE(rig->operatorServices.FileDialogs().empty());
  EXPECT_EQ(rig->operatorServices.Beeps(), 0);
  EXPECT_FALSE(rig->window->Actions.SettingsChanged());
  EXPECT_EQ(Run("CHAN1:IMP:PEND?;:CHAN2:STAT:PEND?"), ":CHAN1:IMP:ATT 20;:CHAN2:STAT:FEED -48");
}

}  // namespace
}  // namespace mirel::remote
