// The mirel program itself, run against the pelta-emu program in a fresh working folder: it
// comes up with both modules, a termination signal shuts it down in order, and an invalid
// configuration ends it at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/cp1251.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/working_configuration.h"

namespace mirel {
namespace {

using Lines = std::vector<std::string>;
using test::ChildProcess;
using test::Eventually;

// The protocol file's lines without their time stamps. The separator of each run, the bytes
// CR CR LF, reads as a line holding one CR.
Lines ProtocolFileTexts() {
  const std::string text = Cp1251ToUtf8(test::ReadFileBytes("Protocol.txt"));
  Lines lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = text.substr(start, end - start);
    lines.push_back(line.size() > 21 ? line.substr(21) : line);
  }
  return lines;
}

bool ProtocolHolds(const std::string& text) {
  for (const std::string& line : ProtocolFileTexts())
    if (line == text) return true;
  return false;
}

class ProgramTest : public ::testing::TestWithParam<int> {
 protected:
  // Starts pelta-emu on free ports and writes a configuration that leads to them.
  void StartEmulator() {
    ASSERT_TRUE(
        emulator.Start({MIREL_PELTA_EMU, "--port-a", "0", "--port-b", "0"}, {.pipeInput = true}));
    std::string devices = "[COMPortDevices]\r\n";
    for (const char* module : {"A", "B"}) {
      const std::string prefix = std::string("pelta-emu: module ") + module + " on ";
      std::string line;
      ASSERT_TRUE(emulator.WaitForLine(prefix, line)) << emulator.Transcript();
      devices +=
          std::string(module[0] == 'A' ? "COM1=" : "COM2=") + line.substr(prefix.size()) + "\r\n";
    }
    test::WriteFileBytes("mirel.ini", test::WorkingConfiguration() + devices);
  }

  // The receipts of a module, from the emulator's console.
  Lines ReceivedBy(const std::string& module) {
    EXPECT_TRUE(emulator.WriteInput(module + " log\nhelp\n"));
    Lines received;
    std::string line;
    while (emulator.WaitForLine("", line) && line.rfind("commands", 0) != 0)
      received.push_back(line);
    return received;
  }

  test::TempDir folder;
  ChildProcess emulator;
  ChildProcess program;
};

TEST_P(ProgramTest, ComesUpWithBothModulesAndASignalShutsItDown) {
  StartEmulator();
  ASSERT_TRUE(program.Start({MIREL_PROGRAM}));
  ASSERT_TRUE(Eventually([] { return ProtocolHolds("COM2 / 19200: Канал B инициализирован"); }, 30))
      << program.Transcript();
  const Lines started = ProtocolFileTexts();
  EXPECT_EQ(Lines(started.begin(), started.begin() + 4),
            (Lines{"\r", "Запуск программы Mirel", "COM1 / 19200: Канал A инициализирован",
                   "COM2 / 19200: Канал B инициализирован"}));

  ASSERT_TRUE(program.Signal(GetParam()));
  EXPECT_EQ(program.Wait(30000), 0) << program.Transcript();
  const Lines ended = ProtocolFileTexts();
  ASSERT_GE(ended.size(), 3u);
  EXPECT_EQ(Lines(ended.end() - 3, ended.end()),
            (Lines{"COM1: Канал деинициализирован", "COM2: Канал деинициализирован",
                   "Завершение работы программы Mirel"}));
  for (const char* module : {"a", "b"}) {
    const Lines received = ReceivedBy(module);
    ASSERT_GE(received.size(), 2u) << emulator.Transcript();
    EXPECT_NE(received[received.size() - 2].find("frame shutdown (11)"), std::string::npos)
        << received[received.size() - 2];
    EXPECT_NE(received.back().find("escape Z"), std::string::npos) << received.back();
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                           return info.param == SIGTERM ? "SIGTERM" : "SIGINT";
                         });

TEST(ProgramConfigurationTest, AMissingConfigurationEndsTheProgramAtOnce) {
  test::TempDir folder;
  ChildProcess program;
  ASSERT_TRUE(program.Start({MIREL_PROGRAM}));
  EXPECT_EQ(program.Wait(30000), 0) << program.Transcript();
  EXPECT_EQ(ProtocolFileTexts(), (Lines{"\r", "Неверное содержимое файла конфигурации!",
                                        "Завершение работы программы Mirel"}));
}

}  // namespace
}  // namespace mirel
