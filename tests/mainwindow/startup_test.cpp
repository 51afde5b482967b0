// The program's start-up and shut-down against two emulated modules: the protocol lines in
// order, the port strip, what each module received, and whether the program ended.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "mainwindow/tform1.h"
#include "pelta_module.h"
#include "platform/cp1251.h"
#include "support/rig.h"
#include "support/temp_dir.h"
#include "support/working_configuration.h"

namespace mirel {
namespace {

using Lines = std::vector<std::string>;

const std::string kStartLine = "Запуск программы Mirel";
const std::string kEndLine = "Завершение работы программы Mirel";

// What a module received, one entry per receipt: its kind, and a frame's command code.
Lines Received(const emu::PeltaModule& module) {
  Lines received;
  for (const emu::Receipt& receipt : module.Receipts()) {
    std::string entry(emu::ReceiptKindName(receipt.kind));
    if (receipt.kind == emu::ReceiptKind::Frame && receipt.bytes.size() >= 2)
      entry += " " + std::to_string(receipt.bytes[0] | receipt.bytes[1] << 8);
    received.push_back(entry);
  }
  return received;
}

Lines Tail(const Lines& lines, size_t count) {
  return Lines(lines.end() - static_cast<std::ptrdiff_t>(std::min(count, lines.size())),
               lines.end());
}

emu::ModuleIdentity IdentityOf(uint16_t serialNumber) {
  emu::ModuleIdentity identity;
  identity.SerialNumber = serialNumber;
  return identity;
}

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    for (auto [module, serial] : {std::pair{&moduleA, 1207}, std::pair{&moduleB, 1208}}) {
      emu::IdentificationOptions identification;
      identification.block = emu::IdentificationBlock(IdentityOf(static_cast<uint16_t>(serial)));
      module->SetIdentification(identification);
    }
  }

  std::string StripText(const char* label) { return window->Form.FindLabel(label)->Text(); }
  // The port strip: A's five labels, then B's.
  Lines Strip() {
    Lines texts;
    for (int number : {1, 2, 3, 4, 5, 10, 11, 12, 13, 14}) {
      texts.push_back(StripText(("Label" + std::to_string(number)).c_str()));
    }
    return texts;
  }

  // No module is connected: each test connects those it needs.
  test::Rig rig{{.folder = test::RigFolder::kFresh, .protocolFile = "Protocol.txt"}};
  emu::PeltaModule& moduleA = rig.module[0];
  emu::PeltaModule& moduleB = rig.module[1];
  test::RigPorts& ports = rig.ports;
  test::RecordingOperator& operatorServices = rig.operatorServices;
  ProtocolLog& protocol = rig.protocol;
  std::vector<int>& exitCodes = rig.exitCodes;
  std::unique_ptr<TForm1>& window = rig.window;
};

