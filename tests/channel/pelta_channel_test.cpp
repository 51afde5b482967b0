// pelta-channel end to end: a WAV at 44.1 kHz through a configuration, out at the same rate and
// format; saved module states read back; bad input refused with a reason.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "channel_rig.h"
#include "level_reference.h"
#include "state_file.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace mirel::channel::test {
namespace {

constexpr int kRate = 44100;

void WriteWav(const std::string& path, const std::vector<float>& samples, int format) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
}

std::vector<float> ReadWav(const std::string& path, SF_INFO& info) {
  info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return {};
  std::vector<float> samples(static_cast<size_t>(info.frames));
  sf_read_float(file, samples.data(), info.frames);
  sf_close(file);
  return samples;
}

std::vector<float> Tone44k(double frequency_Hz, double level_dBm0, double seconds) {
  std::vector<float> out(static_cast<size_t>(seconds * kRate));
  const double peak = kZeroDbm0Peak * std::pow(10.0, level_dBm0 / 20);
  for (size_t n = 0; n < out.size(); ++n) {
    out[n] = static_cast<float>(peak * std::sin(2 * std::numbers::pi * frequency_Hz * n / kRate));
  }
  return out;
}

// The level of frequency_Hz in samples at 44.1 kHz, by a fitted sine, in dBm0.
double Level44k(const std::vector<float>& samples, double frequency_Hz, double from_s,
                double to_s) {
  double c = 0, s = 0;
  const auto first = static_cast<size_t>(from_s * kRate), last = static_cast<size_t>(to_s * kRate);
  for (size_t n = first; n < last; ++n) {
    const double w = 2 * std::numbers::pi * frequency_Hz * n / kRate;
    c += samples[n] * std::cos(w);
    s += samples[n] * std::sin(w);
  }
  return 20 * std::log10(std::hypot(c, s) * 2 / (last - first) / kZeroDbm0Peak);
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A VF4 configuration: channel A attenuates 10 dB and shifts by +50 Hz, its delay 40 ms.
std::string Vf4Configuration() {
  return "[WindowsParam]\nMainHeight= 420\nMainLeft= 0\nMainTop= 0\nMainWidth= 800\n"
         "[WorkMode]\nMode=VF4\n"
         "[SimASetting]\nAttValue_dB=10.0\nAttHit_dB=0\nAttHit_1_s=0\nAttHit_2_s=0\n"
         "AttLinLim_dB=0\nAttLinPlus_dB_s=0\nAttLinMinus_dB_s=0\nNoise_2_dBm=-60\n"
         "Noise_1_dBm=-60\nNoise_1_s=0\nNoise_2_s=0\nNoise_Flag=0\nHarm_2_dBm=-60\nHarm_Hz=50\n"
         "Harm_1_dBm=-60\nHarm_1_s=0\nHarm_2_s=0\nHarm_Flag=0\nJitter_degree=0\nJitter_Hz=0\n"
         "dF_Hz=50\nFormFiltr_N=0\nFormFiltrAmp_Name=\nFormFiltrGrD_Name=\nPulse_2_dBm=-40\n"
         "Pulse_Hz=0\nPulse_1_dBm=-40\nPulse_1_s=0\nPulse_2_s=0\nPulse_Flag=0\nPhHit_degree=0\n"
         "PhHit_s=0\nNonLin_percent=0\nSimDelay_s=0.040\n"
         "[SimBSetting]\nAttValue_dB=0\nAttHit_dB=0\nAttHit_1_s=0\nAttHit_2_s=0\n"
         "AttLinLim_dB=0\nAttLinPlus_dB_s=0\nAttLinMinus_dB_s=0\nNoise_2_dBm=-60\n"
         "Noise_1_dBm=-60\nNoise_1_s=0\nNoise_2_s=0\nNoise_Flag=0\nHarm_2_dBm=-60\nHarm_Hz=50\n"
         "Harm_1_dBm=-60\nHarm_1_s=0\nHarm_2_s=0\nHarm_Flag=0\nJitter_degree=0\nJitter_Hz=0\n"
         "dF_Hz=0\nFormFiltr_N=0\nFormFiltrAmp_Name=\nFormFiltrGrD_Name=\nPulse_2_dBm=-40\n"
         "Pulse_Hz=0\nPulse_1_dBm=-40\nPulse_1_s=0\nPulse_2_s=0\nPulse_Flag=0\nPhHit_degree=0\n"
         "PhHit_s=0\nNonLin_percent=0\nSimDelay_s=0.016\n"
         "[RestASetting]\nInAttValue_dB=0\nOutAttValue_dB=0\nLine_km=0\n"
         "[RestBSetting]\nInAttValue_dB=0\nOutAttValue_dB=0\nLine_km=0\n";
}

class PeltaChannelTest : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> arguments, std::string* errors = nullptr) {
    arguments.insert(arguments.begin(), MIREL_PELTA_CHANNEL);
    mirel::test::ChildProcess child;
    if (!child.Start(arguments)) return -1;
    const int code = child.Wait();
    if (errors != nullptr) *errors = child.Transcript();
    return code;
  }
  std::string Path(const std::string& name) const { return folder.Path() + "/" + name; }

  mirel::test::TempDir folder;
};

