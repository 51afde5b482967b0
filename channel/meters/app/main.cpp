// pelta-meter: measures a channel back from a recorded input/output pair, and generates the test
// signals it measures with.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "channel/audio/audio_file.h"
#include "channel/level_reference.h"
#include "channel/meters/meter_report.h"
#include "channel/meters/pair_meter.h"
#include "channel/meters/test_signals.h"
#include "program_version.h"
#include "response_plot.h"

namespace {

using mirel::meters::BodyKind;
using mirel::meters::SectionSpec;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr double kRate_Hz = mirel::channel::kSampleRate_Hz;
// Longer recordings are refused: the meter holds them in memory.
constexpr double kMaxFileSeconds = 600.0;

constexpr char kUsage[] =
    "usage: pelta-meter IN OUT [--json] [--plot FILE.png [--cma FILE.cma] [--cmd FILE.cmd]]\n"
    "       pelta-meter --generate KIND FILE [--level DBM0] [--seconds S] [--frequency HZ]\n"
    "\n"
    "Measures what a channel did to a test signal: IN is the signal sent, OUT the recording of\n"
    "what came out (WAV, FLAC or another format of libsndfile, one channel, 1 ... 768 kHz).\n"
    "It prints level, delay, frequency offset, signal-to-noise, noise, phase jitter, phase\n"
    "hits, the level's hits and drift, impulse noise, harmonic distortion, and attenuation\n"
    "and group delay across the band.\n"
    "  --json           print the measurement as JSON instead of a table\n"
    "  --plot FILE.png  draw the attenuation and group delay against the characteristic files\n"
    "  --cma, --cmd     the amplitude and group-delay files to draw them against\n"
    "\n"
    "--generate writes a test signal (mono 32-bit float WAV at 10000 Hz). KIND is\n"
    "  sequence   silence, a tone and the multitone, each after a sync chirp (14.35 s)\n"
    "  tone       a tone (default 1020 Hz, 5 s)\n"
    "  multitone  63 tones 300 ... 3400 Hz (3 s)\n"
    "  sweep      a linear sweep 200 ... 3600 Hz (4 s)\n"
    "  silence    the idle channel, for noise and impulse noise (3 s)\n"
    "  --level DBM0     level of a tone, the multitone or a sweep (default -10; -70 ... 3)\n"
    "  --seconds S      length of the section (0.5 ... 600; not for sequence)\n"
    "  --frequency HZ   frequency of the tone (default 1020; 100 ... 3400)\n"
    "  --version        print the version and exit\n"
    "Exit status: 0 measured or written, 1 a file could not be read, measured or written,\n"
    "2 wrong command line.\n";

struct Options {
  std::vector<std::string> files;
  bool json = false;
  std::string plot;
  std::string amplitudeFile;
  std::string groupDelayFile;
  std::string generate;
  std::optional<double> level_dBm0;
  std::optional<double> seconds;
  std::optional<double> frequency_Hz;
};

int UsageError(const std::string& message) {
  std::fprintf(stderr, "pelta-meter: %s\n%s", message.c_str(), kUsage);
  return kExitUsage;
}

int Failure(const std::string& message) {
  std::fprintf(stderr, "pelta-meter: %s\n", message.c_str());
  return kExitFailure;
}

std::optional<double> ParseNumber(const char* text, double low, double high) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  if (errno != 0 || end == text || *end != '\0' || !(value >= low && value <= high)) {
    return std::nullopt;
  }
  return value;
}

// The options, or the exit code after an error or --help/--version.
std::optional<Options> ParseOptions(int argc, char** argv, int& exitCode) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    const bool hasValue = i + 1 < argc;
    const auto number = [&](double low, double high) -> std::optional<double> {
      if (!hasValue) return std::nullopt;
      return ParseNumber(argv[++i], low, high);
    };
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      exitCode = 0;
      return std::nullopt;
    }
    if (option == "--version") {
      std::printf("pelta-meter %s\n", std::string(mirel::kProgramVersion).c_str());
      exitCode = 0;
      return std::nullopt;
    }
    if (option == "--json") {
      options.json = true;
    } else if (option == "--plot" || option == "--cma" || option == "--cmd" ||
               option == "--generate") {
      if (!hasValue) {
        exitCode = UsageError(std::string(option) + " needs a value");
        return std::nullopt;
      }
      std::string& target = option == "--plot"  ? options.plot
                            : option == "--cma" ? options.amplitudeFile
                            : option == "--cmd" ? options.groupDelayFile
                                                : options.generate;
      target = argv[++i];
    } else if (option == "--level" || option == "--seconds" || option == "--frequency") {
      const std::optional<double> value = option == "--level"     ? number(-70.0, 3.0)
                                          : option == "--seconds" ? number(0.5, 600.0)
                                                                  : number(100.0, 3400.0);
      if (!value) {
        exitCode = UsageError(std::string(option) + " needs a number in its range");
        return std::nullopt;
      }
      (option == "--level"     ? options.level_dBm0
       : option == "--seconds" ? options.seconds
                               : options.frequency_Hz) = value;
    } else if (option.size() > 1 && option[0] == '-') {
      exitCode = UsageError("unknown option " + std::string(option));
      return std::nullopt;
    } else {
      options.files.emplace_back(option);
    }
  }
  const bool generating = !options.generate.empty();
  if (generating ? options.files.size() != 1 : options.files.size() != 2) {
    exitCode = UsageError(generating ? "--generate needs one output file" : "IN and OUT needed");
    return std::nullopt;
  }
  if (!generating && (options.level_dBm0 || options.seconds || options.frequency_Hz)) {
    exitCode = UsageError("--level, --seconds and --frequency go with --generate");
    return std::nullopt;
  }
  if (options.plot.empty() && (!options.amplitudeFile.empty() || !options.groupDelayFile.empty())) {
    exitCode = UsageError("--cma and --cmd go with --plot");
    return std::nullopt;
  }
  return options;
}