TEST_F(StartupTest, BothModulesComeUpAndGoDownInOrder) {
  ports.Connect("COM1", moduleA);
  ports.Connect("COM2", moduleB);
  test::WriteFileBytes("mirel.ini", test::WorkingConfiguration());
  rig.StartProgram();

  const Lines started = rig.Lines();
  const Lines expectedStart = {kStartLine, "COM1 / 19200: Канал A инициализирован",
                               "COM2 / 19200: Канал B инициализирован"};
  ASSERT_GE(started.size(), expectedStart.size());
  EXPECT_EQ(Lines(started.begin(), started.begin() + 3), expectedStart);
  // The configuration's lines follow, from the mode's line on, without a failure.
  ASSERT_GT(started.size(), expectedStart.size());
  EXPECT_EQ(started[3], "Режим PSTN - \"Канал коммутируемой сети\"");
  for (const std::string& line : started) EXPECT_EQ(line.find("АВАРИЯ"), std::string::npos) << line;
  EXPECT_TRUE(exitCodes.empty());
  EXPECT_TRUE(operatorServices.Messages().empty());
  EXPECT_EQ(window->Link.IsModulePresent(0), 1);
  EXPECT_EQ(window->Link.IsModulePresent(1), 1);
  EXPECT_EQ(
      std::vector<uint8_t>(window->Link.ModuleInfo[0].begin(), window->Link.ModuleInfo[0].end()),
      emu::IdentificationBlock(IdentityOf(1207)));
  EXPECT_EQ(
      std::vector<uint8_t>(window->Link.ModuleInfo[1].begin(), window->Link.ModuleInfo[1].end()),
      emu::IdentificationBlock(IdentityOf(1208)));
  const std::pair<const char*, const char*> strip[] = {
      {"Label1", "COM1"}, {"Label2", "19200"}, {"Label3", "8"},      {"Label4", "N"},
      {"Label5", "1"},    {"Label10", "COM2"}, {"Label11", "19200"}, {"Label12", "8"},
      {"Label13", "N"},   {"Label14", "1"}};
  for (const auto& [label, text] : strip) EXPECT_EQ(StripText(label), text) << label;
  EXPECT_EQ(window->OperatingMode, OperatingMode::PSTN);

  window->FormPaint();  // later paints start nothing
  EXPECT_EQ(rig.Lines(), started);

  window->Form.Close();
  EXPECT_EQ(Tail(rig.Lines(), 3),
            (Lines{"COM1: Канал деинициализирован", "COM2: Канал деинициализирован", kEndLine}));
  EXPECT_EQ(exitCodes, std::vector<int>{0});
  EXPECT_FALSE(protocol.FileOpen());
  // Each module got the shut-down command and then the close sequence, and nothing after.
  for (const emu::PeltaModule* module : {&moduleA, &moduleB}) {
    const Lines received = Received(*module);
    EXPECT_EQ(Lines(received.begin(), received.begin() + 2),
              (Lines{"speed request", "link check"}));
    EXPECT_EQ(Tail(received, 2), (Lines{"frame 11", "escape Z"}));
  }
  // The file holds what the window shows, after the separator of the run.
  std::string expectedFile = "\r\r\n";
  for (const std::string_view line : protocol.Lines()) expectedFile += Utf8ToCp1251(line) + "\r\n";
  EXPECT_EQ(test::ReadFileBytes("Protocol.txt"), expectedFile);
}

TEST_F(StartupTest, AMissingConfigurationEndsTheProgramBeforeAnyPortIsOpened) {
  ports.Connect("COM1", moduleA);
  ports.Connect("COM2", moduleB);
  rig.StartProgram();
  EXPECT_EQ(rig.Lines(), (Lines{"Неверное содержимое файла конфигурации!", kEndLine}));
  EXPECT_EQ(exitCodes, std::vector<int>{kExitConfigurationRefused});
  EXPECT_EQ(window->Link.Port[0], nullptr);
  EXPECT_EQ(window->Link.Port[1], nullptr);
  EXPECT_EQ(Received(moduleA), Lines{});
  EXPECT_EQ(Received(moduleB), Lines{});
  EXPECT_EQ(Strip(), (Lines{"", kPortNotConnected, "", "", "", "", kPortNotConnected, "", "", ""}))
      << "no port is known before the start-up";
}

TEST_F(StartupTest, AValueThatFailsItsCheckEndsTheProgramWithTheCodeOfARefusedConfiguration) {
  ports.Connect("COM1", moduleA);
  ports.Connect("COM2", moduleB);
  std::string configuration = test::WorkingConfiguration();
  const std::string ringing = "Ring_percent=2.0";
  ASSERT_NE(configuration.find(ringing), std::string::npos);
  configuration.replace(configuration.find(ringing), ringing.size(), "Ring_percent=5");
  test::WriteFileBytes("mirel.ini", configuration);
  rig.StartProgram();
  const Lines lines = rig.Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 4].rfind("INI: АВАРИЯ! Коэффициент гармоник звонка", 0), 0u)
      << lines[lines.size() - 4];
  EXPECT_EQ(Tail(lines, 3),
            (Lines{"COM1: Канал деинициализирован", "COM2: Канал деинициализирован", kEndLine}));
  EXPECT_EQ(exitCodes, std::vector<int>{kExitConfigurationRefused});
  EXPECT_EQ(window->Form.CloseReason().rfind("configuration refused: INI: АВАРИЯ!", 0), 0u)
      << window->Form.CloseReason();
}

