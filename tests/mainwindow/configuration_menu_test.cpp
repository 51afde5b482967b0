// The configuration menu of the main window, against two emulated modules.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_codes.h"
#include "commands/file_names.h"
#include "emulator_serial.h"
#include "link/sim.h"
#include "mainwindow/tform1.h"
#include "pelta_module.h"
#include "platform/ini_file.h"
#include "support/ini_sections.h"
#include "support/rig.h"

namespace mirel::test {
namespace {

// The channel number indexes module_, Records.CurrentSettings and Link.Port alike, so 0 means
// channel A in each of the three.
constexpr int kA = 0;
constexpr int kB = 1;
constexpr char kFilter[] = "Файлы конфигурации (*.ini)|*.ini|Все файлы (*.*)|*.*";

// Window positions are stored as unsigned 32-bit text: 4294967292 is 2^32 - 4, which the window
// takes as a left edge of -4. A read of the whole configuration refuses a file that lacks this
// section.
const NamedSection kWindows = {"WindowsParam",
                               {{"MainHeight", "420"},
                                {"MainLeft", "4294967292"},
                                {"MainTop", "19"},
                                {"MainWidth", "800"},
                                {"ProtHeight", "167"},
                                {"ProtLeft", "0"},
                                {"ProtTop", "408"},
                                {"ProtWidth", "800"}}};

// The main window with both modules emulated, opened and identified, in a fresh working folder.
class ConfigurationMenuTest : public testing::Test {
 protected:
  // Members are initialised before this body runs, so the rig has already made its fresh folder
  // and opened the window when the files are written.
  ConfigurationMenuTest() { WriteCharacteristicFiles(); }

  // The item must exist in the form, because the result of the lookup is dereferenced directly.
  void Click(const char* item) { window_.Form.FindMenuItem(item)->Click(); }
  std::vector<std::string> Lines() const { return rig_.Lines(); }
  // Takes the first word of each command in the order of arrival and keeps repeats, so a command
  // {17, 2} contributes 17. A command without words makes at(0) throw, which fails the test.
  std::vector<uint16_t> CodesReceived(int channel) const {
    std::vector<uint16_t> codes;
    for (const emu::CommandRecord& command : module_[channel].Commands()) {
      codes.push_back(command.words.at(0));
    }
    return codes;
  }
  std::string InFolder(const char* name) const { return rig_.folder->Path() + "/" + name; }

