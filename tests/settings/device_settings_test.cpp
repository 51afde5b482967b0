// Which device serves each port name, from the optional section of the working configuration.
#include "settings/device_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "platform/serial_ports.h"
#include "support/name_kinds.h"
#include "support/temp_dir.h"

namespace mirel {
namespace {

using Devices = std::map<std::string, std::string>;

struct DeviceCase {
  const char* name;
  std::optional<std::string> file;  // nothing: no file at all
  Devices devices;
  std::optional<std::string> identificationText;
  size_t problems = 0;
};
void PrintTo(const DeviceCase& row, std::ostream* out) { *out << row.name; }

const std::string kOtherText = "Pelta-2 channel module fw 2.04.";  // 31 characters

const DeviceCase kCases[] = {
    {"NoFile", std::nullopt, {}, std::nullopt},
    {"NoSection", "[COMPortParameters]\r\nPortA=1\r\nCOM1=/dev/ttyUSB0\r\n", {}, std::nullopt},
    {"DevicesAndText",
     "[COMPortDevices]\r\nCOM1=/dev/ttyUSB0\r\ncom2 = rfc2217://lab-server:4001\r\n"
     "COM12=/dev/serial/by-id/usb-FTDI_FT232R-if00-port0\r\nIdentText=" +
         kOtherText + "\r\n",
     {{"COM1", "/dev/ttyUSB0"},
      {"COM2", "rfc2217://lab-server:4001"},
      {"COM12", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"}},
     kOtherText},
    {"EmptyValuesAndOtherKeysAreLeftOut",
     "[COMPortDevices]\r\nCOM1=\r\nCOM0=/dev/ttyS9\r\nCOM256=/dev/ttyS8\r\nPort3=/dev/ttyS7\r\n"
     "IdentText=\r\n",
     {},
     std::nullopt,
     1},
    {"QuotedTextKeepsItsBlanks",
     "[COMPortDevices]\r\nIdentText=\"  Pelta module, firmware 1.31  \"\r\n",
     {},
     "  Pelta module, firmware 1.31  "},
    {"ShortTextIgnored", "[COMPortDevices]\r\nIdentText=Pelta\r\n", {}, std::nullopt, 1},
    {"LongTextIgnored",
     "[COMPortDevices]\r\nIdentText=" + kOtherText + "X\r\n",
     {},
     std::nullopt,
     1},
    // 31 bytes once read: two Cyrillic letters (two bytes each in UTF-8) and 27 ASCII ones.
    {"NonAsciiTextIgnored",
     "[COMPortDevices]\r\nIdentText=\xCF\xE5lta module, firmware 1.31 x\r\n",
     {},
     std::nullopt,
     1},
};

class DeviceSettingsTest : public ::testing::TestWithParam<DeviceCase> {
 protected:
  test::TempDir folder;
};

TEST_P(DeviceSettingsTest, ReadsTheSection) {
  const DeviceCase& row = GetParam();
  if (row.file) test::WriteFileBytes("mirel.ini", *row.file);
  const DeviceSettings settings = LoadDeviceSettings("mirel.ini");
  EXPECT_EQ(settings.devices, row.devices);
  EXPECT_EQ(settings.identificationText, row.identificationText);
  EXPECT_EQ(settings.problems.size(), row.problems);
  for (const std::string& problem : settings.problems)
    EXPECT_NE(problem.find(kIdentificationTextKey), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(Rows, DeviceSettingsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class DeviceSettingsKindTest : public ::testing::TestWithParam<test::NameKindCase> {
 protected:
  test::TempDir folder;
};

// The section is read only from a plain file; anything else at the name reads as no devices and
// never stalls the start-up (a FIFO) nor throws (a folder).
TEST_P(DeviceSettingsKindTest, OnlyAPlainFileIsRead) {
  test::MakeAtName("mirel.ini", GetParam().kind, "[COMPortDevices]\r\nCOM1=/dev/ttyUSB0\r\n");
  const DeviceSettings settings = LoadDeviceSettings("mirel.ini");
  const Devices expected = GetParam().regular ? Devices{{"COM1", "/dev/ttyUSB0"}} : Devices{};
  EXPECT_EQ(settings.devices, expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeviceSettingsKindTest, ::testing::ValuesIn(test::kNameKinds),
                         test::NameKindTestName);

TEST(DeviceSettingsPortsTest, ThePortFactoryResolvesTheConfiguredDevices) {
  test::TempDir folder;
  test::WriteFileBytes("mirel.ini", "[COMPortDevices]\r\nCOM2=rfc2217://127.0.0.1:7002\r\n");
  const DevicePortFactory ports(LoadDeviceSettings("mirel.ini").devices);
  EXPECT_EQ(ports.Resolve("COM2"), "rfc2217://127.0.0.1:7002");
  EXPECT_EQ(ports.Resolve("COM1"), "/dev/ttyS0");
}

}  // namespace
}  // namespace mirel
