// The mirel program itself, run against the pelta-emu program in a fresh working folder: it
// comes up with both modules, a termination signal shuts it down in order, an invalid
// configuration ends it at once, its remote clients are served, and its campaigns run; the same
// without a display (--headless).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "campaign/report_csv.h"
#include "mainwindow/exit_codes.h"
#include "operator_console.h"
#include "platform/cp1251.h"
#include "program_version.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/held_port.h"
#include "support/line_client.h"
#include "support/name_kinds.h"
#include "support/remote_window.h"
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
  // further lines of the section [COMPortDevices], sections further sections; the operating mode.
  void StartEmulator(const std::string& moreDevices = "", const std::string& sections = "",
                     const std::string& mode = "PSTN") {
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
    test::WriteFileBytes("mirel.ini",
                         test::WorkingConfiguration(mode) + devices + moreDevices + sections);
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
  // The operating mode of the working configuration.
  virtual const char* Mode() const { return "PSTN"; }

  void SetUp() override {
    StartEmulator("", "", Mode());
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

// The example campaign, a script on the Python client mirel: the emulated modules take the same
// words as from the operator's own clicks and typing.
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

// mirel --headless where no display can be reached: DISPLAY and WAYLAND_DISPLAY unset and the X11
// platform named, on which any QGuiApplication would end the program at once. Standard error
// goes to a file of its own, so that the transcript is standard output alone.
class HeadlessProgramTest : public ProgramRig {
 protected:
  // The server on a free port; Enabled=0 does not keep a headless program's server off.
  static constexpr char kServerOnAFreePort[] = "[RemoteControl]\r\nEnabled=0\r\nPort=0\r\n";
  static constexpr char kErrorFile[] = "errors.txt";

  bool StartHeadless(const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments = {MIREL_PROGRAM, "--headless"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return program.Start(arguments, {.environment = {{"DISPLAY", std::nullopt},
                                                     {"WAYLAND_DISPLAY", std::nullopt},
                                                     {"QT_QPA_PLATFORM", "xcb"}},
                                     .errorFile = kErrorFile});
  }
  // The server's port, from its protocol line on standard output; 0 when none came.
  uint16_t ServerPort() {
    const std::string listening = "Удалённое управление: сервер SCPI запущен на 127.0.0.1:";
    for (std::string line; program.WaitForLine("", line, 30000);) {
      if (line.size() > kStampLength && line.substr(kStampLength).starts_with(listening))
        return static_cast<uint16_t>(std::stoi(line.substr(kStampLength + listening.size())));
    }
    return 0;
  }
  Lines OutputLines() const { return Split(program.Transcript(), "\n"); }
  static std::string Errors() { return test::ReadFileBytes(kErrorFile); }
  // The lines of the protocol file's last run, whole, in UTF-8.
  static Lines ProtocolFileRun() {
    const Lines lines = Split(Cp1251ToUtf8(test::ReadFileBytes("Protocol.txt")), "\r\n");
    const auto separator = std::find(lines.rbegin(), lines.rend(), "\r");
    return Lines(separator.base(), lines.end());
  }
  static Lines Texts(const Lines& lines) {
    Lines texts;
    for (const std::string& line : lines) texts.push_back(line.substr(kStampLength));
    return texts;
  }

 private:
  static constexpr size_t kStampLength = 21;  // "dd.mm.yyyy hh:nn:ss  "

  // The lines of text, each ended by end.
  static Lines Split(const std::string& text, const std::string& end) {
    Lines lines;
    for (size_t start = 0, stop; (stop = text.find(end, start)) != std::string::npos;
         start = stop + end.size())
      lines.push_back(text.substr(start, stop - start));
    return lines;
  }
};

class HeadlessSignalTest : public HeadlessProgramTest, public ::testing::TestWithParam<int> {};

TEST_P(HeadlessSignalTest, ServesWithoutADisplayAndASignalShutsItDown) {
  StartEmulator("", kServerOnAFreePort);
  ASSERT_TRUE(StartHeadless());
  const uint16_t port = ServerPort();
  ASSERT_NE(port, 0) << program.Transcript() << Errors();
  test::LineClient client;
  ASSERT_TRUE(client.Connect(port));
  EXPECT_EQ(client.Query("*IDN?"), "Orbex,Mirel,1207," + std::string(kProgramVersion));
  ASSERT_TRUE(client.Send("CHAN1:IMP:ATT 20;:CHAN1:IMP:APPL\n"));
  EXPECT_EQ(client.Query("CHAN1:IMP:ATT?;:SYST:ERR?"), "20;0,\"No error\"");
  // The warning that the desk shows in a box is the command's error.
  ASSERT_TRUE(client.Send("CONT:POIN T2AVF4\n"));
  EXPECT_EQ(client.Query("SYST:ERR?"),
            "-221,\"Settings conflict;Подключение заданных контрольных точек в данном режиме, а "
            "равно и переключение из режима в режим в процессе контроля узлов НЕВОЗМОЖНО!\"");
  client.Close();
  std::string state;
  EXPECT_TRUE(Eventually([&] {
    return emulator.WriteInput("a state\n") && emulator.WaitForLine("{", state) &&
           state.find("\"attenuation\":{\"AttValue_dB\":20.00") != std::string::npos;
  })) << state;

  ASSERT_TRUE(program.Signal(GetParam()));
  EXPECT_EQ(program.Wait(30000), kExitOperator) << Errors();
  EXPECT_EQ(Errors(), "") << "an end the operator asked for gives no reason";
  // Standard output holds the run's protocol as the file does, in UTF-8, one line each.
  const Lines output = OutputLines();
  EXPECT_EQ(output, ProtocolFileRun());
  const Lines texts = Texts(output);
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts.front(), "Запуск программы Mirel");
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "ТЧ-A: Затухание изменено: "
                      "20.0дБ\\0.0дБ\\0.000с\\0.000с\\0.0дБ\\0.000дБ/с\\0.000дБ/с"),
            texts.end());
  EXPECT_EQ(Lines(texts.end() - 3, texts.end()),
            (Lines{"COM1: Канал деинициализирован", "COM2: Канал деинициализирован",
                   "Завершение работы программы Mirel"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, HeadlessSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                           return info.param == SIGTERM ? "SIGTERM" : "SIGINT";
                         });

class HeadlessEndTest : public HeadlessProgramTest, public ::testing::Test {};

// On the desk a port that cannot be opened holds the start-up in a message box until the
// operator closes it; without one the box is a line on standard error and the program serves.
TEST_F(HeadlessEndTest, AFailedPortCallIsALineOnStandardErrorAndTheServerServes) {
  StartEmulator("", kServerOnAFreePort);
  std::string configuration = test::ReadFileBytes("mirel.ini");
  const size_t portB = configuration.find("COM2=");
  configuration.replace(portB, configuration.find("\r\n", portB) - portB,
                        "COM2=" + folder.Path() + "/no-such-port");
  test::WriteFileBytes("mirel.ini", configuration);
  ASSERT_TRUE(StartHeadless());
  const uint16_t port = ServerPort();
  ASSERT_NE(port, 0) << program.Transcript() << Errors();
  test::LineClient client;
  ASSERT_TRUE(client.Connect(port));
  EXPECT_EQ(client.Query("CHAN1:MOD?;:CHAN2:MOD?"),
            "1,259,1207,131,2021,3,15,2021,4,2;0,0,0,0,0,0,0,0,0,0");
  EXPECT_EQ(Errors(), "mirel: LastError - Init_bad_handle: No such file or directory\n");
  const Lines texts = Texts(OutputLines());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "COM2: отсутствует"), texts.end());
  ASSERT_TRUE(program.Signal(SIGTERM));
  EXPECT_EQ(program.Wait(30000), kExitOperator) << Errors();
}