  // Must stay the first data member: the references below bind to parts of it, and members are
  // initialised in declaration order.
  Rig rig_{{.moduleA = true,
            .moduleB = true,
            .folder = RigFolder::kFresh,
            .start = RigStart::kWindowIdentified}};
  // A reference to the array itself, not a pointer, so the size 2 stays part of the type.
  emu::PeltaModule (&module_)[2] = rig_.module;
  RecordingOperator& operator_ = rig_.operatorServices;
  std::vector<int>& exits_ = rig_.exitCodes;
  TForm1& window_ = *rig_.window;
};

// No answer is queued with AnswerFileDialog, so both dialogs end as cancelled.
TEST_F(ConfigurationMenuTest, CancelledDialogsChangeNothing) {
  Click("Read");
  Click("N4");
  const std::vector<ShownFileDialog> dialogs = operator_.FileDialogs();
  // An assertion, not an expectation, because the lines below index both elements.
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_FALSE(dialogs[0].save);
  EXPECT_EQ(dialogs[0].options.filter, kFilter);
  EXPECT_TRUE(dialogs[1].save);
  EXPECT_EQ(dialogs[1].options.filter, kFilter);
  EXPECT_EQ(dialogs[1].options.defaultExtension, "ini");
  EXPECT_TRUE(dialogs[1].options.promptOverwrite);
  EXPECT_TRUE(dialogs[1].options.promptCreate);
  EXPECT_TRUE(dialogs[1].options.hideReadOnly);
  // Even the heading line is absent, so it is written after a file has been chosen and not when
  // the menu item is clicked.
  EXPECT_EQ(Lines(), std::vector<std::string>{});
  EXPECT_TRUE(module_[kA].Commands().empty());
  EXPECT_EQ(window_.OperatingMode, OperatingMode::PSTN);
  EXPECT_FALSE(std::filesystem::exists("mirel.ini"));
}

TEST_F(ConfigurationMenuTest, ReadAllOfAFileWithoutWindowSectionEndsTheProgram) {
  WriteIni("other.ini", ValidChannelSections());
  // The answer has to be queued before the click, since the dialog runs inside it.
  operator_.AnswerFileDialog(InFolder("other.ini"));
  Click("Read");
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Чтение всех параметров из файла конфигурации " + InFolder("other.ini"));
  EXPECT_EQ(lines[1], "Неверное содержимое файла конфигурации!");
  EXPECT_EQ(lines.back(), "Завершение работы программы Mirel") << "the shut-down ran";
  EXPECT_EQ(exits_, std::vector<int>{kExitConfigurationRefused});
  // The whole list is compared, so no settings command went out before the shut-down even though
  // the channel sections were valid.
  EXPECT_EQ(CodesReceived(kA), std::vector<uint16_t>{Code(CommandCode::Shutdown)})
      << "nothing was applied";
}

// The file's mode is taken; the station comes off both lines first, and the hybrid and station
// sections, which VF4 does not use, are not read (here they are invalid).
TEST_F(ConfigurationMenuTest, ReadAllOfAFourWireFileInPstnTakesTheStationOff) {
  std::vector<NamedSection> sections = {kWindows, {"WorkMode", {{"Mode", "VF4"}}}};
  // Each section is a copy, so emptying its keys leaves the source untouched. The name stays in
  // the file with nothing under it, and a reader that did look there would have to refuse it.
  for (NamedSection section : ValidChannelSections()) {
    if (section.name.starts_with("Hyb") || section.name.starts_with("PhSt")) section.keys = {};
    sections.push_back(section);
  }
  WriteIni("vf4.ini", sections);
  operator_.AnswerFileDialog(InFolder("vf4.ini"));
  Click("Read");
  EXPECT_EQ(window_.OperatingMode, OperatingMode::VF4);
  EXPECT_EQ(&window_.Form.CurrentPanel(), &window_.Form.ModePanel(OperatingMode::VF4));
  EXPECT_EQ(window_.Form.WindowPlacement().Bounds().left, -4);
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Режим VF4 - \"Четырёхпроводный канал ТЧ\"");
  // The relay code is worked out per channel: B ends with 4 while A's last command, checked below,
  // carries 2.
  EXPECT_EQ(lines.back(), "РЛ-B: Код реле =  0X4");
  for (const int channel : {kA, kB}) {
    const std::vector<uint16_t> codes = CodesReceived(channel);
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[0], Code(CommandCode::SetRingAndFeed));
    // Word 1 is the new station state, and 0 turns the station off. It has to follow the ring and
    // feed command and come before the settings of the new mode.
    EXPECT_EQ(module_[channel].Commands()[1].words,
              (std::vector<uint16_t>{Code(CommandCode::SetStationState), 0}));
    // The relays switch last, once the settings for the new mode are in the module.
    EXPECT_EQ(codes.back(), Code(CommandCode::SetRelays));
    for (const uint16_t code :
         {Code(CommandCode::SetHybridCode), Code(CommandCode::SetStationSignals)}) {
      EXPECT_EQ(std::count(codes.begin(), codes.end(), code), 0);
    }
  }
  EXPECT_EQ(module_[kA].Commands().back().words, (std::vector<uint16_t>{17, 2}));
  EXPECT_EQ(window_.Form.FindLabel("Label195")->Text(), "2.0 км");
  EXPECT_EQ(window_.Form.FindLabel("Label160")->Text(), "Затухание");
  EXPECT_TRUE(exits_.empty());
}

