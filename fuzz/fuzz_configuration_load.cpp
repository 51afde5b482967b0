// Configuration files through the whole-configuration load of every mode: valid sections with a
// few keys changed, by the input, to plausible values or raw bytes, or removed. The load never
// crashes, asks the window to close exactly when it fails, and a file saved after a successful
// load loads again. The check of a whole file without its load agrees with the load.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "mainwindow/whole_configuration.h"
#include "support/ini_sections.h"
#include "support/rig.h"

namespace {

using mirel::test::IniSection;
using mirel::test::NamedSection;

constexpr std::string_view kValues[] = {
    "0",     "1",     "-1",  "2",     "3",    "4",   "6",        "12",       "13",          "0.016",
    "0.017", "0.5",   "5",   "10",    "25",   "-48", "80",       "-80.1",    "1000",        "99999",
    "-4000", "4000",  "127", "128",   "nan",  "inf", "1e39",     "-1e39",    "abc",         "",
    "12*#",  "ABCD0", "a1",  "65536", "-0.0", " 7 ", "flat.cma", "flat.cmd", "missing.cma",
};

// Reads the input one byte at a time; past its end every read gives 0.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  std::string Value() {
    const uint8_t choice = Byte();
    if (choice < 224) return std::string(kValues[choice % std::size(kValues)]);
    std::string raw;
    for (uint8_t length = Byte() % 100; length > 0; --length) {
      const char c = static_cast<char>(Byte());
      if (c != '\r' && c != '\n') raw.push_back(c);
    }
    return raw;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// The valid sections with a few keys changed or removed, as the input says.
std::vector<NamedSection> Sections(Input& input) {
  std::vector<NamedSection> sections = mirel::test::ValidChannelSections();
  for (int changes = input.Byte() % 5; changes > 0; --changes) {
    IniSection& keys = sections[input.Byte() % sections.size()].keys;
    if (keys.empty()) continue;
    const auto key = keys.begin() + input.Byte() % keys.size();
    if (input.Byte() % 4 == 0) {
      keys.erase(key);
    } else {
      key->second = input.Value();
    }
  }
  return sections;
}

constexpr mirel::OperatingMode kModes[] = {mirel::OperatingMode::PSTN, mirel::OperatingMode::VF2,
                                           mirel::OperatingMode::VF24, mirel::OperatingMode::VF4,
                                           mirel::OperatingMode::LL4};

// The fuzz run's working folder, entered once and removed at exit: the files of one input
// replace the last one's.
void EnterWorkingFolder() {
  static char folder[] = "/tmp/mirel-fuzz-configuration-XXXXXX";
  static const bool entered = [] {
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) return false;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    mirel::test::WriteCharacteristicFiles();
    return true;
  }();
  if (!entered) std::abort();
}

// The main window's model, built once: its labels keep what the last load showed, as they do in
// the program.
mirel::MainForm& Window() {
  static mirel::MainForm form;
  return form;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterWorkingFolder();
  Input input(data, size);
  const uint8_t first = input.Byte();
  const mirel::OperatingMode mode = kModes[first % std::size(kModes)];
  mirel::test::WriteIni("in.ini", Sections(input));
  // The program state the load works on, its commands recorded.
  mirel::test::Rig program({.sender = mirel::test::RigSender::kRecording});
  mirel::Panel& panel = Window().ModePanel(mode);
  const mirel::IniFile in = mirel::ReadIniFile("in.ini");
  // The check without the load finds what the load finds, and sends nothing.
  const bool passes = !mirel::CheckConfiguration(program.context, panel, mode, in);
  if (program.closeRequests != 0 || program.sender.Attempts() != 0) std::abort();
  const mirel::ActionResult result = mirel::ApplyConfiguration(program.context, panel, mode, in);
  const bool loaded = program.closeRequests == 0;
  if (loaded != passes) std::abort();
  if (!loaded && result.kind != mirel::ActionResult::Kind::kFileRefused) std::abort();
  // Saving syncs the file to the disk: only a few inputs take that time.
  if (!loaded || first != 0) return 0;
  std::remove("out.ini");
  mirel::ConfigurationSave save("out.ini", "out.ini");
  mirel::StoreAllSettings(program.context, mode, {}, save);
  save.Finish(program.protocol);
  mirel::test::Rig again({.sender = mirel::test::RigSender::kRecording});
  mirel::ApplyConfiguration(again.context, panel, mode, mirel::ReadIniFile("out.ini"));
  if (again.closeRequests != 0) std::abort();
  return 0;
}
