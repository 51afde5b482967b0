// pelta-channel: applies the software channel to an audio file, with the module states a
// configuration leaves in the modules or with saved module states.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "channel/audio/audio_file.h"
#include "configured_modules.h"
#include "connection.h"
#include "level_reference.h"
#include "program_version.h"
#include "state_file.h"

namespace {

namespace fs = std::filesystem;
using mirel::channel::AudioFile;
using mirel::channel::Connection;

constexpr char kUsage[] =
    "usage: pelta-channel --config FILE --from A|B [--seed N] IN OUT\n"
    "       pelta-channel --state-a FILE --state-b FILE --from A|B [--seed N] IN OUT\n"
    "\n"
    "Passes the audio file IN through the software channel from subscriber A's side to B's\n"
    "(--from A) or back (--from B) and writes what the other side hears to OUT, at IN's sample\n"
    "rate and in its format (WAV, FLAC and the others of libsndfile; several channels are mixed\n"
    "and the result written to each). OUT is longer than IN by the path's delay.\n"
    "  --config FILE    a Mirel configuration (mirel.ini): its mode and settings, applied as\n"
    "                   Mirel applies them; characteristic files are read beside it. In PSTN the\n"
    "                   call is put through first (the caller dials, the other side answers)\n"
    "  --state-a FILE, --state-b FILE\n"
    "                   the modules' states as pelta-emu saves them (console: a state)\n"
    "  --seed N         seed of the noise (default: a random one); the seed is printed, and the\n"
    "                   same seed repeats a run exactly\n"
    "  --version        print the version and exit\n"
    "Levels: full scale is +3.14 dBm0 (0 dBm0 is a sine of peak 0.697).\n";

struct Options {
  std::string config, stateA, stateB, in, out;
  int from = -1;
  std::optional<uint64_t> seed;
};

std::optional<uint64_t> ParseSeed(const char* text) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-') return std::nullopt;
  return value;
}

// Options, or nothing after printing why they are wrong (or the usage, when asked for).
std::optional<Options> ParseOptions(int argc, char** argv, int& exitCode) {
  Options o;
  exitCode = 2;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      exitCode = 0;
      return std::nullopt;
    }
    if (option == "--version") {
      std::printf("pelta-channel %s\n", std::string(mirel::kProgramVersion).c_str());
      exitCode = 0;
      return std::nullopt;
    }
    if (!option.starts_with("--")) {
      files.emplace_back(option);
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "pelta-channel: %s needs a value\n%s", argv[i], kUsage);
      return std::nullopt;
    }
    const std::string value = argv[++i];
    if (option == "--config") {
      o.config = value;
    } else if (option == "--state-a") {
      o.stateA = value;
    } else if (option == "--state-b") {
      o.stateB = value;
    } else if (option == "--from" && (value == "A" || value == "B")) {
      o.from = value == "A" ? 0 : 1;
    } else if (option == "--seed" && ParseSeed(value.c_str())) {
      o.seed = ParseSeed(value.c_str());
    } else {
      std::fprintf(stderr, "pelta-channel: bad option %s %s\n%s", argv[i - 1], value.c_str(),
                   kUsage);
      return std::nullopt;
    }
  }
  const bool fromConfig = !o.config.empty() && o.stateA.empty() && o.stateB.empty();
  const bool fromStates = o.config.empty() && !o.stateA.empty() && !o.stateB.empty();
  if (files.size() != 2 || o.from < 0 || !(fromConfig || fromStates)) {
    std::fputs(kUsage, stderr);
    return std::nullopt;
  }
  o.in = files[0];
  o.out = files[1];
  return o;
}

