// Each impairment set through the program's commands, applied to a synthetic signal and measured
// back by simple analysis: the known answer of each setting.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "channel_rig.h"
#include "level_reference.h"

namespace mirel::channel::test {
namespace {

constexpr double kRate = kSampleRate_Hz;
// Long enough for the path's delay and the filters to settle.
constexpr double kSettle_s = 0.2;

struct Case {
  std::string name;
  std::function<void(ModuleCommands&)> set;
  std::function<Signal()> input;
  // What the case measures on the output (the input beside it).
  std::function<double(const Signal& input, const Signal& output)> measure;
  double expected;
  double tolerance;
};

double LevelChange(const Signal& in, const Signal& out, double frequency_Hz) {
  return ToneLevelDbm0(Slice(out, kSettle_s, 1.0), frequency_Hz) -
         ToneLevelDbm0(Slice(in, kSettle_s, 1.0), frequency_Hz);
}

// The phase deviation of a 1 kHz tone from its first sidebands at 1 kHz +- f: for a small peak
// deviation b (radians) each sideband is b / 2 of the carrier.
double JitterPeakToPeakDegrees(const Signal& out, double jitter_Hz) {
  const Signal part = Slice(out, kSettle_s, 2.2);
  const double carrier = ToneLevelDbm0(part, 1000);
  const double sideband =
      (ToneLevelDbm0(part, 1000 - jitter_Hz) + ToneLevelDbm0(part, 1000 + jitter_Hz)) / 2;
  const double peak = 2 * std::pow(10.0, (sideband - carrier) / 20);
  return 2 * peak * 180 / std::numbers::pi;
}

// The steps of a 1 kHz tone's phase between windows of 10 ms (a step inside a window shows in
// two window changes, added up here).
std::vector<double> PhaseSteps(const Signal& out) {
  std::vector<double> steps;
  const Signal part = Slice(out, kSettle_s, 2.2);
  double previous = TonePhaseDegrees(Slice(part, 0, 0.01), 1000);
  bool inStep = false;
  for (int window = 1; window < 199; ++window) {
    const double t = window * 0.01;
    const double phase = TonePhaseDegrees(Slice(part, t, t + 0.01), 1000);
    const double change = std::remainder(phase - previous, 360.0);
    previous = phase;
    if (std::abs(change) < 0.5) {
      inStep = false;
      continue;
    }
    if (!inStep) steps.push_back(0);
    steps.back() += change;
    inStep = true;
  }
  return steps;
}

// The level of a 1 kHz tone in windows of 10 ms, in dB.
std::vector<double> Envelope(const Signal& out, double from_s, double to_s) {
  std::vector<double> levels;
  for (double t = from_s; t + 0.01 <= to_s + 1e-9; t += 0.01) {
    levels.push_back(ToneLevelDbm0(Slice(out, t, t + 0.01), 1000));
  }
  return levels;
}

double FractionBelow(const std::vector<double>& levels, double threshold) {
  double below = 0;
  for (const double level : levels) below += level < threshold ? 1 : 0;
  return below / levels.size();
}

// Peaks of |x| above threshold, at least 10 ms apart.
int CountPeaks(const Signal& signal, double threshold) {
  int count = 0;
  size_t last = 0;
  for (size_t n = 0; n < signal.size(); ++n) {
    if (std::abs(signal[n]) > threshold && (count == 0 || n - last > 100)) ++count, last = n;
  }
  return count;
}

double Peak(const Signal& signal) {
  double peak = 0;
  for (const float x : signal) peak = std::max(peak, static_cast<double>(std::abs(x)));
  return peak;
}

const Case kCases[] = {
    {.name = "everything off passes a tone at its own level",
     .set = [](ModuleCommands&) {},
     .input = [] { return Tone(1000, -10, 1); },
     .measure = [](const Signal& in, const Signal& out) { return LevelChange(in, out, 1000); },
     .expected = 0,
     .tolerance = 0.02},
    {.name = "everything off keeps a low tone's level",
     .set = [](ModuleCommands&) {},
     .input = [] { return Tone(310, 0, 1); },
     .measure = [](const Signal& in, const Signal& out) { return LevelChange(in, out, 310); },
     .expected = 0,
     .tolerance = 0.02},
    {.name = "attenuation",
     .set = [](ModuleCommands& c) { c.SetAttenuation(12.5f, 0, 0, 0, 0, 0, 0, 0); },
     .input = [] { return Tone(1000, 0, 1); },
     .measure = [](const Signal& in, const Signal& out) { return LevelChange(in, out, 1000); },
     .expected = -12.5,
     .tolerance = 0.02},
    {.name = "gain of the attenuation's negative end",
     .set = [](ModuleCommands& c) { c.SetAttenuation(-6, 0, 0, 0, 0, 0, 0, 0); },
     .input = [] { return Tone(1000, -10, 1); },
     .measure = [](const Signal& in, const Signal& out) { return LevelChange(in, out, 1000); },
     .expected = 6,
     .tolerance = 0.02},
    {.name = "input and output attenuators",
     .set =
         [](ModuleCommands& c) {
           c.SetInAttenuator(3, 0);
           c.SetOutAttenuator(10, 0);
         },
     .input = [] { return Tone(1000, 0, 1); },
     .measure = [](const Signal& in, const Signal& out) { return LevelChange(in, out, 1000); },
     .expected = -13,
     .tolerance = 0.02},
    {.name = "frequency offset upwards",
     .set = [](ModuleCommands& c) { c.SetFrequencyOffset(100, 0); },
     .input = [] { return Tone(1000, -10, 2); },
     .measure = [](const Signal&,
                   const Signal& out) { return ToneFrequency(Slice(out, kSettle_s, 2)); },
     .expected = 1100,
     .tolerance = 0.01},
    {.name = "frequency offset downwards",
     .set = [](ModuleCommands& c) { c.SetFrequencyOffset(-7.5f, 0); },
     .input = [] { return Tone(1000, -10, 2); },
     .measure = [](const Signal&,
                   const Signal& out) { return ToneFrequency(Slice(out, kSettle_s, 2)); },
     .expected = 992.5,
     .tolerance = 0.01},
    {.name = "frequency offset leaves no image at the mirror frequency",
     .set = [](ModuleCommands& c) { c.SetFrequencyOffset(50, 0); },
     .input = [] { return Tone(400, 0, 1); },
     .measure =
         [](const Signal&, const Signal& out) {
           const Signal part = Slice(out, kSettle_s, 1);
           return ToneLevelDbm0(part, 350) - ToneLevelDbm0(part, 450) < -50 ? 1 : 0;
         },
     .expected = 1,
     .tolerance = 0},
    {.name = "pure delay",
     .set = [](ModuleCommands& c) { c.SetDelay(0.1234f, 0); },
     .input = [] { return WhiteNoise(1, 0.1, 7); },
     .measure = [](const Signal& in,
                   const Signal& out) { return DelaySamples(in, out, 2000) / kRate; },
     .expected = 0.1234,
     .tolerance = 0.00005},
    {.name = "the shortest delay",
     .set = [](ModuleCommands& c) { c.SetDelay(0.016f, 0); },
     .input = [] { return WhiteNoise(1, 0.1, 7); },
     .measure = [](const Signal& in,
                   const Signal& out) { return DelaySamples(in, out, 2000) / kRate; },
     .expected = 0.016,
     .tolerance = 0.00005},
    {.name = "noise level",
     .set =
         [](ModuleCommands& c) {
           c.SetNoise(-40, -40, 0, 0, 0);
           c.SetNoiseOff(0, 0);
         },
     .input = [] { return Silence(10); },
     .measure = [](const Signal&,
                   const Signal& out) { return LevelDbm0(Slice(out, kSettle_s, 10)); },
     .expected = -40,
     .tolerance = 0.1},
    // The program never sends the off flag to a module whose record holds it clear, as a record
    // starts: a module that was never told the flag has the impairment on.
    {.name = "noise without its off flag ever sent",
     .set = [](ModuleCommands& c) { c.SetNoise(-40, -40, 0, 0, 0); },
     .input = [] { return Silence(10); },
     .measure = [](const Signal&,
                   const Signal& out) { return LevelDbm0(Slice(out, kSettle_s, 10)); },
     .expected = -40,
     .tolerance = 0.1},
    {.name = "noise stays in the band",
     .set =
         [](ModuleCommands& c) {
           c.SetNoise(-20, -20, 0, 0, 0);
           c.SetNoiseOff(0, 0);
         },
     .input = [] { return Silence(4); },
     .measure =
         [](const Signal&, const Signal& out) {
           const Signal part = Slice(out, kSettle_s, 4);
           return (ToneLevelDbm0(part, 100) < -50 && ToneLevelDbm0(part, 4500) < -50) ? 1 : 0;
         },
     .expected = 1,
     .tolerance = 0},
    {.name = "noise bursts",
     .set =
         [](ModuleCommands& c) {
           c.SetNoise(-20, -50, 0.2f, 1, 0);
           c.SetNoiseOff(0, 0);
         },
     .input = [] { return Silence(10.3); },
     .measure =
         [](const Signal&, const Signal& out) {
           // Each second: 0.2 s of -20 dBm0, then 0.8 s of -50 dBm0 (16 ms later at the output).
           Signal burst, normal;
           for (int second = 1; second <= 9; ++second) {
             const Signal b = Slice(out, second + 0.05, second + 0.18);
             const Signal n = Slice(out, second + 0.3, second + 0.95);
             burst.insert(burst.end(), b.begin(), b.end());
             normal.insert(normal.end(), n.begin(), n.end());
           }
           return LevelDbm0(burst) - LevelDbm0(normal);
         },
     .expected = 30,
     .tolerance = 0.3},
    {.name = "noise switched off",
     .set =
         [](ModuleCommands& c) {
           c.SetNoise(-20, -20, 0, 0, 0);
           c.SetNoiseOff(1, 0);
         },
     .input = [] { return Silence(1); },
     .measure = [](const Signal&, const Signal& out) { return Peak(out); },
     .expected = 0,
     .tolerance = 0},
    {.name = "harmonic interference",
     .set =
         [](ModuleCommands& c) {
           c.SetHarmonic(-30, -30, 0, 0, 50, 0);
           c.SetHarmonicOff(0, 0);
         },
     .input = [] { return Silence(2); },
     .measure = [](const Signal&,
                   const Signal& out) { return ToneLevelDbm0(Slice(out, 1, 2), 50); },
     .expected = -30,
     .tolerance = 0.02},
    {.name = "harmonic interference without its off flag ever sent",
     .set = [](ModuleCommands& c) { c.SetHarmonic(-30, -30, 0, 0, 50, 0); },
     .input = [] { return Silence(2); },
     .measure = [](const Signal&,
                   const Signal& out) { return ToneLevelDbm0(Slice(out, 1, 2), 50); },
     .expected = -30,
     .tolerance = 0.02},
    {.name = "harmonic interference in bursts",
     .set =
         [](ModuleCommands& c) {
           c.SetHarmonic(-10, -40, 0.5f, 1, 1000, 0);
           c.SetHarmonicOff(0, 0);
         },
     .input = [] { return Silence(3); },
     .measure = [](const Signal&,
                   const Signal& out) { return FractionBelow(Envelope(out, 1, 3), -25); },
     .expected = 0.5,
     .tolerance = 0.02},
    {.name = "phase jitter peak-to-peak",
     .set = [](ModuleCommands& c) { c.SetJitter(10, 50, 0); },
     .input = [] { return Tone(1000, -10, 2.2); },
     .measure = [](const Signal&, const Signal& out) { return JitterPeakToPeakDegrees(out, 50); },
     .expected = 10,
     .tolerance = 0.1},
    {.name = "phase hits: their size",
     .set = [](ModuleCommands& c) { c.SetPhaseHits(20, 0.5f, 0); },
     .input = [] { return Tone(1000, -10, 2.2); },
     .measure =
         [](const Signal&, const Signal& out) {
           const std::vector<double> steps = PhaseSteps(out);
           return steps.empty() ? 0.0 : steps.front();
         },
     .expected = 20,
     .tolerance = 0.2},
    {.name = "phase hits: one per interval",
     .set = [](ModuleCommands& c) { c.SetPhaseHits(-30, 0.5f, 0); },
     .input = [] { return Tone(1000, -10, 2.2); },
     .measure = [](const Signal&,
                   const Signal& out) { return static_cast<double>(PhaseSteps(out).size()); },
     .expected = 4,
     .tolerance = 0},
    {.name = "attenuation hits: their size",
     .set = [](ModuleCommands& c) { c.SetAttenuation(0, 6, 0.1f, 1, 0, 0, 0, 0); },
     .input = [] { return Tone(1000, 0, 3.2); },
     .measure =
         [](const Signal&, const Signal& out) {
           const std::vector<double> levels = Envelope(out, 0.2, 3.2);
           return *std::min_element(levels.begin(), levels.end()) -
                  *std::max_element(levels.begin(), levels.end());
         },
     .expected = -6,
     .tolerance = 0.05},
    {.name = "attenuation hits: their share of the time",
     .set = [](ModuleCommands& c) { c.SetAttenuation(0, 6, 0.1f, 1, 0, 0, 0, 0); },
     .input = [] { return Tone(1000, 0, 3.2); },
     .measure = [](const Signal&,
                   const Signal& out) { return FractionBelow(Envelope(out, 0.2, 3.2), -3); },
     .expected = 0.1,
     .tolerance = 0.01},
    {.name = "attenuation drift: the loss rises at its rate",
     .set = [](ModuleCommands& c) { c.SetAttenuation(0, 0, 0, 0, 3, 1, 1, 0); },
     .input = [] { return Tone(1000, 0, 2.5); },
     .measure =
         [](const Signal& in, const Signal& out) {
           // Loss over the second from 0.5 s to 1.5 s.
           return ToneLevelDbm0(Slice(out, 0.5, 0.51), 1000) -
                  ToneLevelDbm0(Slice(out, 1.5, 1.51), 1000) + 0 * in.size();
         },
     .expected = 1,
     .tolerance = 0.05},
    {.name = "attenuation drift: it turns at its limit",
     .set = [](ModuleCommands& c) { c.SetAttenuation(0, 0, 0, 0, 1, 2, 2, 0); },
     .input = [] { return Tone(1000, 0, 3); },
     .measure =
         [](const Signal&, const Signal& out) {
           const std::vector<double> levels = Envelope(out, 0.1, 3);
           return *std::min_element(levels.begin(), levels.end());
         },
     .expected = -1,
     .tolerance = 0.05},
    {.name = "nonlinear distortion: the second harmonic of 0 dBm0",
     .set = [](ModuleCommands& c) { c.SetNonLinearity(5, 0); },
     .input = [] { return Tone(1000, 0, 1); },
     .measure =
         [](const Signal&, const Signal& out) {
           const Signal part = Slice(out, kSettle_s, 1);
           return ToneLevelDbm0(part, 2000) - ToneLevelDbm0(part, 1000);
         },
     .expected = 20 * std::log10(0.05),
     .tolerance = 0.05},
    {.name = "nonlinear distortion keeps the fundamental",
     .set = [](ModuleCommands& c) { c.SetNonLinearity(5, 0); },
     .input = [] { return Tone(1000, 0, 1); },
     .measure = [](const Signal& in, const Signal& out) { return LevelChange(in, out, 1000); },
     .expected = 0,
     .tolerance = 0.02},
    {.name = "impulse noise: one impulse per period",
     .set =
         [](ModuleCommands& c) {
           c.SetPulse(-10, -10, 0, 0, 10, 0);
           c.SetPulseOff(0, 0);
         },
     .input = [] { return Silence(2.2); },
     .measure =
         [](const Signal&, const Signal& out) {
           return static_cast<double>(CountPeaks(Slice(out, 0.2, 2.2), 0.1));
         },
     .expected = 20,
     .tolerance = 0},
    {.name = "impulse noise: the peak of a sine of its level",
     .set =
         [](ModuleCommands& c) {
           c.SetPulse(-10, -10, 0, 0, 10, 0);
           c.SetPulseOff(0, 0);
         },
     .input = [] { return Silence(1.2); },
     .measure =
         [](const Signal&, const Signal& out) {
           return 20 * std::log10(Peak(Slice(out, 0.2, 1.2)) / kZeroDbm0Peak);
         },
     .expected = -10,
     .tolerance = 0.05},
};

class ImpairmentTest : public ::testing::TestWithParam<Case> {};

TEST_P(ImpairmentTest, MeasuresAsSet) {
  const Case& c = GetParam();
  ChannelRig rig;
  rig.Vf4();
  c.set(rig.commands);
  const Signal input = c.input();
  const Signal output = rig.Pass(input);
  EXPECT_NEAR(c.measure(input, output), c.expected, c.tolerance);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char ch : info.param.name)
    name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Channel, ImpairmentTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace mirel::channel::test