TEST_F(ConfigurationMenuTest, ChannelSavesWriteOnlyWhatTheModeUses) {
  // The mode is set directly, without its menu item, so no mode change runs. LL4 has to come
  // first: the check that no file appears would mean nothing after a save that does write one.
  window_.OperatingMode = OperatingMode::LL4;
  Click("A1");
  EXPECT_FALSE(std::filesystem::exists("mirel.ini"));
  window_.OperatingMode = OperatingMode::VF4;
  Click("A1");
  // The defaults are picked to tell a missing key from a written one. Here "" is the default, so
  // "0.0" can come only from the file; where "none" is both default and expected, the key must be
  // absent.
  EXPECT_EQ(ReadIniString("mirel.ini", "SimASetting", "AttValue_dB", ""), "0.0");
  EXPECT_EQ(ReadIniString("mirel.ini", "RestASetting", "Line_km", ""), "0.0");
  EXPECT_EQ(ReadIniString("mirel.ini", "HybASetting", "Reflect_Code", "none"), "none");
  window_.OperatingMode = OperatingMode::PSTN;
  Click("B1");
  // The key exists with an empty value, because B has no number; a missing key would return
  // "none".
  EXPECT_EQ(ReadIniString("mirel.ini", "PhStBSetting", "PhoneNumber", "none"), "");
  EXPECT_EQ(ReadIniString("mirel.ini", "HybBSetting", "Reflect_Code", ""), "0");
  EXPECT_EQ(ReadIniString("mirel.ini", "PhStASetting", "Ring_Hz", "none"), "none");
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}

TEST_F(ConfigurationMenuTest, WindowSaveIntoAReadOnlyFileIsReported) {
  // The file must exist before its permissions can be taken away. The mode bits hold back an
  // ordinary user only, so the test needs to run without root rights.
  WriteFileBytes("mirel.ini", "");
  chmod("mirel.ini", 0444);
  Click("N1");
  EXPECT_EQ(Lines(), std::vector<std::string>{
                         "АВАРИЯ! Ошибка записи в секцию [WindowsParam] файла конфигурации "
                         "mirel.ini"});
}

TEST_F(ConfigurationMenuTest, SaveAllIntoAReadOnlyFileWritesThirteenFailureLines) {
  const std::string file = InFolder("locked.ini");
  WriteFileBytes(file, "");
  chmod(file.c_str(), 0444);
  operator_.AnswerFileDialog(file);
  Click("N4");
  const std::vector<std::string> lines = Lines();
  // One heading and thirteen failures. A section that cannot be written does not end the save: the
  // first failure stands at index 1 and that of the last section at index 13.
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], "Запись всех параметров в файл конфигурации " + file);
  EXPECT_EQ(lines[1], "АВАРИЯ! Ошибка записи в секцию [WindowsParam] файла конфигурации " + file);
  EXPECT_EQ(lines[2],
            "АВАРИЯ! Ошибка записи в секцию [COMPortParameters] файла конфигурации " + file);
  EXPECT_EQ(lines[13], "АВАРИЯ! Ошибка записи в секцию [PhStBSetting] файла конфигурации " + file);
}