// ---------------------------------------------------------------------------------------------
// A start-up that goes wrong: each row arranges the modules, runs the start-up and, when the
// program stayed up, closes the main window.

struct FailureCase {
  const char* name;
  bool connectA = true;
  bool connectB = true;
  std::function<void(emu::PeltaModule& a, emu::PeltaModule& b)> arrange = {};
  int32_t speed = 19200;
  Lines startLines = {};    // the protocol after the first paint
  bool ends = false;        // the start-up closed the main window
  Lines closingLines = {};  // written by the later close, when the program stayed up
  Lines captions = {};      // message boxes
  Lines receivedA = {};
  Lines receivedB = {};
  Lines strip = {};  // the port strip, when the program stayed up
};
void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

emu::IdentificationOptions WrongText() {
  emu::IdentificationOptions options;
  options.text = "Orbex Pelta SIM module, fw 1.30";
  return options;
}

emu::IdentificationOptions ShortBlock() {
  emu::IdentificationOptions options;
  options.block.resize(kModuleInfoSize - 1);
  return options;
}

const std::string kInitA = "COM1 / 19200: Канал A инициализирован";
const std::string kInitB = "COM2 / 19200: Канал B инициализирован";
const std::string kBrokenLink = "отказ устройства - требуется перезапуск";
const Lines kPresentAndShutDown = {"speed request", "link check", "frame 11", "escape Z"};
// A port that did not open, or B's when it was not tried, shows its name and that it is not
// connected.
const Lines kNeitherConnected = {"COM1", kPortNotConnected, "", "", "",
                                 "COM2", kPortNotConnected, "", "", ""};
const Lines kOnlyAConnected = {"COM1", "19200",           "8", "N", "1",
                               "COM2", kPortNotConnected, "",  "",  ""};

