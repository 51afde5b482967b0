// Port names and the backend each port name resolves to.
#include "platform/serial_ports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "platform/errno_text.h"

namespace mirel {
namespace {

// Checks that port names are built from a plain decimal number, that a configured device wins over
// the system port whatever the letter case of the name, and that a backend without a usable device
// returns false from Open() and leaves an error text. The factory tests each build their own
// DevicePortFactory from a name-to-device map, so no state passes between them.
TEST(ComPortNameTest, PlainDecimalNumber) {
  EXPECT_EQ(ComPortName(1), "COM1");
  EXPECT_EQ(ComPortName(9), "COM9");
  EXPECT_EQ(ComPortName(10), "COM10");
}

struct ResolveCase {
  const char* name;
  std::string device;
};
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }

class ResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, ConfiguredDeviceOrTheSystemPort) {
  // The key com2 has to match both COM2 and cOm2, so the lookup ignores case in the key as well as
  // in the name asked for.
  const DevicePortFactory factory(
      {{"com2", "/dev/ttyUSB0"}, {"COM3", "rfc2217://lab-server:4001"}, {"Com1", ""}});
  EXPECT_EQ(factory.Resolve(GetParam().name), GetParam().device);
}

// A port without a configured entry maps to the system device numbered one lower: COM4 gives
// /dev/ttyS3 and COM12 gives /dev/ttyS11.
INSTANTIATE_TEST_SUITE_P(
    Names, ResolveTest,
    ::testing::Values(ResolveCase{"COM2", "/dev/ttyUSB0"}, ResolveCase{"cOm2", "/dev/ttyUSB0"},
                      ResolveCase{"COM3", "rfc2217://lab-server:4001"},
                      ResolveCase{"COM4", "/dev/ttyS3"}, ResolveCase{"COM12", "/dev/ttyS11"},
                      ResolveCase{"COM1", ""}, ResolveCase{"COM0", ""}, ResolveCase{"COM", ""},
                      ResolveCase{"COM1x", ""}, ResolveCase{"LPT1", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DevicePortFactoryTest, EveryBackendFailsToOpenWithAClearText) {
  DevicePortFactory factory(
      {{"COM3", "rfc2217://127.0.0.1:1"}, {"COM5", "/dev/mirel-no-such-device"}});

  auto remote = factory.Create("COM3");  // nothing listens on port 1
  EXPECT_FALSE(remote->Open());
  EXPECT_THAT(remote->LastErrorText(), ::testing::HasSubstr("127.0.0.1:1"));

  auto unnamed = factory.Create("COM0");
  EXPECT_FALSE(unnamed->Open());
  EXPECT_EQ(unnamed->LastErrorText(), "No serial device for the port COM0");

  // COM5 has an entry, but its path does not exist, so the text is the system's own for ENOENT.
  auto missing = factory.Create("COM5");
  EXPECT_FALSE(missing->Open());
  EXPECT_EQ(missing->LastErrorText(), ErrnoText(ENOENT));
}

}  // namespace
}  // namespace mirel