// A save-all into a new file writes every section in the formats of the configuration file: the
// window and port keys with their one blank before the number, the file names in code page 1251.
TEST_F(ConfigurationMenuTest, SaveAllIntoANewFileWritesEveryKeyInItsFormat) {
  // The left edge of -8 is written as unsigned 32-bit text, 2^32 - 8 = 4294967288.
  window_.Form.WindowPlacement().Set({.left = -8, .top = 30, .width = 800, .height = 420});
  window_.ProtocolPlacement.Set({.left = 0, .top = 500, .width = 640, .height = 200});
  window_.OperatingMode = OperatingMode::VF4;
  ChannelSettings& a = window_.Records.CurrentSettings[kA];
  a.AttValue_dB = 12.5f;
  a.AttHit_dB = 3;
  // Times are written with three decimals and levels with one, so 0.25 s becomes 0.250 and the 3
  // dB above becomes 3.0.
  a.AttHit_1_s = 0.25f;
  a.FormFiltr_N = -1;
  // The name is given in the source's encoding and comes out as one byte per letter: the six
  // letters before the dot are the bytes CA E0 E1 E5 EB FC in the expected text.
  ASSERT_TRUE(SetFileName(a.FormFiltrAmp_Name, "Кабель.cma"));
  a.Ring_Hz = 25;
  a.Ring_percent = 3;
  a.DC_V = -48;
  // The digit zero is stored as 10, so {2, 10, 2} is saved as 202. The length set below decides
  // how many elements count.
  const int16_t number[] = {2, 10, 2};
  std::copy(std::begin(number), std::end(number), a.PhoneNumber);
  a.PhoneNumberLength = 3;
  ChannelSettings& b = window_.Records.CurrentSettings[kB];
  b.Noise_Flag = 0;
  b.Reflect_Code = 100;
  b.InAttValue_dB = -7.5f;
  b.OutAttValue_dB = 60;
  b.Line_km = 2;
  b.Dial_Hz = 425;  // the ring-back tone subscriber A hears comes from B's module
  const std::string file = InFolder("all.ini");
  operator_.AnswerFileDialog(file);
  Click("N4");
  EXPECT_EQ(Lines(),
            std::vector<std::string>{"Запись всех параметров в файл конфигурации " + file});
  const std::string text = ReadFileBytes(file);
  EXPECT_TRUE(text.starts_with("[WindowsParam]\r\n")) << text;
  // Each entry is one unbroken run of the file, looked up separately. Within an entry the order of
  // keys and sections is fixed; what lies between two entries is not compared. A comma, not a line
  // break, ends an entry.
  for (const char* lines : {
           "[WindowsParam]\r\nMainHeight= 420\r\nMainLeft= 4294967288\r\nMainTop= 30\r\n"
           "MainWidth= 800\r\nProtHeight= 200\r\nProtLeft= 0\r\nProtTop= 500\r\n"
           "ProtWidth= 640\r\n"
           "[COMPortParameters]\r\nPortA= 1\r\nPortB= 2\r\nSpeed= 19200\r\n"
           "[WorkMode]\r\nMode=VF4\r\n"
           "[SimASetting]\r\nAttValue_dB=12.5\r\nAttHit_dB=3.0\r\nAttHit_1_s=0.250\r\n",
           "dF_Hz=0.0\r\nFormFiltr_N=-1.0\r\nFormFiltrAmp_Name=\xCA\xE0\xE1\xE5\xEB\xFC.cma\r\n"
           "FormFiltrGrD_Name=\r\n",
           "[SimBSetting]\r\nAttValue_dB=0.0\r\n",
           "Noise_2_s=0.000\r\nNoise_Flag=1\r\nHarm_2_dBm=0.0\r\n",
           "SimDelay_s=0.000\r\n[HybASetting]\r\nReflect_Code=0\r\n"
           "[HybBSetting]\r\nReflect_Code=100\r\n"
           "[RestASetting]\r\nInAttValue_dB=0.0\r\nOutAttValue_dB=0.0\r\nLine_km=0.0\r\n"
           "[RestBSetting]\r\nInAttValue_dB=-7.5\r\nOutAttValue_dB=60.0\r\nLine_km=2.0\r\n"
           "[PhStASetting]\r\nRing_Hz=25.0\r\nRing_percent=3.0\r\nRing_1_s=0.000\r\n"
           "Ring_2_s=0.000\r\nDC_V=-48.0\r\nDC_V_invert=0\r\nDial_Hz=425.0\r\n",
           "BUSY_2_s=0.000\r\nPhoneNumber=202\r\n[PhStBSetting]\r\nRing_Hz=0.0\r\n",
       }) {
    EXPECT_NE(text.find(lines), std::string::npos) << lines << "\nin\n" << text;
  }
}

// A port that never opened is saved as configured: its number and the speed it was to run at;
// without a port object, the working configuration's values stay.
TEST_F(ConfigurationMenuTest, SaveAllKeepsTheConfiguredPortOfALinkThatNeverOpened) {
  WriteIni("mirel.ini",
           {{"COMPortParameters", {{"PortA", "5"}, {"PortB", "6"}, {"Speed", "38400"}}}});
  window_.Link.Port[kB] = std::make_unique<SIM>(rig_.services, 7, 57600);  // no such port
  ASSERT_FALSE(window_.Link.Port[kB]->IsOpen());
  // A is left without a port object, so its number must come from mirel.ini (5). B's object
  // overrides both the 6 and the shared speed 38400 with 7 and 57600.
  window_.Link.Port[kA].reset();
  const std::string file = InFolder("ports.ini");
  operator_.AnswerFileDialog(file);
  Click("N4");
  EXPECT_EQ(ReadIniInt(file, "COMPortParameters", "PortA", 0), 5);
  EXPECT_EQ(ReadIniInt(file, "COMPortParameters", "PortB", 0), 7);
  EXPECT_EQ(ReadIniInt(file, "COMPortParameters", "Speed", 0), 57600);
}

}  // namespace
}  // namespace mirel::test
