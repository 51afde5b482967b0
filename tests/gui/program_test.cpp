// The mirel program itself, run against the pelta-emu program in a fresh working folder: it
// comes up with both modules, a termination signal shuts it down in order, and an invalid
// configuration ends it at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "mainwindow/exit_codes.h"
#include "platform/cp1251.h"
#include "program_version.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/line_client.h"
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

// pelta-emu and mirel in a fresh working folder.
class ProgramRig {
 protected:
  // Starts pelta-emu on free ports and writes a configuration that leads to them; devices are
  // further lines of the section [COMPortDevices].
  void StartEmulator(const std::string& moreDevices = "") {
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
    test::WriteFileBytes("mirel.ini", test::WorkingConfiguration() + devices + moreDevices);
  }

  bool StartProgramWithBothModules() {
    if (!program.Start({MIREL_PROGRAM})) return false;
    return Eventually([] { return ProtocolHolds("COM2 / 19200: Канал B инициализирован"); }, 30);
  }

  // The lines the program wrote on its standard output and error that begin with "mirel: ".
  Lines ReasonLines() const {
    Lines reasons;
    const std::string& transcript = program.Transcript();
    for (size_t start = 0; start < transcript.size();) {
      const size_t end = std::min(transcript.find('\n', start), transcript.size());
      const std::string line = transcript.substr(start, end - start);
      if (line.rfind("mirel: ", 0) == 0) reasons.push_back(line);
      start = end + 1;
    }
    return reasons;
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

class ProgramTest : public ::testing::TestWithParam<int>, protected ProgramRig {};

TEST_P(ProgramTest, ComesUpWithBothModulesAndASignalShutsItDown) {
  StartEmulator();
  ASSERT_TRUE(StartProgramWithBothModules()) << program.Transcript();
  const Lines started = ProtocolFileTexts();
  EXPECT_EQ(Lines(started.begin(), started.begin() + 4),
            (Lines{"\r", "Запуск программы Mirel", "COM1 / 19200: Канал A инициализирован",
                   "COM2 / 19200: Канал B инициализирован"}));

  ASSERT_TRUE(program.Signal(GetParam()));
  EXPECT_EQ(program.Wait(30000), kExitOperator) << program.Transcript();
  EXPECT_EQ(ReasonLines(), Lines{}) << "an end the operator asked for gives no reason";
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

// Ends the program did not ask for: the exit code and one line with the reason.
class ProgramEndTest : public ProgramTest {};

TEST_F(ProgramEndTest, AModuleThatFailsItsIdentificationEndsItWithCodeTwo) {
  StartEmulator("IdentText=Orbex Pelta SIM module, fw 9.99\r\n");
  ASSERT_TRUE(program.Start({MIREL_PROGRAM}));
  EXPECT_EQ(program.Wait(30000), kExitIdentificationFailed) << program.Transcript();
  const Lines ended = ProtocolFileTexts();
  ASSERT_GE(ended.size(), 3u);
  EXPECT_EQ(Lines(ended.end() - 3, ended.end()),
            (Lines{"ТЧ-A: АВАРИЯ! Имитатор не готов к работе", "COM1: Канал деинициализирован",
                   "Завершение работы программы Mirel"}));
  EXPECT_EQ(ReasonLines(), Lines{"mirel: channel A: the module on COM1 failed its identification"});
}

TEST_F(ProgramEndTest, APowerFailureEndsItWithCodeThree) {
  StartEmulator();
  ASSERT_TRUE(StartProgramWithBothModules()) << program.Transcript();
  // The configuration's last line: the watchers run from here on.
  ASSERT_TRUE(Eventually(
      [] {
        return ProtocolHolds("ТС-B: Постоянное напряжение питания задано: -60.0\\нет инверсии");
      },
      30))
      << program.Transcript();
  ASSERT_TRUE(emulator.WriteInput("power off\n"));
  EXPECT_EQ(program.Wait(30000), kExitPowerFailure) << program.Transcript();
  EXPECT_EQ(ProtocolFileTexts().back(), "Завершение работы программы Mirel");
  const Lines reasons = ReasonLines();
  ASSERT_EQ(reasons.size(), 1u) << program.Transcript();
  EXPECT_EQ(reasons[0].rfind("mirel: the simulator's power failed (seen on channel ", 0), 0u)
      << reasons[0];
}

TEST(ProgramConfigurationTest, AMissingConfigurationEndsTheProgramAtOnce) {
  test::TempDir folder;
  ChildProcess program;
  ASSERT_TRUE(program.Start({MIREL_PROGRAM}));
  EXPECT_EQ(program.Wait(30000), kExitConfigurationRefused) << program.Transcript();
  EXPECT_EQ(ProtocolFileTexts(), (Lines{"\r", "Неверное содержимое файла конфигурации!",
                                        "Завершение работы программы Mirel"}));
  EXPECT_NE(program.Transcript().find("\nmirel: configuration refused: mirel.ini: no such file\n"),
            std::string::npos)
      << program.Transcript();
}

// mirel --remote with a free port, which its protocol names.
class RemoteProgramTest : public ::testing::Test, protected ProgramRig {
 protected:
  void SetUp() override {
    StartEmulator();
    ASSERT_TRUE(program.Start({MIREL_PROGRAM, "--remote", "0"}));
    const std::string listening = "Удалённое управление: сервер SCPI запущен на 127.0.0.1:";
    ASSERT_TRUE(Eventually(
        [&] {
          for (const std::string& line : ProtocolFileTexts())
            if (line.starts_with(listening)) port = std::stoi(line.substr(listening.size()));
          return port != 0;
        },
        30))
        << program.Transcript();
  }
  void TearDown() override {
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.Wait(30000), 0) << program.Transcript();
  }

  uint16_t port = 0;
};

TEST_F(RemoteProgramTest, AnswersOverTcpAndRecordsTheClient) {
  test::LineClient client;
  ASSERT_TRUE(client.Connect(port));
  EXPECT_EQ(client.Query("*IDN?"), "Orbex,Mirel,1207," + std::string(kProgramVersion));
  EXPECT_EQ(client.Query("chan2:mod?"), "1,259,1208,131,2021,3,15,2021,4,6");
  client.Close();
  EXPECT_TRUE(Eventually([] {
    const Lines lines = ProtocolFileTexts();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
             return line.starts_with("Удалённое управление: отключён клиент 127.0.0.1:");
           }) == 1;
  }));
}

