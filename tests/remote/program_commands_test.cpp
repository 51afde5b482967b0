// The program's own remote commands against the main window's core with two emulated modules:
// the identification, each channel's module block and the protocol's last lines.
#include "remote/program_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "program_version.h"
#include "remote/scpi_session.h"
#include "support/rig.h"

namespace mirel::remote {
namespace {

class ProgramCommandsTest : public ::testing::Test {
 protected:
  // The identification takes a second; the suite shares one window.
  static void SetUpTestSuite() { rig = std::make_unique<test::Rig>(test::WatcherOptions()); }
  static void TearDownTestSuite() { rig.reset(); }
  void SetUp() override { ASSERT_TRUE(rig->Identified()); }

  std::string Run(const std::string& line) { return session.Run(line).value_or("-"); }

  static std::unique_ptr<test::Rig> rig;
  const CommandTable table{ProgramCommandRows(*rig->window)};
  ScpiSession session{table, "127.0.0.1:50000"};
};

std::unique_ptr<test::Rig> ProgramCommandsTest::rig;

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
  const std::string stamp = protocol.Lines().back().substr(0, 21);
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