std::optional<std::vector<SectionSpec>> GeneratedSections(const Options& options,
                                                          std::string& error) {
  const double level = options.level_dBm0.value_or(-10.0);
  const double frequency = options.frequency_Hz.value_or(1020.0);
  if (options.generate == "sequence") {
    if (options.seconds) {
      error = "--seconds is for a single section, not for the sequence";
      return std::nullopt;
    }
    std::vector<SectionSpec> sections = mirel::meters::StandardSequence();
    for (SectionSpec& section : sections) {
      section.level_dBm0 = level;
      section.frequency_Hz = frequency;
    }
    return sections;
  }
  struct Kind {
    const char* name;
    BodyKind kind;
    double seconds;
  };
  constexpr Kind kKinds[] = {{"tone", BodyKind::kTone, 5.0},
                             {"multitone", BodyKind::kMultitone, 3.0},
                             {"sweep", BodyKind::kSweep, 4.0},
                             {"silence", BodyKind::kSilence, 3.0}};
  for (const Kind& kind : kKinds) {
    if (options.generate != kind.name) continue;
    return std::vector<SectionSpec>{{.kind = kind.kind,
                                     .seconds = options.seconds.value_or(kind.seconds),
                                     .level_dBm0 = level,
                                     .frequency_Hz = frequency}};
  }
  error = "unknown signal " + options.generate;
  return std::nullopt;
}

int Generate(const Options& options) {
  std::string error;
  const std::optional<std::vector<SectionSpec>> sections = GeneratedSections(options, error);
  if (!sections) return UsageError(error);
  error = mirel::channel::WriteAudioFile(
      options.files[0],
      mirel::channel::FloatWav(mirel::meters::TestSignal(*sections), static_cast<int>(kRate_Hz)));
  return error.empty() ? 0 : Failure(error);
}

// A recording of one channel, at most kMaxFileSeconds, at the channel's rate; the error text, or
// empty.
std::string ReadRecording(const std::string& path, std::vector<float>& samples) {
  mirel::channel::AudioRead read = mirel::channel::ReadAudioFile(path, kMaxFileSeconds);
  if (!read.error.empty()) return read.error;
  if (read.file.channels != 1) {
    return path + ": " + std::to_string(read.file.channels) +
           " channels; the meter reads a file of one channel";
  }
  samples = std::move(read.file.samples);
  const std::string error = mirel::channel::Resample(samples, read.file.rate, kRate_Hz);
  return error.empty() ? error : path + ": " + error;
}

int Measure(const Options& options) {
  std::vector<float> input, output;
  if (std::string error = ReadRecording(options.files[0], input); !error.empty()) {
    return Failure(error);
  }
  if (std::string error = ReadRecording(options.files[1], output); !error.empty()) {
    return Failure(error);
  }
  const mirel::meters::PairResult result = mirel::meters::MeasurePair(input, output);
  if (!result.measurement) return Failure(result.error);
  const mirel::meters::PairMeasurement& measurement = *result.measurement;
  std::fputs((options.json ? mirel::meters::ReportJson(measurement)
                           : mirel::meters::ReportTable(measurement))
                 .c_str(),
             stdout);
  if (options.plot.empty()) return 0;
  const std::string error =
      mirel::meters::WriteResponsePlot({.path = options.plot,
                                        .amplitudeFile = options.amplitudeFile,
                                        .groupDelayFile = options.groupDelayFile,
                                        .response = measurement.response});
  return error.empty() ? 0 : Failure(error);
}

}  // namespace

int main(int argc, char** argv) {
  int exitCode = 0;
  const std::optional<Options> options = ParseOptions(argc, argv, exitCode);
  if (!options) return exitCode;
  return options->generate.empty() ? Measure(*options) : Generate(*options);
}