// The instrument-control library that scripts use, from its Debian packages.
TEST_F(RemoteProgramTest, PyVisaTalksToIt) {
  test::WriteFileBytes("visa_client.py",
                       "import sys, pyvisa\n"
                       "rm = pyvisa.ResourceManager('@py')\n"
                       "inst = rm.open_resource(f'TCPIP::127.0.0.1::{sys.argv[1]}::SOCKET',\n"
                       "    read_termination='\\n', write_termination='\\n', timeout=10000)\n"
                       "print('idn', inst.query('*IDN?'))\n"
                       "inst.write('CHAN1:BOGUS 5')\n"
                       "print('error', inst.query('SYST:ERR?'))\n"
                       "print('error', inst.query('SYST:ERR?'))\n"
                       "inst.close()\n");
  ChildProcess visa;
  ASSERT_TRUE(visa.Start({"/usr/bin/python3", "visa_client.py", std::to_string(port)}));
  std::string line;
  ASSERT_TRUE(visa.WaitForLine("idn ", line, 30000)) << visa.Transcript();
  EXPECT_EQ(line, "idn Orbex,Mirel,1207," + std::string(kProgramVersion));
  ASSERT_TRUE(visa.WaitForLine("error ", line)) << visa.Transcript();
  EXPECT_EQ(line, "error -113,\"Undefined header\"");
  ASSERT_TRUE(visa.WaitForLine("error ", line)) << visa.Transcript();
  EXPECT_EQ(line, "error 0,\"No error\"");
  EXPECT_EQ(visa.Wait(), 0) << visa.Transcript();
}

}  // namespace
}  // namespace mirel