bool ReadState(const std::string& path, mirel::emu::ModuleState& state) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  if (!file) {
    std::fprintf(stderr, "pelta-channel: cannot read %s\n", path.c_str());
    return false;
  }
  std::string error;
  const auto read = mirel::channel::ReadStateJson(text.str(), error);
  if (!read) {
    std::fprintf(stderr, "pelta-channel: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  state = *read;
  return true;
}

// The module states of the options; characteristic files are read beside the configuration.
bool ModuleStates(const Options& o, mirel::emu::ModuleState (&states)[2]) {
  if (o.config.empty()) return ReadState(o.stateA, states[0]) && ReadState(o.stateB, states[1]);
  const fs::path config = fs::absolute(o.config);
  std::error_code failure;
  fs::current_path(config.parent_path(), failure);
  if (failure) {
    std::fprintf(stderr, "pelta-channel: %s: %s\n", config.parent_path().c_str(),
                 failure.message().c_str());
    return false;
  }
  const mirel::channel::ConfiguredModules modules =
      mirel::channel::ModulesFromConfiguration(config.filename().string(), o.from);
  for (const std::string& alarm : modules.alarms) {
    std::fprintf(stderr, "pelta-channel: %s\n", alarm.c_str());
  }
  if (!modules.ok) {
    std::fprintf(stderr, "pelta-channel: %s: %s\n", o.config.c_str(), modules.error.c_str());
    return false;
  }
  states[0] = modules.modules[0];
  states[1] = modules.modules[1];
  return true;
}

const char* WiringName(mirel::channel::Wiring wiring) {
  switch (wiring) {
    case mirel::channel::Wiring::PSTN:
      return "PSTN";
    case mirel::channel::Wiring::VF2:
      return "VF2";
    case mirel::channel::Wiring::VF24:
      return "VF24";
    case mirel::channel::Wiring::VF4:
      return "VF4";
    case mirel::channel::Wiring::LL4:
      return "LL4";
    case mirel::channel::Wiring::Open:
      break;
  }
  return "open (no path between the subscribers)";
}

}  // namespace

int main(int argc, char** argv) {
  int exitCode = 0;
  std::optional<Options> options = ParseOptions(argc, argv, exitCode);
  if (!options) return exitCode;
  options->in = fs::absolute(options->in).string();
  options->out = fs::absolute(options->out).string();

  mirel::channel::AudioRead read = mirel::channel::ReadAudioFile(options->in);
  if (!read.error.empty()) {
    std::fprintf(stderr, "pelta-channel: %s\n", read.error.c_str());
    return 1;
  }
  AudioFile& audio = read.file;
  mirel::emu::ModuleState states[2];
  if (!ModuleStates(*options, states)) return 1;

  const uint64_t seed = options->seed ? *options->seed : std::random_device{}();
  Connection connection(seed);
  connection.Configure(states[0], states[1]);
  const int from = options->from;
  const double delay_samples = connection.PathDelaySamples(from);
  std::fprintf(stderr, "pelta-channel: %s, %c to %c, delay %.1f ms, seed %llu\n",
               WiringName(connection.Wiring().wiring), from == 0 ? 'A' : 'B', from == 0 ? 'B' : 'A',
               delay_samples / mirel::channel::kSampleRate_Hz * 1000,
               static_cast<unsigned long long>(seed));

  constexpr double kRate = mirel::channel::kSampleRate_Hz;
  std::vector<float> sent = audio.samples;
  if (const std::string error = mirel::channel::Resample(sent, audio.rate, kRate); !error.empty()) {
    std::fprintf(stderr, "pelta-channel: %s: %s\n", options->in.c_str(), error.c_str());
    return 1;
  }
  // Room for the delay and the filters' tails, so that nothing of the input is lost.
  const size_t tail = static_cast<size_t>(delay_samples) + static_cast<size_t>(kRate / 20);
  sent.resize(sent.size() + tail, 0.0f);
  const std::vector<float> silence(sent.size(), 0.0f);
  std::vector<float> heard(sent.size()), echo(sent.size());
  connection.Process(from == 0 ? sent.data() : silence.data(),
                     from == 0 ? silence.data() : sent.data(),
                     from == 0 ? echo.data() : heard.data(), from == 0 ? heard.data() : echo.data(),
                     static_cast<int>(sent.size()));

  const size_t length =
      audio.samples.size() +
      static_cast<size_t>(std::ceil(static_cast<double>(tail) * audio.rate / kRate));
  std::string error = mirel::channel::Resample(heard, kRate, audio.rate);
  audio.samples = std::move(heard);
  audio.samples.resize(length, 0.0f);
  if (error.empty()) error = mirel::channel::WriteAudioFile(options->out, audio);
  if (!error.empty()) {
    std::fprintf(stderr, "pelta-channel: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