// The server is a headless program's only way in: where it cannot listen, the program ends.
TEST_F(HeadlessEndTest, AServerThatCannotListenEndsItWithCodeFour) {
  const test::HeldPort held;
  const std::string taken = "127.0.0.1:" + std::to_string(held.Port());
  StartEmulator("", "[RemoteControl]\r\nPort=" + std::to_string(held.Port()) + "\r\n");

  ASSERT_TRUE(StartHeadless());
  EXPECT_EQ(program.Wait(30000), kExitRemoteServerFailed) << program.Transcript() << Errors();
  EXPECT_EQ(Errors(), "mirel: the remote-control server did not start on " + taken +
                          ": Address already in use\n");
  const Lines texts = Texts(OutputLines());
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(Lines(texts.end() - 4, texts.end()),
            (Lines{"Удалённое управление: АВАРИЯ! Сервер SCPI не запущен на " + taken +
                       ": Address already in use",
                   "COM1: Канал деинициализирован", "COM2: Канал деинициализирован",
                   "Завершение работы программы Mirel"}));
}

TEST_F(HeadlessEndTest, AServerWithoutAnAddressEndsItBeforeItStarts) {
  test::WriteFileBytes("mirel.ini", test::WorkingConfiguration() + "[RemoteControl]\r\nPort=x\r\n");
  ASSERT_TRUE(StartHeadless());
  EXPECT_EQ(program.Wait(30000), kExitRemoteServerFailed) << program.Transcript() << Errors();
  EXPECT_EQ(Errors(),
            "mirel: mirel.ini: [RemoteControl] Port \"x\" ignored: it must be a port number from 0 "
            "to 65535\n"
            "mirel: --headless needs the remote-control server, which has no address to listen "
            "on\n");
  EXPECT_EQ(program.Transcript(), "");
  EXPECT_FALSE(std::filesystem::exists("Protocol.txt"));
}

