// The round trip: each impairment set through Mirel's remote control, the meters' test signal
// passed through pelta-emu's live stream, and what came out measured back: the measured value is
// the set one within the tolerance each case states. Both programs run as a user runs them, in
// the four-wire mode with every other impairment off; each case prints its readings as a table
// row (case, reading, set, measured, tolerance).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "channel/audio/audio_file.h"
#include "channel/level_reference.h"
#include "channel/meters/pair_meter.h"
#include "channel/meters/psophometric.h"
#include "channel/meters/test_signals.h"
#include "dialogs/re_reception_plot.h"
#include "rate_converter.h"
#include "roundtrip_rig.h"
#include "sections.h"
#include "signal_tools.h"

namespace mirel::meters {
namespace {

constexpr double kRate_Hz = channel::kSampleRate_Hz;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Silence before the test signal, while the settings take over on the stream's first blocks.
constexpr double kLeadIn_s = 0.25;
// Silence after it beyond the path's delay.
constexpr double kTail_s = 0.3;
// The meter's group delay comes from the phases this far to either side.
constexpr double kAperture_Hz = 50.0;

struct Reading {
  std::string what;
  double set;
  double measured;  // NaN when not measured
  double tolerance;
};
using Readings = std::function<std::vector<Reading>(const PairMeasurement&)>;

struct Case {
  const char* name;
  std::vector<std::string> settings;  // below CHANnel<n>:, each with its value
  std::vector<SectionSpec> signal;
  Readings readings;
  int channel = 1;  // 1: A's module, heard at B; 2: B's module, heard at A
  int streamRate_Hz = 10000;
};

// gtest names a case by its name.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

SectionSpec Tone(double seconds, double level_dBm0 = -10.0) {
  return {.kind = BodyKind::kTone, .seconds = seconds, .level_dBm0 = level_dBm0};
}
SectionSpec Multitone(double seconds) { return {.kind = BodyKind::kMultitone, .seconds = seconds}; }
SectionSpec Silence(double seconds) { return {.kind = BodyKind::kSilence, .seconds = seconds}; }

double Value(const std::optional<double>& value) { return value.value_or(kNaN); }

// The value of a list farthest from the set one (NaN for an empty list).
double Farthest(const std::vector<double>& values, double set) {
  double farthest = kNaN;
  for (const double value : values) {
    if (!(std::abs(value - set) <= std::abs(farthest - set))) farthest = value;
  }
  return farthest;
}

// Readings whose measured value is taken from the measurement.
struct Meter {
  Reading reading;
  std::function<double(const PairMeasurement&)> measure;
};

Readings Measured(std::vector<Meter> meters) {
  return [meters](const PairMeasurement& m) {
    std::vector<Reading> readings;
    for (const Meter& meter : meters) {
      Reading reading = meter.reading;
      reading.measured = meter.measure(m);
      readings.push_back(reading);
    }
    return readings;
  };
}

Meter Level(double set_dB, double tolerance_dB = 0.1) {
  return {{"level change, dB", set_dB, kNaN, tolerance_dB},
          [](const PairMeasurement& m) { return Value(m.levelChange_dB); }};
}
Meter Delay(double set_ms, double tolerance_ms = 0.1) {
  return {{"delay, ms", set_ms, kNaN, tolerance_ms},
          [](const PairMeasurement& m) { return Value(m.delay_ms); }};
}
Meter Offset(double set_Hz, double tolerance_Hz = 0.1) {
  return {{"frequency offset, Hz", set_Hz, kNaN, tolerance_Hz},
          [](const PairMeasurement& m) { return Value(m.frequencyOffset_Hz); }};
}
// On the tone's meters: NaN without a tone.
Meter OnTone(Reading reading, std::function<double(const ToneMeasurement&)> measure) {
  return {std::move(reading),
          [measure](const PairMeasurement& m) { return m.tone ? measure(*m.tone) : kNaN; }};
}
Meter OnNoise(Reading reading, std::function<double(const NoiseReading&)> measure) {
  return {std::move(reading), [measure](const PairMeasurement& m) {
            return m.noise && !m.noiseWithTone ? measure(*m.noise) : kNaN;
          }};
}
// The count of a meter's counter at a threshold (NaN when it has none there).
template <typename Count>
double CountAt(const std::vector<Count>& counts, double Count::*threshold, double at) {
  for (const Count& count : counts) {
    if (count.*threshold == at) return static_cast<double>(count.count);
  }
  return kNaN;
}
std::string Above(const char* what, double threshold, const char* unit) {
  return std::string(what) + " above " + std::to_string(static_cast<int>(threshold)) + unit;
}
Meter PhaseHitsAbove(double threshold_degree, double set, double tolerance) {
  return OnTone({Above("phase hits", threshold_degree, "°"), set, kNaN, tolerance},
                [threshold_degree](const ToneMeasurement& tone) {
                  return CountAt(tone.hits.counts, &PhaseHitCount::threshold_degree,
                                 threshold_degree);
                });
}
Meter LevelHitsAbove(double threshold_dB, double set, double tolerance) {
  return OnTone({Above("level hits", threshold_dB, " dB"), set, kNaN, tolerance},
                [threshold_dB](const ToneMeasurement& tone) {
                  return CountAt(tone.level.counts, &LevelHitCount::threshold_dB, threshold_dB);
                });
}
Meter ImpulsesAbove(double threshold_dBm0, double set, double tolerance) {
  return {{Above("impulses", threshold_dBm0, " dBm0"), set, kNaN, tolerance},
          [threshold_dBm0](const PairMeasurement& m) {
            return m.impulses
                       ? CountAt(m.impulses->counts, &ImpulseCount::threshold_dBm0, threshold_dBm0)
                       : kNaN;
          }};
}

// The response point farthest from what is expected there, relative to its tolerance: the
// attenuation (or the group delay relative to 1850 Hz) at each point of 300 ... 3400 Hz.
struct Expected {
  double value;
  double tolerance;
};
Reading WorstPoint(const std::string& what, const Response& response, bool groupDelay,
                   const std::function<Expected(double frequency_Hz)>& expected) {
  Reading worst{what + " (no response)", kNaN, kNaN, 0.0};
  double worstShare = -1.0;
  for (const ResponsePoint& point : response) {
    const Expected e = expected(point.frequency_Hz);
    const double measured = groupDelay ? point.groupDelay_ms : point.attenuation_dB;
    const double share = std::abs(measured - e.value) / e.tolerance;
    if (!(share <= worstShare)) {
      worstShare = share;
      char text[128];
      std::snprintf(text, sizeof text, "%s at %.0f Hz", what.c_str(), point.frequency_Hz);
      worst = {text, e.value, measured, e.tolerance};
    }
  }
  return worst;
}

// The value of a series at a frequency, linear between its points.
double At(const PlotSeries& series, double x) {
  const auto above = std::lower_bound(series.begin(), series.end(), x,
                                      [](const PlotPoint& p, double value) { return p.x < value; });
  if (above == series.begin()) return above->y;
  if (above == series.end()) return series.back().y;
  const PlotPoint& below = *(above - 1);
  return below.y + (above->y - below.y) * (x - below.x) / (above->x - below.x);
}

// How far the plot of the re-reception sections shows the taps' response from the spline through
// the files within `reach` of a frequency.
double PlotDeviation(const CharacteristicPlot& plot, double frequency_Hz, double reach_Hz) {
  double largest = 0.0;
  for (const PlotPoint& point : plot.synthesised) {
    if (std::abs(point.x - frequency_Hz) > reach_Hz) continue;
    largest = std::max(largest, std::abs(point.y - At(plot.spline, point.x)));
  }
  return largest;
}

// The demo's characteristic files through B's module, which also has 3 dB of attenuation: the
// measured attenuation and group delay lie as close to the files' spline as the plot of the
// re-reception sections shows the taps to lie (the group delay within the meter's aperture of
// +-50 Hz), and 0.1 dB or 0.02 ms more for the meter.
std::vector<Reading> FilesResponse(const PairMeasurement& m) {
  const ReReceptionPlot plot = PlotReReception(-1, "sip4.cma", "sip4.cmd");
  if (!plot.attenuation || !plot.groupDelay) return {{"the plot of sip4", 0, kNaN, 0}};
  Response relative = m.response;
  for (ResponsePoint& point : relative) point.attenuation_dB -= 3.0;
  const double centre = At(plot.groupDelay->spline, 1850.0);
  return {WorstPoint("attenuation less 3 dB vs sip4.cma, dB", relative, false,
                     [&](double f) -> Expected {
                       return {At(plot.attenuation->spline, f),
                               PlotDeviation(*plot.attenuation, f, 0.0) + 0.1};
                     }),
          WorstPoint("group delay vs sip4.cmd, ms", relative, true,
                     [&](double f) -> Expected {
                       return {At(plot.groupDelay->spline, f) - centre,
                               PlotDeviation(*plot.groupDelay, f, kAperture_Hz) + 0.02};
                     }),
          {"delay, ms", 50.0, Value(m.delay_ms), 0.1}};
}

// How far the taps of `sections` of the module's own sections lie from their analogue model: the
// attenuation in dB at a frequency, or the group delay in ms relative to that at 1850 Hz within
// the meter's aperture around it.
double SynthesisDeviation(int sections, double frequency_Hz, bool groupDelay) {
  emu::ModuleState state;
  state.reReception =
      emu::ReReceptionState{.halfSections = 2 * sections, .FormFiltr_N = 1.0 * sections};
  const std::vector<float> taps = channel::ReReceptionTaps(state);
  const auto value = [&](double f) {
    if (groupDelay) {
      return (channel::GroupDelaySamples(taps, f) - channel::GroupDelaySamples(taps, 1850.0)) /
                 10.0 -
             (channel::StandardSections(sections, f).groupDelay_ms -
              channel::StandardSections(sections, 1850.0).groupDelay_ms);
    }
    std::complex<double> response = 0.0;
    for (size_t n = 0; n < taps.size(); ++n) {
      response += static_cast<double>(taps[n]) *
                  std::polar(1.0, -2.0 * std::numbers::pi * f * static_cast<double>(n) / kRate_Hz);
    }
    return -20.0 * std::log10(std::abs(response)) -
           channel::StandardSections(sections, f).attenuation_dB;
  };
  if (!groupDelay) return std::abs(value(frequency_Hz));
  double largest = 0.0;
  for (double f = frequency_Hz - kAperture_Hz; f <= frequency_Hz + kAperture_Hz; f += 2.0) {
    largest = std::max(largest, std::abs(value(f)));
  }
  return largest;
}

// Four of the module's own sections: their analogue model, as close as the synthesis of their
// taps lets them be, and 0.1 dB or 0.02 ms more for the meter.
std::vector<Reading> StandardResponse(const PairMeasurement& m) {
  const double centre = channel::StandardSections(4, 1850.0).groupDelay_ms;
  return {WorstPoint("attenuation vs 4 standard sections, dB", m.response, false,
                     [](double f) -> Expected {
                       return {channel::StandardSections(4, f).attenuation_dB,
                               SynthesisDeviation(4, f, false) + 0.1};
                     }),
          WorstPoint("group delay vs 4 standard sections, ms", m.response, true,
                     [centre](double f) -> Expected {
                       return {channel::StandardSections(4, f).groupDelay_ms - centre,
                               SynthesisDeviation(4, f, true) + 0.02};
                     }),
          {"delay, ms", 16.0, Value(m.delay_ms), 0.1}};
}

// A flat channel: no attenuation or group delay anywhere in the band.
std::vector<Reading> FlatResponse(const PairMeasurement& m) {
  return {WorstPoint("attenuation, dB", m.response, false,
                     [](double) -> Expected {
                       return {0.0, 0.1};
                     }),
          WorstPoint("group delay, ms", m.response, true, [](double) -> Expected {
            return {0.0, 0.02};
          })};
}

Readings Both(Readings a, Readings b) {
  return [a, b](const PairMeasurement& m) {
    std::vector<Reading> readings = a(m);
    for (Reading& reading : b(m)) readings.push_back(std::move(reading));
    return readings;
  };
}

// The rate converters' delay both ways at a stream rate, in ms.
double ConvertersDelay_ms(int rate_Hz) {
  const channel::RateConverter in(rate_Hz, static_cast<int>(kRate_Hz));
  const channel::RateConverter out(static_cast<int>(kRate_Hz), rate_Hz);
  return (in.Delay_s() + out.Delay_s()) * 1000.0;
}

const Case kCases[] = {
    {.name = "EverythingOff",
     .settings = {},
     .signal = {Tone(2), Multitone(1.5)},
     .readings = Both(Measured({Level(0, 0.05), Delay(16), Offset(0, 0.01)}), FlatResponse)},
    {.name = "Attenuation",
     .settings = {"IMP:ATT 20"},
     .signal = {Tone(2)},
     .readings = Measured({Level(-20)})},
    {.name = "Gain",
     .settings = {"IMP:ATT -6"},
     .signal = {Tone(2)},
     .readings = Measured({Level(6)})},
    {.name = "Attenuators",
     .settings = {"ATT:INP 4.5", "ATT:OUTP 7"},
     .signal = {Tone(2)},
     .readings = Measured({Level(-11.5)})},
    {.name = "Delay",
     .settings = {"IMP:DEL 0.25"},
     .signal = {Multitone(1.5)},
     .readings = Measured({Delay(250)})},
    {.name = "LongestDelay",
     .settings = {"IMP:DEL 1.015"},
     .signal = {Tone(1), Multitone(1.5)},
     .readings = Measured({Delay(1015), Level(0)})},
    {.name = "FrequencyOffsetUp",
     .settings = {"IMP:FREQ:OFFS 7.5"},
     .signal = {Tone(2)},
     .readings = Measured({Offset(7.5), Level(0)})},
    {.name = "FrequencyOffsetDown",
     .settings = {"IMP:FREQ:OFFS -110"},
     .signal = {Tone(2), Multitone(1.5)},
     .readings = Measured({Offset(-110), Level(0), Delay(16)})},
    // Gaussian noise varies from one stretch to another: by about 0.08 dB read on 4 s of silence,
    // 0.12 dB on 2 s of tone with the tone notched out.
    {.name = "Noise",
     .settings = {"IMP:NOIS:STAT ON", "IMP:NOIS -40"},
     .signal = {Silence(4), Tone(2)},
     .readings =
         Measured({OnNoise({"noise, dBm0", -40, kNaN, 0.25},
                           [](const NoiseReading& n) { return n.unweighted_dBm0; }),
                   OnNoise({"psophometric noise, dBm0p", -40 + WhiteNoiseWeight_dB(), kNaN, 0.3},
                           [](const NoiseReading& n) { return n.psophometric_dBm0p; }),
                   OnTone({"signal to noise, dB", 30, kNaN, 0.4},
                          [](const ToneMeasurement& t) { return t.snr_dB; })})},
    {.name = "LowNoise",
     .settings = {"IMP:NOIS:STAT ON", "IMP:NOIS -60"},
     .signal = {Silence(4), Tone(2)},
     .readings = Measured({OnNoise({"noise, dBm0", -60, kNaN, 0.25},
                                   [](const NoiseReading& n) { return n.unweighted_dBm0; }),
                           OnTone({"signal to noise, dB", 50, kNaN, 0.4},
                                  [](const ToneMeasurement& t) { return t.snr_dB; })})},
    {.name = "HarmonicInterference",
     .settings = {"IMP:HARM:STAT ON", "IMP:HARM -30", "IMP:HARM:FREQ 600"},
     .signal = {Silence(2), Tone(1)},
     .readings = Measured({OnNoise({"interference in the idle channel, dBm0", -30, kNaN, 0.1},
                                   [](const NoiseReading& n) { return n.unweighted_dBm0; })})},
    {.name = "PhaseJitter",
     .settings = {"IMP:JITT 12", "IMP:JITT:FREQ 50"},
     .signal = {Tone(3)},
     .readings = Measured(
         {OnTone({"jitter peak-to-peak, °", 12, kNaN, 0.3},
                 [](const ToneMeasurement& t) { return Value(t.jitterPeakToPeak_degree); }),
          Level(0)})},
    {.name = "FastPhaseJitter",
     .settings = {"IMP:JITT 4", "IMP:JITT:FREQ 200"},
     .signal = {Tone(3)},
     .readings = Measured(
         {OnTone({"jitter peak-to-peak, °", 4, kNaN, 0.15},
                 [](const ToneMeasurement& t) { return Value(t.jitterPeakToPeak_degree); })})},
    // 2.75 s of tone are watched: 5 or 6 hits every 0.5 s.
    {.name = "PhaseHits",
     .settings = {"IMP:PHAS:HIT 20", "IMP:PHAS:HIT:PER 0.5"},
     .signal = {Tone(2.94)},
     .readings = Measured(
         {PhaseHitsAbove(15, 5.5, 0.5), PhaseHitsAbove(25, 0, 0),
          OnTone({"phase hit size, ° (each)", 20, kNaN, 1.0},
                 [](const ToneMeasurement& t) { return Farthest(t.hits.sizes_degree, 20); }),
          Offset(0, 0.01)})},
    // 2.75 s of silence are watched: 5 or 6 impulses at 2 Hz.
    {.name = "ImpulseNoise",
     .settings = {"IMP:PULS:STAT ON", "IMP:PULS -10", "IMP:PULS:FREQ 2"},
     .signal = {Silence(2.7), Tone(1)},
     .readings = Measured({ImpulsesAbove(-15, 5.5, 0.5),
                           ImpulsesAbove(-5, 0, 0),
                           {{"largest impulse, dBm0", -10, kNaN, 1.0},
                            [](const PairMeasurement& m) {
                              return m.impulses ? m.impulses->largest_dBm0 : kNaN;
                            }}})},
    // At 0 dBm0 the second harmonic is the setting's percent.
    {.name = "NonlinearDistortion",
     .settings = {"IMP:NONL 4"},
     .signal = {Tone(2, 0)},
     .readings = Measured(
         {OnTone({"harmonic distortion, %", 4, kNaN, 0.1},
                 [](const ToneMeasurement& t) { return Value(t.harmonicDistortion_percent); }),
          Level(0)})},
    // 3.5 s of tone are watched: 3 or 4 hits beginning every second.
    {.name = "AttenuationHits",
     .settings = {"IMP:ATT:HIT 6", "IMP:ATT:HIT:DUR 0.2", "IMP:ATT:HIT:PER 1"},
     .signal = {Tone(3.69)},
     .readings = Measured({LevelHitsAbove(4, 3.5, 0.5), LevelHitsAbove(10, 0, 0),
                           OnTone({"level hit size, dB (each)", 6, kNaN, 0.1},
                                  [](const ToneMeasurement& t) {
                                    std::vector<double> sizes;
                                    for (const LevelHit& hit : t.level.hits)
                                      sizes.push_back(hit.size_dB);
                                    return Farthest(sizes, 6);
                                  }),
                           OnTone({"level hit duration, s (each)", 0.2, kNaN, 0.003},
                                  [](const ToneMeasurement& t) {
                                    std::vector<double> durations;
                                    for (const LevelHit& hit : t.level.hits) {
                                      if (hit.duration_s) durations.push_back(*hit.duration_s);
                                    }
                                    return Farthest(durations, 0.2);
                                  })})},
    // The loss rises at 2 dB/s to 3 dB above the attenuation, falls at 4 dB/s to 3 dB below.
    {.name = "AttenuationDrift",
     .settings = {"IMP:ATT 10", "IMP:ATT:DRIF 3", "IMP:ATT:DRIF:RISE 2", "IMP:ATT:DRIF:FALL 4"},
     .signal = {Tone(5)},
     .readings =
         Measured({OnTone({"drift, loss rising, dB/s", 2, kNaN, 0.05},
                          [](const ToneMeasurement& t) { return Value(t.level.lossRising_dB_s); }),
                   OnTone({"drift, loss falling, dB/s", 4, kNaN, 0.1},
                          [](const ToneMeasurement& t) { return Value(t.level.lossFalling_dB_s); }),
                   OnTone({"drift's middle, level change, dB", -10, kNaN, 0.1},
                          [](const ToneMeasurement& t) {
                            return (t.level.lowest_dB + t.level.highest_dB) / 2;
                          }),
                   OnTone({"drift's limit, dB", 3, kNaN, 0.1},
                          [](const ToneMeasurement& t) {
                            return (t.level.highest_dB - t.level.lowest_dB) / 2;
                          })})},
    {.name = "StandardSections",
     .settings = {"IMP:SECT 4"},
     .signal = {Multitone(2)},
     .readings = StandardResponse},
    {.name = "CharacteristicFilesOnB",
     .settings = {"IMP:SECT:FIL \"sip4.cma\",\"sip4.cmd\"", "IMP:ATT 3", "IMP:DEL 0.05"},
     .signal = {Multitone(2)},
     .readings = FilesResponse,
     .channel = 2},
    {.name = "StreamAt8000Hz",
     .settings = {"IMP:ATT 10", "IMP:DEL 0.1"},
     .signal = {Tone(2), Multitone(1.5)},
     .readings = Measured({Level(-10), Delay(100 + ConvertersDelay_ms(8000))}),
     .streamRate_Hz = 8000},
};

// Every impairment of both channels off, the attenuations 0 dB, the lines out, the shortest
// delay; then the case's settings, and both groups applied.
std::string Settings(int channel, const std::vector<std::string>& settings) {
  static const std::vector<std::string> kNeutral = {
      "IMP:ATT 0",           "IMP:ATT:HIT 0",       "IMP:ATT:HIT:DUR 0",   "IMP:ATT:HIT:PER 0",
      "IMP:ATT:DRIF 0",      "IMP:ATT:DRIF:RISE 0", "IMP:ATT:DRIF:FALL 0", "IMP:NOIS:STAT OFF",
      "IMP:NOIS:BURS:DUR 0", "IMP:HARM:STAT OFF",   "IMP:HARM:BURS:DUR 0", "IMP:PULS:STAT OFF",
      "IMP:PULS:BURS:DUR 0", "IMP:JITT 0",          "IMP:JITT:FREQ 0",     "IMP:PHAS:HIT 0",
      "IMP:PHAS:HIT:PER 0",  "IMP:FREQ:OFFS 0",     "IMP:NONL 0",          "IMP:DEL 0.016",
      "IMP:SECT 0",          "ATT:INP 0",           "ATT:OUTP 0",          "LINE 0"};
  std::string line;
  for (int n = 1; n <= 2; ++n) {
    std::vector<std::string> all = kNeutral;
    if (n == channel) all.insert(all.end(), settings.begin(), settings.end());
    all.insert(all.end(), {"IMP:APPL", "ATT:APPL"});
    for (const std::string& setting : all) {
      line += (line.empty() ? ":CHAN" : ";:CHAN") + std::to_string(n) + ":" + setting;
    }
  }
  return line;
}

// The test signal after the lead-in, with room after it for the path's delay.
std::vector<float> Signal(const Case& c, double delay_s) {
  std::vector<float> signal(static_cast<size_t>(kLeadIn_s * kRate_Hz), 0.0f);
  const std::vector<float> test = TestSignal(c.signal);
  const auto cut = static_cast<size_t>((kTailSeconds - delay_s - kTail_s) * kRate_Hz);
  signal.insert(signal.end(), test.begin(), test.end() - static_cast<ptrdiff_t>(cut));
  return signal;
}

class RoundTripTest : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTripTest, MeasuresWhatWasSet) {
  const Case& c = GetParam();
  test::RoundTripRig rig(c.streamRate_Hz);
  ASSERT_TRUE(rig.Started()) << rig.Transcripts();
  ASSERT_EQ(rig.Command("MODE VF4"), "");
  ASSERT_EQ(rig.Command(Settings(c.channel, c.settings)), "");
  const std::optional<std::string> delay =
      rig.Query("CHAN" + std::to_string(c.channel) + ":IMP:DEL?");
  ASSERT_TRUE(delay);

  const std::vector<float> sent = test::AsStreamSamples(Signal(c, std::stod(*delay)));
  std::vector<float> atStreamRate = sent;
  ASSERT_EQ(channel::Resample(atStreamRate, kRate_Hz, c.streamRate_Hz), "");
  std::string why;
  std::optional<std::vector<float>> heard = rig.Pass(c.channel - 1, atStreamRate, why);
  ASSERT_TRUE(heard) << why;
  ASSERT_EQ(channel::Resample(*heard, c.streamRate_Hz, kRate_Hz), "");

  const PairResult result = MeasurePair(sent, *heard);
  ASSERT_TRUE(result.measurement) << result.error;
  for (const Reading& reading : c.readings(*result.measurement)) {
    std::printf("| %s | %s | %.4g | %.4f | ±%g |\n", c.name, reading.what.c_str(), reading.set,
                reading.measured, reading.tolerance);
    EXPECT_NEAR(reading.measured, reading.set, reading.tolerance) << reading.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Impairments, RoundTripTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace mirel::meters
