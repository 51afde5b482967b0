// The operator services of a program without a desk: every handler that would show a window
// returns at once with nothing done, and a message box is one line on the error stream.
#include "headless/headless_operator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "mainwindow/control_points.h"
#include "mainwindow/tform1.h"
#include "support/rig.h"
#include "support/temp_dir.h"

namespace mirel {
namespace {

struct HandlerCase {
  const char* name;
  std::function<void(TForm1&)> click;
};
void PrintTo(const HandlerCase& row, std::ostream* out) { *out << row.name; }

class HeadlessHandlerTest : public testing::TestWithParam<HandlerCase> {};

// Each handler's window (a parameter dialog, the relay dialog, the warning, the about box, a file
// dialog) closes unshown: the handler returns, and nothing is sent, written or changed.
TEST_P(HeadlessHandlerTest, ReturnsWithNothingDone) {
  HeadlessOperatorServices headless;
  test::Rig rig{{.moduleA = true,
                 .moduleB = true,
                 .folder = test::RigFolder::kConfiguration,
                 .operatorServices = &headless,
                 .start = test::RigStart::kWindowIdentified}};
  TForm1& window = *rig.window;
  window.CreateDialogs();
  const size_t lines = rig.Lines().size();

  GetParam().click(window);

  EXPECT_EQ(rig.Lines().size(), lines) << rig.Lines().back();
  EXPECT_TRUE(rig.ReceivedCommands(0).empty());
  EXPECT_TRUE(rig.ReceivedCommands(1).empty());
  EXPECT_FALSE(window.Actions.SettingsChanged());
  EXPECT_FALSE(window.Closing());
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, HeadlessHandlerTest,
    testing::Values(
        HandlerCase{"Impairments", [](TForm1& w) { w.BlockClick(BlockKind::VoiceChannel, 0); }},
        HandlerCase{"Line", [](TForm1& w) { w.BlockClick(BlockKind::Line, 1); }},
        HandlerCase{"Station", [](TForm1& w) { w.BlockClick(BlockKind::Station, 0); }},
        HandlerCase{"Hybrid", [](TForm1& w) { w.BlockClick(BlockKind::Hybrid, 1); }},
        HandlerCase{"DirectRelayControl", [](TForm1& w) { w.ManClick(); }},
        HandlerCase{"WarningOfAPointNotInThisMode",
                    [](TForm1& w) { w.ControlPointClick(*FindControlPoint("T2AVF4")); }},
        HandlerCase{"AboutBox", [](TForm1& w) { w.About1Click(); }},
        HandlerCase{"LoadAllFromAFile", [](TForm1& w) { w.ReadClick(); }},
        HandlerCase{"SaveAllIntoAFile", [](TForm1& w) { w.N4Click(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The box of a port call that failed, from a watcher thread: one whole line, never a wait.
TEST(HeadlessOperatorTest, AMessageBoxIsOneLineOnTheErrorStream) {
  test::TempDir folder;
  std::FILE* errors = std::fopen("errors.txt", "w");
  ASSERT_NE(errors, nullptr);
  HeadlessOperatorServices headless(errors);
  std::thread watcher(
      [&headless] { headless.MessageBox("LastError - Put", "Input/output\r\nerror"); });
  watcher.join();
  EXPECT_EQ(test::ReadFileBytes("errors.txt"), "mirel: LastError - Put: Input/output  error\n");
  std::fclose(errors);
}

}  // namespace
}  // namespace mirel
