// The pelta-meter program: its test signals, the measurement of recorded pairs as JSON and as a
// table, files at other rates and in other formats, the picture, and files it must refuse.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <soxr.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "channel/audio/audio_file.h"
#include "channel/meters/test_signals.h"
#include "commands/characteristic_file.h"
#include "commands/synthesis.h"
#include "commands/tap_response.h"
#include "program_version.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "test_channel.h"

namespace mirel::meters {
namespace {

using Json = nlohmann::json;

// What a finished run left behind. The tests below expect exit code 0 for success, 1 for files
// that cannot be measured and 2 for a wrong command line.
struct MeterRun {
  int exitCode;
  std::string output;  // standard output and error
};

// Runs the built program, whose path the build supplies as a macro, and waits for its end. Both
// output streams come back as one text, so a test that parses it as JSON also fails if a
// successful run prints a stray warning.
MeterRun RunMeter(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {MIREL_PELTA_METER};
  command.insert(command.end(), arguments.begin(), arguments.end());
  mirel::test::ChildProcess meter;
  // An expectation, not an assertion: the assertion macros of GoogleTest return without a value
  // and so cannot be used in a function that returns one.
  EXPECT_TRUE(meter.Start(command));
  // Generous: the measurement takes well under a second, but the machine may be busy.
  const int exitCode = meter.Wait(120000);
  return {exitCode, meter.Transcript()};
}

// A file of libsndfile's at any rate and format, written from samples at that rate.
void WriteFile(const std::string& path, const std::vector<float>& samples, int rate, int format,
               int channels = 1) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // Leaves only this function when the file cannot be opened. The calling test goes on, but the
  // failure is recorded against it.
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  // The library counts frames here, one sample for each channel: 20000 samples in two channels are
  // 10000 frames.
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
  sf_close(file);
}

std::vector<float> Resampled(const std::vector<float>& samples, double rate) {
  // The cast drops the fraction, and the 16 extra places leave room for rounding. The resampler
  // reports how many samples it really made, and the vector is then cut to that number.
  std::vector<float> resampled(static_cast<size_t>(samples.size() * rate / 10000.0) + 16);
  size_t made = 0;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  soxr_oneshot(10000.0, rate, 1, samples.data(), samples.size(), nullptr, resampled.data(),
               resampled.size(), &made, &io, nullptr, nullptr);
  resampled.resize(made);
  return resampled;
}

// A recording as the meter's own test signals are written: float WAV at 10000 Hz.
std::string WriteWav(const std::string& path, std::vector<float> samples) {
  // Hands back the writer's error text, which is empty on success; the callers compare it with an
  // empty string.
  return channel::WriteAudioFile(path, channel::FloatWav(std::move(samples), 10000));
}

class PeltaMeterTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so each has its own folder. The tests never
  // name it and use bare file names throughout.
  mirel::test::TempDir folder;
};