TEST_F(PeltaChannelTest, AConfigurationActsOnAWavAtItsOwnRateAndFormat) {
  WriteText(Path("mirel.ini"), Vf4Configuration());
  WriteWav(Path("in.wav"), Tone44k(1000, -10, 2), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  std::string errors;
  ASSERT_EQ(Run({"--config", Path("mirel.ini"), "--from", "A", "--seed", "3", Path("in.wav"),
                 Path("out.wav")},
                &errors),
            0)
      << errors;
  EXPECT_NE(errors.find("VF4, A to B, delay 40.0 ms, seed 3"), std::string::npos) << errors;
  SF_INFO info;
  const std::vector<float> out = ReadWav(Path("out.wav"), info);
  EXPECT_EQ(info.samplerate, kRate);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(info.channels, 1);
  EXPECT_GT(out.size(), static_cast<size_t>(2.04 * kRate));  // the delay's worth longer
  // 10 dB down and 50 Hz up; nothing left at 1000 Hz.
  EXPECT_NEAR(Level44k(out, 1050, 0.5, 1.5), -20, 0.05);
  EXPECT_LT(Level44k(out, 1000, 0.5, 1.5), -60);

  // The delay: the tone's start, 40 ms later.
  const auto onset =
      std::find_if(out.begin(), out.end(), [](float x) { return std::abs(x) > 0.05f; });
  EXPECT_NEAR((onset - out.begin()) / static_cast<double>(kRate), 0.040, 0.001);

  // The way back: channel B, 0 dB, no offset.
  ASSERT_EQ(Run({"--config", Path("mirel.ini"), "--from", "B", Path("in.wav"), Path("back.wav")}),
            0);
  EXPECT_NEAR(Level44k(ReadWav(Path("back.wav"), info), 1000, 0.5, 1.5), -10, 0.05);
}

TEST_F(PeltaChannelTest, SavedStatesStandForTheConfiguration) {
  ChannelRig rig;
  rig.Vf4();
  rig.commands.SetAttenuation(6, 0, 0, 0, 0, 0, 0, 0);
  WriteText(Path("a.json"), emu::StateJson(rig.State(0)));
  WriteText(Path("b.json"), emu::StateJson(rig.State(1)));
  WriteWav(Path("in.flac"), Tone44k(700, 0, 1), SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
  ASSERT_EQ(Run({"--state-a", Path("a.json"), "--state-b", Path("b.json"), "--from", "A",
                 Path("in.flac"), Path("out.flac")}),
            0);
  SF_INFO info;
  const std::vector<float> out = ReadWav(Path("out.flac"), info);
  EXPECT_EQ(info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
  EXPECT_NEAR(Level44k(out, 700, 0.3, 0.9), -6, 0.02);
}

TEST_F(PeltaChannelTest, RefusesWhatItCannotUseWithAReason) {
  WriteWav(Path("in.wav"), Tone44k(1000, -10, 0.1), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  WriteText(Path("bad.json"), "{\"rawWords\":{\"4\":[4,1]}}");
  WriteText(Path("not-audio.wav"), "RIFF nonsense");
  struct Row {
    std::vector<std::string> arguments;
    int exitCode;
    std::string reason;
  };
  const Row rows[] = {
      {{"--from", "A", Path("in.wav"), Path("out.wav")}, 2, "usage"},
      {{"--config", Path("missing.ini"), "--from", "C", Path("in.wav"), Path("o.wav")},
       2,
       "bad option"},
      {{"--config", Path("missing.ini"), "--from", "A", Path("in.wav"), Path("o.wav")},
       1,
       "no such file"},
      {{"--state-a", Path("bad.json"), "--state-b", Path("bad.json"), "--from", "A", Path("in.wav"),
        Path("o.wav")},
       1,
       "not a command the module takes"},
      {{"--state-a", Path("bad.json"), "--state-b", Path("bad.json"), "--from", "A",
        Path("not-audio.wav"), Path("o.wav")},
       1,
       "not-audio.wav"},
  };
  for (const Row& row : rows) {
    std::string errors;
    EXPECT_EQ(Run(row.arguments, &errors), row.exitCode) << row.reason;
    EXPECT_NE(errors.find(row.reason), std::string::npos) << errors;
  }
}

TEST(StateFile, ReadsBackWhatTheEmulatorSaves) {
  ChannelRig rig;
  rig.Vf4();
  rig.commands.SetNoise(-30, -40, 1, 2, 0);
  rig.commands.SetFrequencyOffset(12.5f, 0);
  rig.commands.SetStationState(5, 0);
  std::string error;
  const auto read = ReadStateJson(emu::StateJson(rig.State(0)), error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(emu::StateJson(*read), emu::StateJson(rig.State(0)));
}

TEST(StateFile, TheLoadedTapsAndWhetherTheyAreInForce) {
  ChannelRig rig;
  emu::ModuleState& state = rig.sender.State(0);
  state.fir.emplace();
  state.fir->taps[3] = -1234;
  state.fir->loaded.set();
  state.fir->inForce = false;
  std::string error;
  const auto read = ReadStateJson(emu::StateJson(state), error);
  ASSERT_TRUE(read) << error;
  ASSERT_TRUE(read->fir);
  EXPECT_EQ(read->fir->taps[3], -1234);
  EXPECT_FALSE(read->fir->inForce);
}

TEST(StateFile, RefusesTextThatIsNoState) {
  for (const char* text :
       {"", "[]", "{}", "{\"rawWords\":[]}", "{\"rawWords\":{\"x\":[1]}}",
        "{\"rawWords\":{\"17\":[17,70000]}}", "{\"rawWords\":{\"17\":[18,1]}}",
        "{\"rawWords\":{},\"fir\":{\"taps\":[1,2]}}", "{\"rawWords\":{\"17\":[17,1.5]}}"}) {
    std::string error;
    EXPECT_FALSE(ReadStateJson(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  std::string error;
  EXPECT_FALSE(ReadStateJson(std::string(100000, '['), error));
}

}  // namespace
}  // namespace mirel::channel::test
