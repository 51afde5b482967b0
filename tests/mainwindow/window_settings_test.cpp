// The windows' geometry and the operating mode in the configuration file.
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "mainwindow/tform1.h"
#include "platform/ini_file.h"
#include "support/rig.h"
#include "support/temp_dir.h"

namespace mirel {
namespace {

class WindowSettingsTest : public ::testing::Test {
 protected:
  // A fresh main window's state, as the next start of the program would have it.
  std::unique_ptr<TForm1> NewWindow() { return rig.NewWindow(); }

  std::vector<std::string> Lines() const { return rig.Lines(); }

  test::Rig rig{{.folder = test::RigFolder::kFresh}};
};

TEST_F(WindowSettingsTest, NegativePositionsComeBackUnchanged) {
  auto window = NewWindow();
  window->Form.WindowPlacement().Set({.left = -4, .top = -8, .width = 800, .height = 420});
  window->ProtocolPlacement.Set({.left = -1, .top = 500, .width = 640, .height = 200});
  IniFileEdit file("saved.ini");
  ASSERT_TRUE(window->StoreWindowSettings(file));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(test::ReadFileBytes("saved.ini"),
            "[WindowsParam]\r\nMainHeight= 420\r\nMainLeft= 4294967292\r\n"
            "MainTop= 4294967288\r\nMainWidth= 800\r\nProtHeight= 200\r\n"
            "ProtLeft= 4294967295\r\nProtTop= 500\r\nProtWidth= 640\r\n");

  auto restored = NewWindow();
  restored->LoadMainWindowSettings(ReadConfiguration("saved.ini"));
  restored->LoadProtocolWindowSettings(ReadIniFile("saved.ini"));
  EXPECT_EQ(restored->Form.WindowPlacement().Bounds(),
            (WindowBounds{.left = -4, .top = -8, .width = 800, .height = 420}));
  EXPECT_EQ(restored->ProtocolPlacement.Bounds(),
            (WindowBounds{.left = -1, .top = 500, .width = 640, .height = 200}));
  EXPECT_EQ(Lines(), std::vector<std::string>{});
  EXPECT_TRUE(rig.exitCodes.empty());
}

TEST_F(WindowSettingsTest, MissingKeysTakeTheirDefaults) {
  test::WriteFileBytes("some.ini", "[WindowsParam]\r\nMainHeight=300\r\n");
  auto window = NewWindow();
  window->LoadMainWindowSettings(ReadConfiguration("some.ini"));
  window->LoadProtocolWindowSettings(ReadIniFile("some.ini"));
  EXPECT_EQ(window->Form.WindowPlacement().Bounds(),
            (WindowBounds{.left = 0, .top = 19, .width = 800, .height = 300}));
  EXPECT_EQ(window->ProtocolPlacement.Bounds(),
            (WindowBounds{.left = 0, .top = 408, .width = 800, .height = 167}));
}

// A height of 0 (also a missing file or key) makes the file invalid: the error line, the window
// is closed, and the mode is not read.
TEST_F(WindowSettingsTest, HeightZeroClosesTheWindowWithoutReadingTheMode) {
  for (const char* content :
       {"", "[WindowsParam]\r\nMainHeight= 0\r\n[WorkMode]\r\nMode=VF4\r\n"}) {
    SCOPED_TRACE(content);
    test::WriteFileBytes("bad.ini", content);
    rig.exitCodes.clear();
    auto window = NewWindow();
    const size_t before = rig.protocol.Lines().size();
    window->LoadMainWindowSettings(ReadConfiguration("bad.ini"));
    ASSERT_GE(Lines().size(), before + 1);
    EXPECT_EQ(Lines()[before], "Неверное содержимое файла конфигурации!");
    EXPECT_TRUE(window->Closing());
    EXPECT_EQ(rig.exitCodes.size(), 1u);
    EXPECT_EQ(window->OperatingMode, OperatingMode::PSTN);
    EXPECT_TRUE(window->Form.ModeMenuItem(OperatingMode::PSTN).Checked());
  }
}

TEST_F(WindowSettingsTest, AFailedWriteReportsFailure) {
  auto window = NewWindow();
  window->Form.WindowPlacement().Set({.left = 0, .top = 0, .width = 800, .height = 420});
  IniFileEdit file("no-such-folder/mirel.ini");
  ASSERT_TRUE(window->StoreWindowSettings(file));
  EXPECT_FALSE(file.Commit());
}

struct ModeCase {
  const char* name;
  std::string file;  // the configuration after its window section
  OperatingMode mode;
};
void PrintTo(const ModeCase& row, std::ostream* out) { *out << row.name; }

class ModeSettingTest : public WindowSettingsTest,
                        public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeSettingTest, SelectsTheModeItsMenuItemAndItsPanel) {
  test::WriteFileBytes("mode.ini", "[WindowsParam]\r\nMainHeight=420\r\n" + GetParam().file);
  auto window = NewWindow();
  window->LoadMainWindowSettings(ReadConfiguration("mode.ini"));
  const OperatingMode mode = GetParam().mode;
  EXPECT_EQ(window->OperatingMode, mode);
  EXPECT_TRUE(window->Form.ModeMenuItem(mode).Checked());
  EXPECT_EQ(&window->Form.CurrentPanel(), &window->Form.ModePanel(mode));
  for (int other = 0; other < kOperatingModeCount; ++other) {
    EXPECT_EQ(window->Form.ModePanel(static_cast<OperatingMode>(other)).Visible(),
              static_cast<OperatingMode>(other) == mode)
        << other;
  }
  EXPECT_TRUE(rig.exitCodes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ModeSettingTest,
    ::testing::Values(ModeCase{"PSTN", "[WorkMode]\r\nMode=PSTN\r\n", OperatingMode::PSTN},
                      ModeCase{"VF2", "[WorkMode]\r\nMode=VF2\r\n", OperatingMode::VF2},
                      ModeCase{"VF24", "[WorkMode]\r\nMode=VF24\r\n", OperatingMode::VF24},
                      ModeCase{"VF4", "[WorkMode]\r\nMode=VF4\r\n", OperatingMode::VF4},
                      ModeCase{"LL4", "[WorkMode]\r\nMode=LL4\r\n", OperatingMode::LL4},
                      ModeCase{"LowerCase", "[WorkMode]\r\nMode=pstn\r\n", OperatingMode::LL4},
                      ModeCase{"WithBlank", "[WorkMode]\r\nMode=VF 4\r\n", OperatingMode::LL4},
                      ModeCase{"EmptyText", "[WorkMode]\r\nMode=\r\n", OperatingMode::LL4},
                      ModeCase{"MissingKey", "[WorkMode]\r\n", OperatingMode::PSTN},
                      ModeCase{"MissingSection", "", OperatingMode::PSTN}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Bounds from the configuration fitted onto the screens that are there.

struct FitCase {
  const char* name;
  WindowBounds configured;
  WindowBounds fitted;
};
void PrintTo(const FitCase& row, std::ostream* out) { *out << row.name; }

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();
// A primary screen of 1280 × 1024 with a 24-pixel panel on top, and a second one to its right.
const std::vector<WindowBounds> kScreens = {{0, 24, 1280, 1000}, {1280, 0, 1920, 1080}};

const FitCase kFits[] = {
    {"OnTheScreen", {10, 20, 800, 420}, {10, 20, 800, 420}},
    {"PartlyOffStays", {-5, -7, 640, 200}, {-5, -7, 640, 200}},
    {"WiderThanTheScreen", {100, 50, 1500, 420}, {0, 50, 1280, 420}},
    // It overlaps the second screen most.
    {"WiderThanBoth", {100, 50, kMax, 420}, {1280, 50, 1920, 420}},
    {"HigherThanTheScreen", {100, 50, 800, 5000}, {100, 24, 800, 1000}},
    {"LargestPossible", {kMax, kMax, kMax, kMax}, {0, 24, 1280, 1000}},
    {"SmallestPossible", {kMin, kMin, kMin, kMin}, {0, 24, 1, 1}},
    {"OffToTheRightOfBoth", {5000, 100, 800, 420}, {480, 100, 800, 420}},
    {"AboveEveryScreen", {300, -900, 800, 420}, {300, 24, 800, 420}},
    {"OnTheSecondScreen", {1500, 100, 800, 420}, {1500, 100, 800, 420}},
    {"MostlyOnTheSecondAndTooHighForIt", {1200, 0, 800, 2000}, {1200, 0, 800, 1080}},
};

class FitOntoScreensTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitOntoScreensTest, ReducesToTheScreenAndMovesOntoIt) {
  EXPECT_EQ(FitOntoScreens(GetParam().configured, kScreens), GetParam().fitted);
}

INSTANTIATE_TEST_SUITE_P(Rows, FitOntoScreensTest, ::testing::ValuesIn(kFits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FitOntoScreensWithoutScreensTest, KeepsTheBounds) {
  EXPECT_EQ(FitOntoScreens({kMax, 0, kMax, 10}, {}), (WindowBounds{kMax, 0, kMax, 10}));
}

}  // namespace
}  // namespace mirel