// mirel --headless --campaign FILE: the campaign runs on the modules of mirel.ini, and the program
// ends with the run, its report written, with the run's exit code.
class HeadlessCampaignTest : public HeadlessProgramTest {
 protected:
  static constexpr char kCampaignTag[] = "Сценарий: ";
  static constexpr char kReportTag[] = "Сценарий: отчёт записан в файлы ";

  // The campaign's protocol texts on standard output.
  Lines CampaignTexts() const {
    Lines texts = Texts(OutputLines());
    std::erase_if(texts, [](const std::string& text) { return !text.starts_with(kCampaignTag); });
    return texts;
  }
  // The CSV report the protocol names: its records, the header first; none without the line.
  std::vector<Lines> CsvReport() const {
    for (const std::string& text : CampaignTexts()) {
      if (!text.starts_with(kReportTag)) continue;
      const std::string files = text.substr(std::string_view(kReportTag).size());
      const std::string csv = files.substr(0, files.find(" и "));
      EXPECT_TRUE(std::filesystem::exists(csv.substr(0, csv.size() - 3) + "json")) << files;
      return campaign::test::ParseCsv(test::ReadFileBytes(csv));
    }
    ADD_FAILURE() << "no report line in\n" << program.Transcript();
    return {};
  }
  // Each step's result in the CSV report.
  Lines Results() const {
    const std::vector<Lines> records = CsvReport();
    Lines results;
    if (records.empty()) return results;
    const auto column = std::find(records[0].begin(), records[0].end(), "result");
    EXPECT_NE(column, records[0].end());
    for (size_t i = 1; i < records.size(); ++i)
      results.push_back(records[i].at(static_cast<size_t>(column - records[0].begin())));
    return results;
  }
  bool Holds(const std::string& text) const {
    const Lines texts = CampaignTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

class HeadlessCampaignRunTest : public HeadlessCampaignTest, public ::testing::Test {};

TEST_F(HeadlessCampaignRunTest, RunsToItsEndWritesTheReportAndEndsWithZero) {
  StartEmulator("", kServerOnAFreePort);
  test::WriteFileBytes("sweep.txt", kSweep);
  ASSERT_TRUE(StartHeadless({"--campaign", "sweep.txt"}));
  EXPECT_EQ(program.Wait(120000), kExitOperator) << program.Transcript() << Errors();
  EXPECT_EQ(Errors(), "");
  for (const char* text : {"Сценарий: загружен «sweep.txt», шагов: 3, длительность 3 с",
                           "Сценарий: запуск «sweep.txt», шагов: 3, длительность 3 с",
                           "Сценарий: шаг 1 из 3 (CHAN1:IMP:ATT 10), выдержка 1 с",
                           "Сценарий: шаг 3 из 3 (CHAN1:IMP:ATT 30), выдержка 1 с"})
    EXPECT_TRUE(Holds(text)) << text << "\n" << program.Transcript();
  // A step whose modules' commands outlast its second on a loaded machine is late, not failed.
  const Lines results = Results();
  ASSERT_EQ(results.size(), 3u);
  for (const std::string& result : results) EXPECT_TRUE(result == "ok" || result == "late");
  // The last step's setting stays with the module after the program's end.
  std::string state;
  ASSERT_TRUE(emulator.WriteInput("a state\n") && emulator.WaitForLine("{", state));
  EXPECT_NE(state.find("\"attenuation\":{\"AttValue_dB\":30.00"), std::string::npos) << state;
  EXPECT_EQ(Texts(OutputLines()).back(), "Завершение работы программы Mirel");
}

// A termination signal during the first step stops the run (once the step's commands are
// applied, if they still were); the report is written before the end.
TEST_F(HeadlessCampaignRunTest, ASignalStopsTheRunWritesTheReportAndEndsWithSeven) {
  StartEmulator("", kServerOnAFreePort);
  test::WriteFileBytes("long.txt",
                       "MODE VF4\nCHAN1:IMP:ATT 10\nCHAN1:IMP:APPL\nWAIT 600\n"
                       "CHAN1:IMP:ATT 20\nCHAN1:IMP:APPL\nWAIT 600\n");
  ASSERT_TRUE(StartHeadless({"--campaign", "long.txt"}));
  bool dwelling = false;
  for (std::string line; !dwelling && program.WaitForLine("", line, 60000);)
    dwelling = line.ends_with("Сценарий: шаг 1 из 2, выдержка 600 с");
  ASSERT_TRUE(dwelling) << program.Transcript();
  ASSERT_TRUE(program.Signal(SIGTERM));
  EXPECT_EQ(program.Wait(60000), kExitCampaignStopped) << program.Transcript() << Errors();
  EXPECT_EQ(Errors(), "mirel: campaign long.txt stopped\n");
  EXPECT_TRUE(Holds("Сценарий: остановлен на шаге 1 из 2, в силе установки шага 1"))
      << program.Transcript();
  EXPECT_EQ(Results(), Lines{"stopped"});
  EXPECT_EQ(Texts(OutputLines()).back(), "Завершение работы программы Mirel");
}

struct CampaignEnd {
  const char* name;
  const char* file;  // what the campaign file holds; nothing: there is none
  int code;
  const char* reason;  // on standard error
  const char* line;    // of the campaign on standard output
};
void PrintTo(const CampaignEnd& end, std::ostream* out) { *out << end.name; }

class HeadlessCampaignEndTest : public HeadlessCampaignTest,
                                public ::testing::TestWithParam<CampaignEnd> {};

TEST_P(HeadlessCampaignEndTest, EndsWithTheCodeAndTheReason) {
  StartEmulator("", kServerOnAFreePort);
  if (GetParam().file != nullptr) test::WriteFileBytes("run.txt", GetParam().file);
  ASSERT_TRUE(StartHeadless({"--campaign", "run.txt"}));
  EXPECT_EQ(program.Wait(120000), GetParam().code) << program.Transcript() << Errors();
  EXPECT_EQ(Errors(), GetParam().reason);
  EXPECT_TRUE(Holds(GetParam().line)) << program.Transcript();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, HeadlessCampaignEndTest,
    ::testing::Values(
        CampaignEnd{"AnUnknownHeader", "MODE VF4\nCHAN1:BOGUS 5\nWAIT 1\n", kExitCampaignRefused,
                    "mirel: campaign refused: line 2: Undefined header\n",
                    "Сценарий: не принят «run.txt»: line 2: Undefined header"},
        CampaignEnd{"AMissingFile", nullptr, kExitCampaignRefused,
                    "mirel: campaign refused: run.txt: no such file\n",
                    "Сценарий: не принят «run.txt»: run.txt: no such file"},
        // A mode change is refused while a test point is connected.
        CampaignEnd{"AFailedStep", "MODE VF4\nCONT:POIN T2AVF4\nWAIT 0\nMODE VF2\n",
                    kExitCampaignFailed, "mirel: campaign run.txt failed\n",
                    "Сценарий: прерван на шаге 2 из 2: строка 4 «MODE VF2»: ошибка -221, Settings "
                    "conflict;Подключение заданных контрольных точек в данном режиме, а равно и "
                    "переключение из режима в режим в процессе контроля узлов НЕВОЗМОЖНО!"}),
    [](const auto& info) { return std::string(info.param.name); });

class RemoteVf4ProgramTest : public RemoteProgramTest {
 protected:
  const char* Mode() const override { return "VF4"; }

  // The words of the last command of each code that the module took, from the emulator's
  // console: "code" -> "[words]".
  std::map<std::string, std::string> Words(const char* module) {
    std::map<std::string, std::string> words;
    std::string line;
    if (!emulator.WriteInput(std::string(module) + " state\n") ||
        !emulator.WaitForLine("{", line)) {
      ADD_FAILURE() << emulator.Transcript();
      return words;
    }
    const std::string_view raw = std::string_view(line).substr(line.find("\"rawWords\":{") + 12);
    for (size_t at = 0; (at = raw.find('"', at)) != std::string_view::npos;) {
      const size_t keyEnd = raw.find('"', at + 1);
      const size_t arrayEnd = raw.find(']', keyEnd);
      words[std::string(raw.substr(at + 1, keyEnd - at - 1))] =
          std::string(raw.substr(keyEnd + 2, arrayEnd - keyEnd - 1));
      at = arrayEnd;
    }
    return words;
  }
  // Both modules' words of the commands that held words. A module takes a frame once its last
  // byte has travelled the line: the words are taken once they stay the same for a while.
  using BothWords = std::array<std::map<std::string, std::string>, 2>;
  BothWords Words() {
    BothWords words = {Words("a"), Words("b")};
    for (BothWords last; words != last;) {
      last = words;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      words = {Words("a"), Words("b")};
    }
    return words;
  }
  static BothWords Only(BothWords now, const BothWords& held) {
    for (int module = 0; module < 2; ++module)
      std::erase_if(now[module], [&](const auto& c) { return held[module].count(c.first) == 0; });
    return now;
  }
};

// A script saves the settings in force with *LRN?, changes them, and sends the saved program
// back: the modules hold the same words as when it saved them. *RST then brings back the words
// of the start-up. The script waits on its input while the test reads the modules.
TEST_F(RemoteVf4ProgramTest, PyVisaLearnsTheSettingsAndResetsThem) {
  test::WriteFileBytes(
      "visa_learn.py",
      "import sys, pyvisa\n"
      "rm = pyvisa.ResourceManager('@py')\n"
      "inst = rm.open_resource(f'TCPIP::127.0.0.1::{sys.argv[1]}::SOCKET',\n"
      "    read_termination='\\n', write_termination='\\n', timeout=60000)\n"
      "inst.write('CHAN1:IMP:ATT 20;HARM:STAT ON;:CHAN1:IMP:APPL;:CHAN2:LINE 4;LINE:APPL')\n"
      "print('set', inst.query('*OPC?'), flush=True)\n"
      "sys.stdin.readline()\n"
      "learnt = inst.query('*LRN?')\n"
      "inst.write('CONT:POIN T2AVF4;:CONT:OFF;:MODE VF2;:CHAN1:IMP:ATT 30;:CHAN1:IMP:APPL')\n"
      "print('changed', inst.query('MODE?;:CHAN1:IMP:ATT?'), flush=True)\n"
      "inst.write(learnt)\n"
      "print('restored', inst.query('SYST:ERR?;:MODE?;:CHAN1:IMP:ATT?'), flush=True)\n"
      "sys.stdin.readline()\n"
      "inst.write('*RST')\n"
      "print('reset', inst.query('SYST:ERR?;:MODE?;:CHAN1:IMP:ATT?;:CHAN2:LINE?'), flush=True)\n"
      "inst.close()\n");
  const BothWords startUp = Words();
  ChildProcess visa;
  ASSERT_TRUE(
      visa.Start({"/usr/bin/python3", "visa_learn.py", std::to_string(port)}, {.pipeInput = true}));
  std::string line;
  ASSERT_TRUE(visa.WaitForLine("set ", line, 60000)) << visa.Transcript();
  const BothWords learnt = Words();
  ASSERT_NE(learnt, startUp);
  ASSERT_TRUE(visa.WriteInput("\n"));
  ASSERT_TRUE(visa.WaitForLine("changed ", line, 60000)) << visa.Transcript();
  EXPECT_EQ(line, "changed VF2;30");
  ASSERT_TRUE(visa.WaitForLine("restored ", line, 60000)) << visa.Transcript();
  EXPECT_EQ(line, "restored 0,\"No error\";VF4;20");
  EXPECT_EQ(Only(Words(), learnt), learnt);
  ASSERT_TRUE(visa.WriteInput("\n"));
  ASSERT_TRUE(visa.WaitForLine("reset ", line, 60000)) << visa.Transcript();
  EXPECT_EQ(line, "reset 0,\"No error\";VF4;6;2");
  EXPECT_EQ(Only(Words(), startUp), startUp);
  EXPECT_EQ(visa.Wait(), 0) << visa.Transcript();
}

}  // namespace
}  // namespace mirel
