// The emulator's console: each command's reply and what it does to the modules.
#include "operator_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/module_wire.h"
#include "support/rig.h"

namespace mirel::emu {
namespace {

using test::InFrame;
using test::OutputItem;
using test::ReadAll;
using test::SplitOutput;

// A station event frame as the module sends it: the words 1 and the event.
OutputItem Event(int16_t event) {
  // The cast keeps the two's complement bits and the low byte goes first: -1 becomes 0xFFFF and
  // gives 1, 0, 0xFF, 0xFF, while 10 gives 1, 0, 0x0A, 0.
  const auto word = static_cast<uint16_t>(event);
  return InFrame({1, 0, static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)});
}

// One row of the command table. An empty sentByA or sentByB is a check in itself: that module must
// send nothing.
struct ConsoleCase {
  const char* name;
  std::string line;
  std::string reply;                // the whole reply, or its start when prefixOnly
  std::vector<OutputItem> sentByA;  // what module A sent because of the command
  std::vector<OutputItem> sentByB;
  // Prepares the modules before the command; left empty, the test skips it.
  std::function<void(PeltaModule& a, PeltaModule& b)> before = {};
  bool prefixOnly = false;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead of
// its raw bytes.
void PrintTo(const ConsoleCase& row, std::ostream* out) { *out << row.name; }

// Must stay above kCases, whose rows read it during static initialization; within one source file
// that runs from top to bottom.
const std::string kUnknownHint = "; type help for the list\n";

// The dial rows fix the digit codes: 1 is sent as 1, but 0 as 10, * as 11, # as 12, A as 13 and D
// as 0. So "10*#" gives 1, 10, 11, 12. The reply repeats the digits in the letter case typed. In
// "12x" the wrong digit stops the whole command, so the valid 1 and 2 are not sent either.
const ConsoleCase kCases[] = {
    {"Lift", "a lift", "A: handset lifted\n", {Event(-1)}, {}},
    {"HangUpOnB", "b hangup", "B: handset put down\n", {}, {Event(-2)}},
    {"Timeout", "a timeout", "A: dialling timed out\n", {Event(-3)}, {}},
    {"DialDigits",
     "b dial 10*#",
     "B: dialled 10*#\n",
     {},
     {Event(1), Event(10), Event(11), Event(12)}},
    {"DialLettersAnyCase", "A DIAL aD", "A: dialled aD\n", {Event(13), Event(0)}, {}},
    {"SpacesAround", "   b    lift  ", "B: handset lifted\n", {}, {Event(-1)}},
    {"DialRefusesAWrongDigitAndSendsNothing",
     "a dial 12x",
     "A: cannot dial 'x': digits are 0-9, *, #, A-D\n",
     {},
     {}},
    {"NoEventWhileTheCableIsPulled",
     "a lift",
     "A: nothing sent: the line is cut\n",
     {},
     {},
     [](PeltaModule& a, PeltaModule&) { a.UnplugCable(); }},
    {"NoEventDuringAPowerFailure",
     "b dial 5",
     "B: nothing sent: the line is cut\n",
     {},
     {},
     [](PeltaModule&, PeltaModule& b) { b.FailPower(); }},
    {"EmptyLine", "  ", "", {}, {}},
    {"UnknownVerb", "a fly", "unknown command \"a fly\"" + kUnknownHint, {}, {}},
    {"UnknownModule", "c lift", "unknown command \"c lift\"" + kUnknownHint, {}, {}},
    {"ExtraWord", "a lift now", "unknown command \"a lift now\"" + kUnknownHint, {}, {}},
    {"DialWithoutDigits", "a dial", "unknown command \"a dial\"" + kUnknownHint, {}, {}},
    {"PowerWithoutState", "power", "unknown command \"power\"" + kUnknownHint, {}, {}},
    {"Help", "help", OperatorConsole::HelpText(), {}, {}},
    {"EmptyLog", "b log", "B: nothing received\n", {}, {}},
    {"State", "a state", "{\"bitRate\":9600,", {}, {}, {}, true},
};

// The console works on the rig's own two modules, so a test can check a command's effect on the
// modules directly. The rig comes first because the other members refer to it.
class OperatorConsoleTest : public ::testing::Test {
 protected:
  test::Rig rig;
  ManualClock& clock = rig.manualClock;
  PeltaModule& moduleA = rig.module[0];
  PeltaModule& moduleB = rig.module[1];
  OperatorConsole console{moduleA, moduleB};
};

// Adds the table parameter to the shared fixture, so that the plain tests below can use the
// fixture without one.
class OperatorConsoleRowTest : public OperatorConsoleTest,
                               public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(OperatorConsoleRowTest, RepliesAndActs) {
  const ConsoleCase& row = GetParam();
  if (row.before) row.before(moduleA, moduleB);
  const OperatorConsole::Reply reply = console.Execute(row.line);
  if (row.prefixOnly) {
    EXPECT_EQ(reply.text.substr(0, row.reply.size()), row.reply);
  } else {
    EXPECT_EQ(reply.text, row.reply);
  }
  EXPECT_FALSE(reply.quit);
  // Both modules are read for each row, so a command that also acts on the wrong module fails.
  EXPECT_EQ(SplitOutput(ReadAll(moduleA)), row.sentByA);
  EXPECT_EQ(SplitOutput(ReadAll(moduleB)), row.sentByB);
}

// Row names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Rows, OperatorConsoleRowTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OperatorConsoleTest, CableAndPowerMoveTheModemLines) {
  struct Step {
    std::string line;
    ModemLines a;  // cts, dsr, dcd
    ModemLines b;
  };
  // The steps build on each other on one rig: A has to be plugged in again before the power steps.
  // Pulling a cable drops the lines of that module alone, while a power failure hits both modules
  // and raises DCD, which tells the two cases apart.
  const Step steps[] = {
      {"a pull", {false, false, false}, {true, true, false}},
      {"a plug", {true, true, false}, {true, true, false}},
      {"power off", {false, false, true}, {false, false, true}},
      {"power on", {true, true, false}, {true, true, false}},
  };
  for (const Step& step : steps) {
    console.Execute(step.line);
    const ModemLines a = moduleA.Lines();
    const ModemLines b = moduleB.Lines();
    EXPECT_EQ((std::vector<bool>{a.cts, a.dsr, a.dcd}),
              (std::vector<bool>{step.a.cts, step.a.dsr, step.a.dcd}))
        << step.line;
    EXPECT_EQ((std::vector<bool>{b.cts, b.dsr, b.dcd}),
              (std::vector<bool>{step.b.cts, step.b.dsr, step.b.dcd}))
        << step.line;
  }
}

TEST_F(OperatorConsoleTest, MuteStopsTheReadyByteAndUnmuteBringsItBack) {
  const std::vector<uint8_t> relays = test::CommandFrame({17, 120});
  EXPECT_EQ(console.Execute("b mute").text, "B: no ready byte after commands\n");
  test::Write(moduleB, relays);
  clock.Advance(2000);
  // Even after two seconds nothing comes, so the ready byte is left out and not just late.
  EXPECT_EQ(ReadAll(moduleB), std::vector<uint8_t>{});
  EXPECT_EQ(console.Execute("b unmute").text, "B: ready byte after commands\n");
  test::Write(moduleB, relays);
  clock.Advance(2000);
  // Exactly one ready byte, for the second command. The one withheld while muted is not made up
  // for after unmute.
  EXPECT_EQ(ReadAll(moduleB), std::vector<uint8_t>{0x06});
}

TEST_F(OperatorConsoleTest, LogShowsTheReceiptsInOrderWithTheirCommands) {
  // Gives both receipts the time 5 ms; no time passes between the two writes.
  clock.Advance(5);
  test::Write(moduleA, test::CommandFrame({11}));
  test::Write(moduleA, {0x1B, 'Z'});
  // Each line holds the time, the kind, the bytes in hexadecimal and the rate. Command 11 is a
  // 16-bit word sent low byte first, hence 0b 00, and Z is 5a.
  EXPECT_EQ(console.Execute("a log").text,
            "A: 5 ms frame shutdown (11): 0b 00 at 9600 bit/s\n"
            "A: 5 ms escape Z: 1b 5a at 9600 bit/s\n");
}

TEST_F(OperatorConsoleTest, LogShowsOnlyTheLatestReceiptsAndCutsLongOnes) {
  // Each 0x0D makes a receipt of its own. With the long frame that makes kLogLines + 4 receipts,
  // so 4 are left out, and the log has kLogLines lines plus the heading that tells so.
  const size_t total = OperatorConsole::kLogLines + 3;
  for (size_t i = 0; i < total; ++i) test::Write(moduleA, {0x0D});
  std::vector<uint8_t> longPayload(40, 0x41);
  test::Write(moduleA, test::HostFrame(longPayload));
  const std::string log = console.Execute("a log").text;
  EXPECT_EQ(log.rfind("A: 4 earlier receipts not shown\n", 0), 0u) << log;
  // The count is that of the payload, 40 bytes, though not all of them are printed.
  EXPECT_NE(log.find(" ... (40 bytes) at 9600 bit/s\n"), std::string::npos) << log;
  EXPECT_EQ(static_cast<size_t>(std::count(log.begin(), log.end(), '\n')),
            OperatorConsole::kLogLines + 1);
}

TEST_F(OperatorConsoleTest, QuitEndsTheConsole) {
  // Execute returns normally; stopping is left to the caller, who must look at the quit flag.
  const OperatorConsole::Reply reply = console.Execute("quit");
  EXPECT_TRUE(reply.quit);
  EXPECT_EQ(reply.text, "stopping\n");
}

}  // namespace
}  // namespace mirel::emu
