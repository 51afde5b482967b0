// The section [RemoteControl] of the working configuration, and the command line's address over
// it.
#include "remote/remote_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace mirel::remote {
namespace {

struct SectionCase {
  const char* name;
  std::string file;
  bool enabled;
  ListenAddress listen;
  uint32_t busyTimeoutMs;
  size_t problems;
};
void PrintTo(const SectionCase& row, std::ostream* out) { *out << row.name; }

class RemoteSectionTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(RemoteSectionTest, ReadsTheKeys) {
  test::TempDir folder;
  test::WriteFileBytes("mirel.ini", GetParam().file);
  const RemoteSettings settings = LoadRemoteSettings("mirel.ini");
  EXPECT_EQ(settings.enabled, GetParam().enabled);
  EXPECT_EQ(settings.listen.address, GetParam().listen.address);
  EXPECT_EQ(settings.listen.port, GetParam().listen.port);
  EXPECT_EQ(settings.busyTimeoutMs, GetParam().busyTimeoutMs);
  EXPECT_EQ(settings.problems.size(), GetParam().problems)
      << (settings.problems.empty() ? "" : settings.problems.front());
}

const ListenAddress kDefault{"127.0.0.1", 5025};

INSTANTIATE_TEST_SUITE_P(
    Rows, RemoteSectionTest,
    ::testing::Values(
        SectionCase{"NoFile", "", false, kDefault, 0, 0},
        SectionCase{"NoSection", "[WorkMode]\r\nMode=PSTN\r\n", false, kDefault, 0, 0},
        SectionCase{"EnabledWithDefaults", "[RemoteControl]\r\nEnabled=1\r\n", true, kDefault, 0,
                    0},
        SectionCase{"Off",
                    "[RemoteControl]\r\nEnabled=0\r\nPort=5125\r\n",
                    false,
                    {"127.0.0.1", 5125},
                    0,
                    0},
        SectionCase{"EveryKey",
                    "[remotecontrol]\r\nenabled = 1\r\nAddress=0.0.0.0\r\nPort=5126\r\n"
                    "BusyTimeout=2500\r\n",
                    true,
                    {"0.0.0.0", 5126},
                    2500,
                    0},
        SectionCase{"Ipv6", "[RemoteControl]\nEnabled=1\nAddress=::1\n", true, {"::1", 5025}, 0, 0},
        SectionCase{"EnabledNotABoolean", "[RemoteControl]\r\nEnabled=yes\r\n", false, kDefault, 0,
                    1},
        SectionCase{"HostNameKeepsItOff", "[RemoteControl]\r\nEnabled=1\r\nAddress=lab-pc\r\n",
                    false, kDefault, 0, 1},
        SectionCase{"WrongPortKeepsItOff", "[RemoteControl]\r\nEnabled=1\r\nPort=5025x\r\n", false,
                    kDefault, 0, 1},
        SectionCase{"PortTooHighKeepsItOff", "[RemoteControl]\r\nEnabled=1\r\nPort=65536\r\n",
                    false, kDefault, 0, 1},
        SectionCase{"WrongTimeoutIsIgnored", "[RemoteControl]\r\nEnabled=1\r\nBusyTimeout=-5\r\n",
                    true, kDefault, 0, 1},
        SectionCase{"TimeoutBeyondAnHour",
                    "[RemoteControl]\r\nEnabled=1\r\nBusyTimeout=3600001\r\n", true, kDefault, 0,
                    1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RemoteCommandLineTest, TheOptionWinsOverTheSection) {
  RemoteSettings section;
  section.listen = {"0.0.0.0", 5126};
  section.busyTimeoutMs = 700;
  const RemoteSettings chosen = WithCommandLine(section, ListenAddress{"127.0.0.1", 5127});
  EXPECT_TRUE(chosen.enabled);
  EXPECT_EQ(chosen.listen, (ListenAddress{"127.0.0.1", 5127}));
  EXPECT_EQ(chosen.busyTimeoutMs, 700u);  // the option does not say

  section.enabled = true;
  EXPECT_EQ(WithCommandLine(section, std::nullopt).listen, section.listen);
}

struct HeadlessCase {
  const char* name;
  std::string file;
  std::optional<ListenAddress> option;
  bool enabled;
  ListenAddress listen;
};
void PrintTo(const HeadlessCase& row, std::ostream* out) { *out << row.name; }

class HeadlessRemoteTest : public ::testing::TestWithParam<HeadlessCase> {};

// The server is a headless program's only way in: on whatever Enabled says, but never on another
// address than the one meant.
TEST_P(HeadlessRemoteTest, ServesUnlessTheAddressWasRefused) {
  test::TempDir folder;
  test::WriteFileBytes("mirel.ini", GetParam().file);
  const RemoteSettings settings =
      ForHeadless(WithCommandLine(LoadRemoteSettings("mirel.ini"), GetParam().option));
  EXPECT_EQ(settings.enabled, GetParam().enabled);
  if (settings.enabled) {
    EXPECT_EQ(settings.listen, GetParam().listen);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HeadlessRemoteTest,
    ::testing::Values(
        HeadlessCase{"NoSection", "", std::nullopt, true, kDefault},
        HeadlessCase{"SwitchedOff", "[RemoteControl]\r\nEnabled=0\r\nPort=5125\r\n", std::nullopt,
                     true, ListenAddress{"127.0.0.1", 5125}},
        HeadlessCase{"EnabledNotABoolean", "[RemoteControl]\r\nEnabled=yes\r\n", std::nullopt, true,
                     kDefault},
        HeadlessCase{
            "WrongAddress", "[RemoteControl]\r\nAddress=lab-pc\r\n", std::nullopt, false, {}},
        HeadlessCase{
            "WrongPort", "[RemoteControl]\r\nEnabled=1\r\nPort=x\r\n", std::nullopt, false, {}},
        HeadlessCase{"TheOptionReplacesAWrongPort", "[RemoteControl]\r\nPort=x\r\n",
                     ListenAddress{"::1", 5126}, true, ListenAddress{"::1", 5126}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirel::remote
