// Cost of reading a whole configuration through the INI-file functions (the settings readers take
// about 150 keys from one file, each call naming the file again), of writing one key, and of the
// save-all command of the configuration menu.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ini_file.h"
#include "support/rig.h"

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// A configuration of the usual size: 15 sections, 150 keys, CR LF line ends.
std::string TypicalFile(Keys& keys) {
  std::string text;
  const char* sections[] = {"WindowsParam", "COMPortParameters",
                            "WorkMode",     "SimASetting",
                            "SimBSetting",  "RestASetting",
                            "RestBSetting", "HybASetting",
                            "HybBSetting",  "PhStASetting",
                            "PhStBSetting", "SpareA",
                            "SpareB",       "SpareC",
                            "SpareD"};
  for (const char* section : sections) {
    text += std::string("[") + section + "]\r\n";
    for (int i = 0; i < 10; ++i) {
      const std::string key = "Parameter_" + std::to_string(i) + "_dB";
      text += key + "=" + std::to_string(i * 1.5) + "\r\n";
      keys.emplace_back(section, key);
    }
    text += "\r\n";
  }
  return text;
}

class IniFixture : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State&) override {
    folder_ = (std::filesystem::temp_directory_path() / "mirel-bench-XXXXXX").string();
    if (mkdtemp(folder_.data()) == nullptr) std::abort();
    path_ = folder_ + "/mirel.ini";
    keys_.clear();
    bytes_ = TypicalFile(keys_);
    std::ofstream(path_, std::ios::binary) << bytes_;
  }
  void TearDown(const benchmark::State&) override { std::filesystem::remove_all(folder_); }

 protected:
  std::string folder_;
  std::string path_;
  std::string bytes_;
  Keys keys_;
};

BENCHMARK_F(IniFixture, ReadAllKeysByFileName)(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& [section, key] : keys_) {
      benchmark::DoNotOptimize(mirel::ReadIniString(path_, section, key, "0.0"));
    }
  }
}

BENCHMARK_F(IniFixture, ReadAllKeysFromOneParse)(benchmark::State& state) {
  for (auto _ : state) {
    const mirel::IniFile file(bytes_);
    for (const auto& [section, key] : keys_) benchmark::DoNotOptimize(file.Find(section, key));
  }
}

BENCHMARK_F(IniFixture, WriteOneKey)(benchmark::State& state) {
  int value = 0;
  for (auto _ : state) {
    mirel::IniFileEdit edit(path_);
    edit.Set("PhStBSetting", "Parameter_9_dB", std::to_string(value++ % 2));
    edit.Commit();
  }
}

// The menu's save-all into a new file: both windows, the ports, the mode and the eight channel
// sections, about 150 keys.
void SaveAllIntoANewFile(benchmark::State& state) {
  mirel::test::Rig rig(
      {.folder = mirel::test::RigFolder::kFresh, .start = mirel::test::RigStart::kWindow});
  const std::string file = rig.folder->Path() + "/all.ini";
  for (auto _ : state) {
    std::filesystem::remove(file);
    rig.operatorServices.AnswerFileDialog(file);
    rig.window->Form.FindMenuItem("N4")->Click();
  }
  if (rig.protocol.Lines().size() != static_cast<size_t>(state.iterations()))
    state.SkipWithError("a save failed");
}
BENCHMARK(SaveAllIntoANewFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
