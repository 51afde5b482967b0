// The program's own remote commands against the main window's core with two emulated modules:
// the identification, each channel's module block, relay code and exchange state, the protocol's
// last lines, the operating mode and the whole configuration's load and save.
#include "remote/program_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "program_version.h"
#include "remote/remote_server.h"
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

}  // namespace
}  // namespace mirel::remote