TEST_F(PeltaMeterTest, GeneratesEachTestSignal) {
  // Each command line stands beside the sections it must produce. Where an option is left out, as
  // the length of the multitone and of the silence, the sections spell out the program's default,
  // here 3 s.
  const struct {
    std::vector<std::string> arguments;
    std::vector<SectionSpec> sections;
  } cases[] = {
      {{"sequence"}, StandardSequence()},
      {{"tone", "--frequency", "800", "--level", "-20", "--seconds", "2"},
       {{.kind = BodyKind::kTone, .seconds = 2, .level_dBm0 = -20, .frequency_Hz = 800}}},
      {{"multitone"}, {{.kind = BodyKind::kMultitone, .seconds = 3}}},
      {{"sweep", "--seconds", "6"}, {{.kind = BodyKind::kSweep, .seconds = 6}}},
      {{"silence"}, {{.kind = BodyKind::kSilence, .seconds = 3}}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--generate"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    // The file name comes last, after the kind of signal and its options.
    arguments.push_back("signal.wav");
    const MeterRun run = RunMeter(arguments);
    ASSERT_EQ(run.exitCode, 0) << c.arguments[0] << ": " << run.output;
    const channel::AudioRead read = channel::ReadAudioFile("signal.wav");
    ASSERT_TRUE(read.error.empty()) << read.error;
    EXPECT_EQ(read.file.rate, 10000);
    // Exact equality is right here: a float WAV file stores the samples without rounding, so the
    // file must match the library's signal bit for bit.
    EXPECT_EQ(read.file.samples, TestSignal(c.sections)) << c.arguments[0];
  }
}

// The pair measured as JSON: the fields a script reads, and null where nothing was measured.
TEST_F(PeltaMeterTest, MeasuresAPairAsJson) {
  // The program writes the input while the library makes the output. They form a pair only because
  // both give the same signal, which the test above establishes.
  ASSERT_EQ(RunMeter({"--generate", "sequence", "in.wav"}).exitCode, 0);
  const std::vector<float> out = test::ThroughChannel(
      StandardSequence(),
      {.gain_dB = -3.0, .delay_samples = 456.7, .offset_Hz = 1.5, .noise_dBm0 = -60.0});
  ASSERT_EQ(WriteWav("out.wav", out), "");
  const MeterRun run = RunMeter({"in.wav", "out.wav", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Json json = Json::parse(run.output);
  EXPECT_NEAR(json["level_change_dB"].get<double>(), -3.0, 0.01);
  // 456.7 samples at 10000 Hz.
  EXPECT_NEAR(json["delay_ms"].get<double>(), 45.67, 0.01);
  EXPECT_NEAR(json["frequency_offset_Hz"].get<double>(), 1.5, 0.001);
  // The tone leaves the channel at -10 - 3 = -13 dBm0, 47 dB above the noise at -60 dBm0.
  EXPECT_NEAR(json["snr_dB"].get<double>(), 47.0, 0.3);
  EXPECT_EQ(json["sample_rate_Hz"], 10000);
  EXPECT_EQ(json["synchronised"], true);
  ASSERT_EQ(json["sections"].size(), 3u);
  EXPECT_EQ(json["sections"][1]["kind"], "tone");
  // The default tone of 1020 Hz plus the offset of 1.5 Hz.
  EXPECT_NEAR(json["tone"]["output_frequency_Hz"].get<double>(), 1021.5, 0.001);
  EXPECT_EQ(json["tone"]["jitter_band_Hz"], Json::parse("[4.0, 300.0]"));
  // One count for each threshold from 5 to 45 degrees in steps of 5, listed even where it is zero.
  // The ten impulse counts below go from -40 to +5 dBm0 in the same way.
  EXPECT_EQ(json["tone"]["phase_hits"]["counts"].size(), 9u);
  EXPECT_EQ(json["noise"]["measured_on"], "silence");
  EXPECT_NEAR(json["noise"]["unweighted_dBm0"].get<double>(), -60.0, 0.15);
  EXPECT_EQ(json["impulse_noise"]["dead_time_ms"], 125.0);
  EXPECT_EQ(json["impulse_noise"]["counts"].size(), 10u);
  EXPECT_EQ(json["response"]["reference_Hz"], 1850.0);
  ASSERT_EQ(json["response"]["points"].size(), 63u);
  EXPECT_EQ(json["response"]["points"][0]["frequency_Hz"], 300.0);
  // The gain of -3 dB appears as a positive attenuation.
  EXPECT_NEAR(json["response"]["points"][0]["attenuation_dB"].get<double>(), 3.0, 0.05);
  EXPECT_TRUE(json["notes"].empty());

  // A tone alone: no delay, no response; null, and a note why.
  ASSERT_EQ(RunMeter({"--generate", "tone", "tone.wav"}).exitCode, 0);
  // The file is measured against itself, a path without any effect, so what matters is which
  // fields are filled and which are null.
  const MeterRun tone = RunMeter({"tone.wav", "tone.wav", "--json"});
  ASSERT_EQ(tone.exitCode, 0) << tone.output;
  const Json toneJson = Json::parse(tone.output);
  EXPECT_TRUE(toneJson["delay_ms"].is_number());  // the chirp gives it
  EXPECT_TRUE(toneJson["response"].is_null());
  EXPECT_TRUE(toneJson["impulse_noise"].is_object());
  // There is no silent section to listen to, so the noise is measured beside the tone.
  EXPECT_EQ(toneJson["noise"]["measured_on"], "tone");
  EXPECT_EQ(toneJson["notes"].size(), 1u);
}

TEST_F(PeltaMeterTest, PrintsATable) {
  ASSERT_EQ(RunMeter({"--generate", "sequence", "in.wav"}).exitCode, 0);
  // Input against itself again, so that every figure is known to its last printed digit and the
  // lines can be compared as text.
  const MeterRun run = RunMeter({"in.wav", "in.wav"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // These strings fix the columns and the units, and also the sign printed on a zero. The minus in
  // -0.000 shows that the value is a negative zero or a tiny negative number that rounds to zero.
  for (const char* line :
       {"Level                 IN -10.00 dBm0, OUT -10.00 dBm0, change -0.000 dB\n",
        "Delay                 0.000 ms at 1850 Hz\n", "Frequency offset      +0.0000 Hz\n",
        "  1850   -0.000   -0.000\n"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
  }
}

// An input at 44.1 kHz and an output in 16-bit FLAC: both read at 10000 Hz.
TEST_F(PeltaMeterTest, ReadsOtherRatesAndFormats) {
  const std::vector<SectionSpec> sections = StandardSequence();
  // The input has to be brought back from 44100 to 10000 Hz before it can be compared with the
  // output, which is already at that rate.
  WriteFile("in.wav", Resampled(TestSignal(sections), 44100.0), 44100,
            SF_FORMAT_WAV | SF_FORMAT_PCM_24);
  WriteFile("out.flac", test::ThroughChannel(sections, {.gain_dB = -6.0, .delay_samples = 1600.0}),
            10000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  const MeterRun run = RunMeter({"in.wav", "out.flac", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Json json = Json::parse(run.output);
  EXPECT_NEAR(json["level_change_dB"].get<double>(), -6.0, 0.02);
  // 1600 samples at 10000 Hz. Any lag left by the rate conversion of the input alone would show up
  // in this figure.
  EXPECT_NEAR(json["delay_ms"].get<double>(), 160.0, 0.02);
  EXPECT_NEAR(json["frequency_offset_Hz"].get<double>(), 0.0, 0.001);
}

// Recordings need not be as long as the input: a longer one is measured whole, a shorter one for
// what it holds.
TEST_F(PeltaMeterTest, MeasuresOutputsLongerOrShorterThanTheInput) {
  // Both outputs carry the same delay of 900 samples, 90 ms, and differ from a full recording only
  // in their ends: 5 s more in one, 6 s less in the other.
  ASSERT_EQ(RunMeter({"--generate", "sequence", "in.wav"}).exitCode, 0);
  const std::vector<SectionSpec> sections = StandardSequence();
  ASSERT_EQ(WriteWav("long.wav",
                     test::ThroughChannel(sections, {.delay_samples = 900, .extraSeconds = 5})),
            "");
  ASSERT_EQ(WriteWav("short.wav",
                     test::ThroughChannel(sections, {.delay_samples = 900, .extraSeconds = -6})),
            "");
  const Json longer = Json::parse(RunMeter({"in.wav", "long.wav", "--json"}).output);
  EXPECT_NEAR(longer["delay_ms"].get<double>(), 90.0, 0.01);
  // The additional seconds at the end must not give rise to a remark.
  EXPECT_TRUE(longer["notes"].empty());
  const MeterRun run = RunMeter({"in.wav", "short.wav", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Json shorter = Json::parse(run.output);
  EXPECT_NEAR(shorter["delay_ms"].get<double>(), 90.0, 0.01);
  EXPECT_NEAR(shorter["level_change_dB"].get<double>(), 0.0, 0.01);
  EXPECT_TRUE(shorter["response"].is_null());
  // The whole list is compared, so this must be the only note: the cut takes away the multitone,
  // while the silence and the tone before it are still measured.
  EXPECT_EQ(shorter["notes"],
            Json::parse("[\"attenuation and group delay: no multitone or sweep came through\"]"));
}

TEST_F(PeltaMeterTest, RefusesFilesItCannotMeasure) {
  ASSERT_EQ(RunMeter({"--generate", "sequence", "in.wav"}).exitCode, 0);
  const std::vector<float> sequence = TestSignal(StandardSequence());
  mirel::test::WriteFileBytes("empty.wav", "");
  // Begins with the four letters of a WAV file, so a look at those alone would accept it; the
  // reader has to go further to refuse it.
  mirel::test::WriteFileBytes("text.wav", "RIFF but not a sound file at all\n");
  // Long enough at 10000 frames, or 1 s, that the number of channels is the reason for the refusal
  // and not the length.
  WriteFile("stereo.wav", std::vector<float>(20000, 0.1f), 10000, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
            2);
  WriteFile("short.wav", std::vector<float>(sequence.begin(), sequence.begin() + 2000), 10000,
            SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  WriteFile("silent.wav", std::vector<float>(sequence.size(), 0.0f), 10000,
            SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // The right samples under a rate below the accepted range, so it is the rate alone that is
  // refused.
  WriteFile("slow.wav", sequence, 500, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  std::vector<float> withNan = sequence;
  withNan[777] = std::nanf("");
  // A float format is needed, since integer samples cannot hold a value that is not a number.
  WriteFile("nan.wav", withNan, 10000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  std::vector<float> other(sequence.size());
  // As loud as a real recording and just as long, but without the chirps, so it passes the checks
  // on length and silence and fails only at the alignment.
  for (size_t i = 0; i < other.size(); ++i) other[i] = 0.2f * std::sin(0.001f * i * i);
  WriteFile("other.wav", other, 10000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  // Messages that end in a line break are checked in full. The first three stop after the file
  // name, so the reason that follows is left open.
  const struct {
    std::vector<std::string> files;
    const char* message;
  } cases[] = {
      {{"missing.wav", "in.wav"}, "pelta-meter: missing.wav: "},
      {{"in.wav", "empty.wav"}, "pelta-meter: empty.wav: "},
      {{"text.wav", "in.wav"}, "pelta-meter: text.wav: "},
      {{"in.wav", "stereo.wav"},
       "pelta-meter: stereo.wav: 2 channels; the meter reads a file of one channel\n"},
      {{"in.wav", "slow.wav"},
       "pelta-meter: slow.wav: a sample rate of 500 Hz; it must lie within 1000 ... 768000 Hz\n"},
      {{"short.wav", "in.wav"},
       "pelta-meter: IN holds 0.200 s of signal; the meter needs at least 0.5 s\n"},
      {{"silent.wav", "in.wav"}, "pelta-meter: IN is silent: it holds no test signal\n"},
      {{"in.wav", "silent.wav"}, "pelta-meter: OUT is silent: nothing came through the path\n"},
      {{"in.wav", "nan.wav"}, "pelta-meter: OUT: sample 777 is not a finite number\n"},
      {{"in.wav", "other.wav"},
       "pelta-meter: OUT does not hold the sync chirps of IN: is it the recording of this "
       "input?\n"},
  };
  for (const auto& c : cases) {
    const MeterRun run = RunMeter({c.files[0], c.files[1], "--json"});
    EXPECT_EQ(run.exitCode, 1) << c.files[0] << " " << c.files[1];
    // With a start position of 0, rfind matches at the very beginning or not at all, so nothing
    // may be printed ahead of the message.
    EXPECT_EQ(run.output.rfind(c.message, 0), 0u) << run.output;
    // No brace means that no part of a JSON result was printed before the refusal.
    EXPECT_EQ(run.output.find('{'), std::string::npos) << run.output;
  }
}

TEST_F(PeltaMeterTest, RefusesWrongCommandLines) {
  // The input files named here do not exist, yet code 2 is expected and not the 1 of an unreadable
  // file, so the arguments must be checked before any file is opened. The cases cover too few or
  // too many names, an unknown option, options without their value or their partner, and values
  // out of range or not a plain number.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"in.wav"},
      {"a.wav", "b.wav", "c.wav"},
      {"a.wav", "b.wav", "--colour"},
      {"a.wav", "b.wav", "--plot"},
      {"a.wav", "b.wav", "--cma", "x.cma"},
      {"a.wav", "b.wav", "--level", "-10"},
      {"--generate", "tone"},
      {"--generate", "noise", "x.wav"},
      {"--generate", "tone", "x.wav", "--level", "4"},
      {"--generate", "tone", "x.wav", "--seconds", "0.1"},
      {"--generate", "tone", "x.wav", "--frequency", "1kHz"},
      {"--generate", "sequence", "x.wav", "--seconds", "3"},
  };
  for (const auto& arguments : cases) {
    const MeterRun run = RunMeter(arguments);
    EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(arguments);
    // Each refusal also has to show how the program is used.
    EXPECT_NE(run.output.find("usage: pelta-meter"), std::string::npos) << run.output;
  }
  EXPECT_EQ(RunMeter({"--help"}).exitCode, 0);
  EXPECT_EQ(RunMeter({"--version"}).output, "pelta-meter " + std::string(kProgramVersion) + "\n");
}

// The demo's characteristic files synthesised into taps, the sequence through them: the meter
// reads what the taps do, and draws it over the files.
TEST_F(PeltaMeterTest, MeasuresAndDrawsTheReReceptionFilter) {
  CharacteristicTable amplitude, groupDelay;
  const std::string files = MIREL_DEMO_FILES;
  ASSERT_EQ(ReadCharacteristicFile((files + "/sip4.cma").c_str(), amplitude), kReadOk);
  ASSERT_EQ(ReadCharacteristicFile((files + "/sip4.cmd").c_str(), groupDelay), kReadOk);
  const TapTable taps = SynthesiseTaps(amplitude, groupDelay);
  // Only the first count entries of the table belong to the filter, so the rest are not passed on.
  const std::vector<double> filter(taps.taps.begin(), taps.taps.begin() + taps.count);
  ASSERT_EQ(RunMeter({"--generate", "sequence", "in.wav"}).exitCode, 0);
  ASSERT_EQ(WriteWav("out.wav", test::ThroughChannel(StandardSequence(),
                                                     {.delay_samples = 500, .filter = filter})),
            "");
  // The measurement is the same with or without the picture. The plot options are added only in
  // builds that can draw, and the checks on the JSON run in both.
  std::vector<std::string> arguments = {"in.wav", "out.wav", "--json"};
#ifdef MIREL_METER_PLOT
  arguments.insert(arguments.end(), {"--plot", "response.png", "--cma", files + "/sip4.cma",
                                     "--cmd", files + "/sip4.cmd"});
#endif
  const MeterRun run = RunMeter(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Drawing the picture must add nothing to the printed output, or this would not parse.
  const Json json = Json::parse(run.output);
  // The taps' own response; their group delay ripples every 20 Hz, and the meter's aperture of
  // 100 Hz smooths it as FilterGroupDelay does.
  const double centre = test::FilterGroupDelay(filter, 1850.0);
  // The channel's 500 samples make 50 ms, and the filter adds its own delay at 1850 Hz, given in
  // samples and hence divided by 10.
  EXPECT_NEAR(json["delay_ms"].get<double>(), 50.0 + centre / 10.0, 0.005);
  for (const Json& point : json["response"]["points"]) {
    const double f = point["frequency_Hz"].get<double>();
    // The expected value is computed from the taps and not read from the characteristic files, so
    // an error of the synthesis against those files does not count against the meter.
    EXPECT_NEAR(point["attenuation_dB"].get<double>(), TapResponse(taps, f).attenuation_dB, 0.02)
        << point;
    EXPECT_NEAR(point["group_delay_ms"].get<double>(),
                (test::FilterGroupDelay(filter, f) - centre) / 10.0, 0.005)
        << point;
  }
#ifdef MIREL_METER_PLOT
  const std::string png = mirel::test::ReadFileBytes("response.png");
  // The fixed eight bytes with which every PNG file begins.
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // A file that held little more than its header would pass the check above but not this one.
  EXPECT_GT(png.size(), 10000u);
  const MeterRun bad = RunMeter({"in.wav", "out.wav", "--plot", "x.png", "--cma", "missing.cma"});
  // The command line is well formed and only the file is absent, hence 1 and not 2.
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.output.find("pelta-meter: missing.cma: cannot be opened\n"), std::string::npos)
      << bad.output;
#endif
}

}  // namespace
}  // namespace mirel::meters
