// The mirel program itself, run against the pelta-emu program in a fresh working folder: it
// comes up with both modules, a termination signal shuts it down in order, an invalid
// configuration ends it at once, its remote clients are served, and its campaigns run.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "mainwindow/exit_codes.h"
#include "operator_console.h"
#include "platform/cp1251.h"
#include "program_version.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/line_client.h"
#include "support/remote_window.h"
#include "support/special_files.h"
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

// What a module received since it had received `since` receipts, from the emulator console's log:
// each receipt without its time; the count of all receipts.
struct Receipts {
  size_t count = 0;
  Lines lines;
};

Receipts ParseLog(const Lines& log, size_t since) {
  Receipts receipts;
  for (const std::string& line : log) {
    // "A: 12 earlier receipts not shown", "A: 1234 ms frame ...", "A: nothing received"
    const size_t number = line.find_first_of("0123456789");
    if (line.find(" earlier receipts not shown") != std::string::npos) {
      receipts.count = std::stoul(line.substr(number));
      continue;
    }
    const size_t time = line.find(" ms ");
    if (time == std::string::npos) continue;
    if (receipts.count++ >= since) receipts.lines.push_back(line.substr(time + 4));
  }
  return receipts;
}

// pelta-emu and mirel in a fresh working folder.
class ProgramRig {
 public:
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