const FailureCase kFailures[] = {
    {.name = "APortMissing",
     .connectA = false,
     .startLines = {kStartLine, "COM1: отсутствует"},
     .closingLines = {kEndLine},
     .captions = {"LastError - Init_bad_handle"},
     .strip = kNeitherConnected},
    {.name = "AModuleSilent",
     .arrange = [](auto& a, auto&) { a.SetEchoMode(emu::EchoMode::Silent); },
     .startLines = {kStartLine, "COM1: " + kBrokenLink, "COM1: Канал деинициализирован"},
     .closingLines = {kEndLine},
     .receivedA = {"speed request", "escape Z"},
     .strip = kNeitherConnected},
    {.name = "AModuleEchoesAnotherSpeed",
     .arrange = [](auto& a, auto&) { a.SetEchoMode(emu::EchoMode::WrongSpeedCode); },
     .startLines = {kStartLine, "COM1: " + kBrokenLink, "COM1: Канал деинициализирован"},
     .closingLines = {kEndLine},
     .receivedA = {"speed request", "escape Z"},
     .strip = kNeitherConnected},
    {.name = "AModuleSwitchedOff",
     .arrange = [](auto& a, auto&) { a.PowerOff(); },
     .startLines = {kStartLine, "COM1: устройство выключено", "COM1: Канал деинициализирован"},
     .closingLines = {kEndLine},
     .strip = kNeitherConnected},
    {.name = "AModuleNotAcceptingData",
     .arrange = [](auto& a, auto&) { a.SetAcceptingData(false); },
     .startLines = {kStartLine, "COM1: устройство отключено", "COM1: Канал деинициализирован"},
     .closingLines = {kEndLine},
     .strip = kNeitherConnected},
    {.name = "ASpeedNotInTheTable",
     .speed = 14400,
     .startLines = {kStartLine, "COM1: недопустимая скорость", "COM1: Канал деинициализирован"},
     .closingLines = {kEndLine},
     .receivedA = {"escape Z"},
     .strip = kNeitherConnected},
    {.name = "ANotIdentified",
     .arrange = [](auto& a, auto&) { a.SetIdentification(WrongText()); },
     .startLines = {kStartLine, kInitA, "ТЧ-A: АВАРИЯ! Имитатор не готов к работе",
                    "COM1: Канал деинициализирован", kEndLine},
     .ends = true,
     .receivedA = {"speed request", "link check", "escape Z"}},
    {.name = "BPortMissing",
     .connectB = false,
     .startLines = {kStartLine, kInitA, "COM2: отсутствует"},
     .closingLines = {"COM1: Канал деинициализирован", kEndLine},
     .captions = {"LastError - Init_bad_handle"},
     .receivedA = kPresentAndShutDown,
     .strip = kOnlyAConnected},
    {.name = "BModuleSilent",
     .arrange = [](auto&, auto& b) { b.SetEchoMode(emu::EchoMode::Silent); },
     .startLines = {kStartLine, kInitA, "COM2: " + kBrokenLink, "COM2: Канал деинициализирован"},
     .closingLines = {"COM1: Канал деинициализирован", kEndLine},
     .receivedA = kPresentAndShutDown,
     .receivedB = {"speed request", "escape Z"},
     .strip = kOnlyAConnected},
    {.name = "BNotIdentified",
     .arrange = [](auto&, auto& b) { b.SetIdentification(ShortBlock()); },
     .startLines = {kStartLine, kInitA, kInitB, "ТЧ-B: АВАРИЯ! Имитатор не готов к работе",
                    "COM2: Канал деинициализирован", "COM1: Канал деинициализирован", kEndLine},
     .ends = true,
     .receivedA = kPresentAndShutDown,
     .receivedB = {"speed request", "link check", "escape Z"}},
};

class StartupFailureTest : public StartupTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailureTest, ReportsAndStaysUpOrEnds) {
  const FailureCase& row = GetParam();
  if (row.connectA) ports.Connect("COM1", moduleA);
  if (row.connectB) ports.Connect("COM2", moduleB);
  if (row.arrange) row.arrange(moduleA, moduleB);
  test::WriteFileBytes("mirel.ini", test::WorkingConfiguration("PSTN", row.speed));
  rig.StartProgram();

  EXPECT_EQ(rig.Lines(), row.startLines);
  EXPECT_EQ(exitCodes, row.ends ? std::vector<int>{kExitIdentificationFailed} : std::vector<int>{});
  EXPECT_EQ(operatorServices.Captions(), row.captions);
  EXPECT_EQ(window->Closing(), row.ends);
  if (!row.ends) {
    EXPECT_EQ(Strip(), row.strip);
    // Nothing configured, no module left behind unidentified.
    EXPECT_EQ(window->Link.IsModulePresent(1), 0);
    window->Form.Close();
    EXPECT_EQ(Tail(rig.Lines(), row.closingLines.size()), row.closingLines);
    EXPECT_EQ(exitCodes, std::vector<int>{0});
  }
  EXPECT_EQ(Received(moduleA), row.receivedA);
  EXPECT_EQ(Received(moduleB), row.receivedB);
}

INSTANTIATE_TEST_SUITE_P(Rows, StartupFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, ThePortStripShowsAPortThatDidNotOpen) {
  ports.Connect("COM1", moduleA);
  moduleA.PowerOff();
  test::WriteFileBytes("mirel.ini", test::WorkingConfiguration());
  rig.StartProgram();
  EXPECT_EQ(Strip(), kNeitherConnected) << "B is not tried";
  EXPECT_EQ(window->Link.Port[0], nullptr) << "a port object whose open failed is discarded";
}

}  // namespace
}  // namespace mirel