  // Starts the program with its remote server on a free port, which its protocol names, and
  // more arguments; port is that port.
  bool StartRemoteProgram(const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments = {MIREL_PROGRAM, "--remote", "0"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    if (!program.Start(arguments)) return false;
    const std::string listening = "Удалённое управление: сервер SCPI запущен на 127.0.0.1:";
    return Eventually(
        [&] {
          for (const std::string& line : ProtocolFileTexts())
            if (line.starts_with(listening)) port = std::stoi(line.substr(listening.size()));
          return port != 0;
        },
        30);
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
  // How many receipts each module logged, once the counts stay the same for a while: a module
  // logs a frame once its last byte has travelled the line.
  std::array<size_t, 2> SettledCounts() {
    std::array<size_t, 2> counts{};
    for (std::array<size_t, 2> last{SIZE_MAX, SIZE_MAX}; counts != last;) {
      last = counts;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      counts = {ParseLog(ReceivedBy("a"), SIZE_MAX).count,
                ParseLog(ReceivedBy("b"), SIZE_MAX).count};
    }
    return counts;
  }
  // What each module received since it had received since[module] receipts, once settled.
  std::vector<Lines> ReceivedSince(const std::array<size_t, 2>& since) {
    SettledCounts();
    return {ParseLog(ReceivedBy("a"), since[0]).lines, ParseLog(ReceivedBy("b"), since[1]).lines};
  }

  test::TempDir folder;
  ChildProcess emulator;
  ChildProcess program;
  uint16_t port = 0;  // of the remote server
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

struct RefusedConfiguration {
  const char* name;
  std::optional<test::NameKind> kind;  // what stands at the name; nothing: no file at all
  const char* reason;
};

void PrintTo(const RefusedConfiguration& c, std::ostream* out) { *out << c.name; }

class ProgramConfigurationTest : public ::testing::TestWithParam<RefusedConfiguration> {};

// A mirel.ini that cannot be read ends the program at once with its reason; a FIFO in its place
// must not hang the start-up, nor a folder end it as an internal error.
TEST_P(ProgramConfigurationTest, AConfigurationThatCannotBeReadEndsTheProgramAtOnce) {
  test::TempDir folder;
  if (GetParam().kind) test::MakeAtName("mirel.ini", *GetParam().kind);
  ChildProcess program;
  ASSERT_TRUE(program.Start({MIREL_PROGRAM}));
  EXPECT_EQ(program.Wait(30000), kExitConfigurationRefused) << program.Transcript();
  EXPECT_EQ(ProtocolFileTexts(), (Lines{"\r", "Неверное содержимое файла конфигурации!",
                                        "Завершение работы программы Mirel"}));
  EXPECT_NE(program.Transcript().find(std::string("\nmirel: configuration refused: mirel.ini: ") +
                                      GetParam().reason + "\n"),
            std::string::npos)
      << program.Transcript();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ProgramConfigurationTest,
    ::testing::Values(RefusedConfiguration{"Missing", std::nullopt, "no such file"},
                      RefusedConfiguration{"Fifo", test::NameKind::kFifo, "not a regular file"},
                      RefusedConfiguration{"Folder", test::NameKind::kFolder, "not a regular file"},
                      RefusedConfiguration{"Device", test::NameKind::kDevice,
                                           "not a regular file"}),
    [](const ::testing::TestParamInfo<RefusedConfiguration>& info) { return info.param.name; });

// mirel --remote with a free port, which its protocol names.
class RemoteProgramTest : public ::testing::Test, protected ProgramRig {
 protected:
  void SetUp() override {
    StartEmulator();
    ASSERT_TRUE(StartRemoteProgram()) << program.Transcript();
  }
  void TearDown() override {
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.Wait(30000), 0) << program.Transcript();
  }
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

// A script waits for the status byte's QUEStionable summary while channel B's cable is pulled.
TEST_F(RemoteProgramTest, PyVisaSeesAPulledCableInTheStatusByte) {
  test::WriteFileBytes("visa_status.py",
                       "import sys, time, pyvisa\n"
                       "rm = pyvisa.ResourceManager('@py')\n"
                       "inst = rm.open_resource(f'TCPIP::127.0.0.1::{sys.argv[1]}::SOCKET',\n"
                       "    read_termination='\\n', write_termination='\\n', timeout=10000)\n"
                       "print('version', inst.query('SYST:VERS?'), flush=True)\n"
                       "inst.write('STAT:QUES:ENAB 1536;*SRE 8')\n"
                       "print('before', inst.query('*STB?;*TST?'), flush=True)\n"
                       "deadline = time.time() + 30\n"
                       "while not int(inst.query('*STB?')) & 8 and time.time() < deadline:\n"
                       "    time.sleep(0.05)\n"
                       "print('after', inst.query('*STB?;:STAT:QUES?;*TST?'), flush=True)\n"
                       "inst.close()\n");
  ChildProcess visa;
  ASSERT_TRUE(visa.Start({"/usr/bin/python3", "visa_status.py", std::to_string(port)}));
  std::string line;
  ASSERT_TRUE(visa.WaitForLine("version ", line, 30000)) << visa.Transcript();
  EXPECT_EQ(line, "version 1999.0");
  ASSERT_TRUE(visa.WaitForLine("before ", line)) << visa.Transcript();
  EXPECT_EQ(line, "before 0;0");
  ASSERT_TRUE(emulator.WriteInput("b pull\n"));
  ASSERT_TRUE(visa.WaitForLine("after ", line, 40000)) << visa.Transcript();
  EXPECT_EQ(line, "after 72;1024;2");
  EXPECT_EQ(visa.Wait(), 0) << visa.Transcript();
}

// The operator's path for the campaign of scripts/remote-campaign.py: the window's core with
// modules of its own, brought up from the same configuration, and the operator's clicks and
// typing for each of the campaign's steps. What each module received, as the console logs it.
std::vector<Lines> OperatorCampaign(const std::string& configuration) {
  test::TempDir folder;
  test::WriteFileBytes("mirel.ini", configuration);
  test::RemoteWindow rig;
  rig.Configure("mirel.ini");
  const auto inDialog = [&rig](const char* button, std::vector<test::DialogAction> actions) {
    actions.push_back(test::Act::Click("Установить и закрыть"));
    rig.operatorServices.ScriptDialog(std::move(actions));
    rig.Click(button);
  };
  const auto withFile = [&rig, &folder](const char* item) {
    rig.operatorServices.AnswerFileDialog(folder.Path() + "/campaign.ini");
    rig.window->Form.FindMenuItem(item)->Click();
  };
  rig.window->Form.ModeMenuItem(OperatingMode::VF4).Click();
  // The harmonic interference is switched on in the first step and stays on.
  inDialog("Button26",
           {test::Act::Type("AttValue_dB", "10"), test::Act::Click("Включить гармоническую помеху"),
            test::Act::Type("Harm_2_dBm", "-50")});
  inDialog("Button26",
           {test::Act::Type("AttValue_dB", "20"), test::Act::Type("Harm_2_dBm", "-40")});
  rig.window->Form.FindMenuItem("T2AVF4")->Click();
  rig.window->Form.FindMenuItem("Krato2")->Click();
  withFile("N4");
  inDialog("Button34", {test::Act::Type("AttValue_dB", "30")});
  withFile("Read");
  emu::OperatorConsole console(rig.module[0], rig.module[1]);
  std::vector<Lines> received;
  for (const char* module : {"a log", "b log"}) {
    Lines log;
    const std::string text = console.Execute(module).text;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
      log.push_back(text.substr(start, end - start));
    received.push_back(ParseLog(log, 0).lines);
  }
  return received;
}

// The example campaign, a PyVISA client of the program: the emulated modules take the same words
// as from the operator's own clicks and typing.
TEST_F(RemoteProgramTest, TheCampaignScriptSendsTheModulesWhatTheOperatorWould) {
  const std::array<size_t, 2> before = SettledCounts();
  ChildProcess campaign;
  ASSERT_TRUE(
      campaign.Start({"/usr/bin/python3", MIREL_CAMPAIGN_SCRIPT, "--port", std::to_string(port)}));
  EXPECT_EQ(campaign.Wait(60000), 0) << campaign.Transcript();
  const std::string& said = campaign.Transcript();
  const std::string last = "the protocol's last line: \"";
  EXPECT_EQ(said.substr(0, said.find(last) + last.size()),
            "instrument: Orbex,Mirel,1207," + std::string(kProgramVersion) +
                "\nmode: VF4\n"
                "step: channel A attenuation 10 dB, harmonic -50 dBm\n"
                "step: channel A attenuation 20 dB, harmonic -40 dBm\n"
                "test point: T2AVF4\n"
                "test point after the release: OFF\n"
                "channel B attenuation changed to 30 dB\n"
                "loaded campaign.ini: channel B attenuation 6 dB\n"
                "a value out of range: -222,\"Data out of range;parameter 1\"\n" +
                last);
  const std::vector<Lines> remote = ReceivedSince(before);
  EXPECT_EQ(remote, OperatorCampaign(test::ReadFileBytes("mirel.ini")));
  EXPECT_FALSE(remote[0].empty());
}

// Three steps of a second: channel A's attenuation 10, 20 and 30 dB in VF4.
constexpr const char* kSweep =
    "MODE VF4\n"
    "SWEEP CHAN1:IMP:ATT 10 30 10\n"
    "  CHAN1:IMP:APPL\n"
    "  WAIT 1\n"
    "END\n";

// What the modules received from a program run that drive gave its remote commands, from the
// moment it was up.
std::vector<Lines> ReceivedFromARun(const std::function<void(test::LineClient&)>& drive) {
  ProgramRig rig;
  rig.StartEmulator();
  test::WriteFileBytes("sweep.txt", kSweep);
  EXPECT_TRUE(rig.StartRemoteProgram()) << rig.program.Transcript();
  const std::array<size_t, 2> before = rig.SettledCounts();
  test::LineClient client;
  EXPECT_TRUE(client.Connect(rig.port));
  drive(client);
  std::vector<Lines> received = rig.ReceivedSince(before);
  EXPECT_TRUE(rig.program.Signal(SIGTERM));
  EXPECT_EQ(rig.program.Wait(30000), 0) << rig.program.Transcript();
  return received;
}

// The campaign run by the program, a client waiting for the end on the OPERation condition: the
// emulated modules take the words the same lines give, one by one, to another run of it.
TEST(CampaignProgramTest, TheModulesTakeWhatTheSameLinesGiveOneByOne) {
  const std::vector<Lines> byCampaign = ReceivedFromARun([](test::LineClient& client) {
    EXPECT_EQ(client.Query("CAMP:LOAD \"sweep.txt\";RUN;:STAT:OPER:COND?;:SYST:ERR?"),
              "256;0,\"No error\"");
    EXPECT_TRUE(Eventually([&] { return client.Query("STAT:OPER:COND?") == "0"; }, 60));
    EXPECT_EQ(client.Query("CAMP:STAT?"), "3,3,FINISHED");
  });
  const std::vector<Lines> oneByOne = ReceivedFromARun([](test::LineClient& client) {
    for (const char* line : {"MODE VF4", "CHAN1:IMP:ATT 10", "CHAN1:IMP:APPL", "CHAN1:IMP:ATT 20",
                             "CHAN1:IMP:APPL", "CHAN1:IMP:ATT 30", "CHAN1:IMP:APPL"})
      EXPECT_EQ(client.Query(std::string(line) + ";*OPC?"), "1") << line;
    EXPECT_EQ(client.Query("SYST:ERR?"), "0,\"No error\"");
  });
  EXPECT_EQ(byCampaign, oneByOne);
  EXPECT_FALSE(byCampaign[0].empty());
}

// mirel --campaign FILE on the desk: the campaign runs once the modules are up, writes its steps
// to the protocol and its report, and the program stays up.
TEST(CampaignProgramTest, TheCommandLinesCampaignRunsOnceTheModulesAreUp) {
  ProgramRig rig;
  rig.StartEmulator();
  test::WriteFileBytes("sweep.txt", kSweep);
  ASSERT_TRUE(rig.StartRemoteProgram({"--campaign", "sweep.txt"})) << rig.program.Transcript();
  test::LineClient client;
  ASSERT_TRUE(client.Connect(rig.port));
  EXPECT_TRUE(Eventually([&] { return client.Query("CAMP:STAT?") == "3,3,FINISHED"; }, 60));
  const std::optional<std::string> report = client.Query("CAMP:REP?");
  ASSERT_TRUE(report);
  const std::string csv = report->substr(1, report->find('"', 1) - 1);
  EXPECT_TRUE(csv.starts_with("sweep-")) << *report;
  EXPECT_NE(test::ReadFileBytes(csv), "");
  EXPECT_TRUE(ProtocolHolds("Сценарий: шаг 3 из 3 (CHAN1:IMP:ATT 30), выдержка 1 с"));
  EXPECT_TRUE(ProtocolHolds("Сценарий: отчёт записан в файлы " + csv + " и " +
                            csv.substr(0, csv.size() - 3) + "json"));
  ASSERT_TRUE(rig.program.Signal(SIGTERM));
  EXPECT_EQ(rig.program.Wait(30000), 0) << rig.program.Transcript();
}

}  // namespace
}  // namespace mirel
