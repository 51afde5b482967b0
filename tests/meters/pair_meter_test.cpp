// The meters on signals whose answers are known: the generator's test signals through a channel
// of exactly known effect (test_channel.h).
#include "channel/meters/pair_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "channel/level_reference.h"
#include "channel/meters/psophometric.h"
#include "channel/meters/test_signals.h"
#include "test_channel.h"

namespace mirel::meters {
namespace {

using test::ImpulseAt;
using test::PhaseHitAt;
using test::TestChannel;
using test::ThroughChannel;

// Sample counts divided by this give seconds. At the 10000 Hz in use here a sample lasts 0.1 ms,
// so the delay case of 160 samples is the 16 ms of its name.
constexpr double kRate = channel::kSampleRate_Hz;

// These section lists serve twice in each test, once to make the input and once for the channel's
// output, so both sides of a pair describe the same signal. Fields left out, such as the tone's
// level and frequency, keep the defaults of SectionSpec; the expectations below count on -10 dBm0
// and 1020 Hz.
const std::vector<SectionSpec> kSequence = StandardSequence();
const std::vector<SectionSpec> kTone = {{.kind = BodyKind::kTone, .seconds = 5.0}};
const std::vector<SectionSpec> kMultitone = {{.kind = BodyKind::kMultitone, .seconds = 3.0}};
const std::vector<SectionSpec> kSweep = {{.kind = BodyKind::kSweep, .seconds = 4.0}};
const std::vector<SectionSpec> kSilence = {{.kind = BodyKind::kSilence, .seconds = 3.0}};
const std::vector<SectionSpec> kToneAndSweep = {{.kind = BodyKind::kTone, .seconds = 2.0},
                                                {.kind = BodyKind::kSweep, .seconds = 4.0}};

// Makes both sides of the pair from one list of sections and measures them. A refusal fails the
// test with the meter's own error text, yet the function still returns, with a default
// measurement, so callers must check an optional result before they dereference it.
PairMeasurement Measure(const std::vector<SectionSpec>& sections, const TestChannel& channel) {
  const PairResult result = MeasurePair(TestSignal(sections), ThroughChannel(sections, channel));
  EXPECT_TRUE(result.measurement) << result.error;
  return result.measurement.value_or(PairMeasurement{});
}

TEST(TestChannelTest, AWireGivesTheGeneratorsSignal) {
  for (const auto& sections : {kSequence, kToneAndSweep}) {
    const std::vector<float> sent = TestSignal(sections);
    // The empty braces leave each impairment of the channel at its default, which must amount to a
    // plain wire. Every later test relies on this, since it sets only the impairments it wants to
    // see.
    const std::vector<float> received = ThroughChannel(sections, {});
    // The sizes must agree before the loop, which indexes both vectors by the length of the sent
    // one.
    ASSERT_EQ(received.size(), sent.size());
    // An assertion rather than an expectation, so that a shifted signal stops at its first wrong
    // sample instead of reporting thousands.
    for (size_t i = 0; i < sent.size(); ++i) ASSERT_NEAR(received[i], sent[i], 1e-6) << i;
  }
}

TEST(PairMeterTest, FindsTheSectionsOfTheSequence) {
  const PairMeasurement m = Measure(kSequence, {});
  EXPECT_TRUE(m.synchronised);
  const std::vector<double> starts = test::BodyStarts(kSequence);
  // Stops the test if a section is missing, because the loop below indexes the first three without
  // looking.
  ASSERT_EQ(m.sections.size(), 3u);
  const SectionKind kinds[] = {SectionKind::kSilence, SectionKind::kTone, SectionKind::kMultitone};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(m.sections[i].kind, kinds[i]) << i;
    // A silent body runs from its chirp's end; the others from their first 10 ms of signal.
    const double start = m.sections[i].start / kRate;
    // For the silence the gap is taken off the body's start, which leads back to the chirp's end.
    // The 11 ms allow for the 10 ms named above and 1 ms of error.
    EXPECT_NEAR(start, i == 0 ? starts[0] - kGapSeconds : starts[i], 0.011) << i;
  }
  // An undisturbed sequence gives every meter its signal, so there must be no remark on anything
  // left unmeasured.
  EXPECT_TRUE(m.notes.empty());
}

struct DelayCase {
  const char* name;
  std::vector<SectionSpec> sections;
  // May hold a fraction of a sample, and is turned into milliseconds only where the result is
  // compared.
  double delay_samples;
  double offset_Hz;
};

// The delay to a tenth of a sample, fractions of a sample and frequency offsets included; the
// sequence measures it on the multitone, the tone and sweep on the chirps.
TEST(PairMeterTest, MeasuresTheDelay) {
  // The delays run from 16 ms to over 2 s: 20481.8 samples are 2048.18 ms. Offsets go both ways
  // and up to 250 Hz, to show that a shifted signal is still found in its right place.
  const DelayCase cases[] = {
      {"sequence, 16 ms", kSequence, 160.0, 0.0},
      {"sequence, fraction", kSequence, 160.37, 0.0},
      {"sequence, offset up", kSequence, 1234.5, 7.5},
      {"sequence, 1 s, offset down", kSequence, 10150.25, -3.0},
      {"sequence, large offset", kSequence, 3210.9, -175.0},
      {"sweep", kSweep, 160.37, 0.0},
      {"sweep, long", kSweep, 20481.8, 0.0},
      {"tone and sweep, offset", kToneAndSweep, 777.7, 4.0},
      {"tone and sweep, large offset", kToneAndSweep, 777.7, 250.0},
  };
  for (const DelayCase& c : cases) {
    const PairMeasurement m =
        Measure(c.sections, {.delay_samples = c.delay_samples, .offset_Hz = c.offset_Hz});
    ASSERT_TRUE(m.delay_ms) << c.name;
    // For 160.37 samples this expects 160.37 / 10000 * 1000 = 16.037 ms. The tolerance of 0.01 ms
    // is the tenth of a sample promised above.
    EXPECT_NEAR(*m.delay_ms, c.delay_samples / kRate * 1000.0, 0.01) << c.name;
  }
}

TEST(PairMeterTest, MeasuresTheFrequencyOffset) {
  // A positive offset means that the output lies higher than the input, and both signs are tried.
  // The multitone is allowed ten times the tone's error, 0.01 Hz against 0.001 Hz.
  const struct {
    std::vector<SectionSpec> sections;
    double offset_Hz;
    double tolerance_Hz;
  } cases[] = {
      {kTone, 0.05, 0.001},     {kTone, -0.05, 0.001},   {kTone, 2.0, 0.001},
      {kTone, -2.0, 0.001},     {kTone, 50.5, 0.001},    {kTone, -123.4, 0.001},
      {kTone, 299.0, 0.001},    {kMultitone, 3.3, 0.01}, {kMultitone, -7.1, 0.01},
      {kMultitone, 0.02, 0.01},
  };
  for (const auto& c : cases) {
    // The delay of 400 samples, 40 ms, keeps input and output from lining up sample for sample, so
    // the meter has to align them before it compares phases.
    const PairMeasurement m = Measure(c.sections, {.delay_samples = 400, .offset_Hz = c.offset_Hz});
    ASSERT_TRUE(m.frequencyOffset_Hz) << c.offset_Hz;
    EXPECT_NEAR(*m.frequencyOffset_Hz, c.offset_Hz, c.tolerance_Hz) << c.offset_Hz;
  }
}

TEST(PairMeterTest, MeasuresTheLevel) {
  // The change is the output's level less the input's, so it must equal the gain whatever the
  // input level is. In the second case a tone of -40 dBm0 leaves the channel at -46 dBm0 and the
  // change is -6 dB.
  const struct {
    double level_dBm0;
    double frequency_Hz;
    double gain_dB;
  } cases[] = {{-10, 1020, 0}, {-40, 1020, -6}, {-10, 300, 3.5}, {0, 3000, -30}, {3, 1020, -0.1}};
  for (const auto& c : cases) {
    const std::vector<SectionSpec> tone = {{.kind = BodyKind::kTone,
                                            .seconds = 3.0,
                                            .level_dBm0 = c.level_dBm0,
                                            .frequency_Hz = c.frequency_Hz}};
    const PairMeasurement m = Measure(tone, {.gain_dB = c.gain_dB, .delay_samples = 250});
    ASSERT_TRUE(m.levelChange_dB) << c.level_dBm0;
    EXPECT_NEAR(*m.inputLevel_dBm0, c.level_dBm0, 0.005) << c.level_dBm0;
    EXPECT_NEAR(*m.levelChange_dB, c.gain_dB, 0.005) << c.level_dBm0;
  }
  // Without a tone: the power in the band.
  const PairMeasurement multitone = Measure(kMultitone, {.gain_dB = -4.0});
  ASSERT_TRUE(multitone.levelChange_dB);
  // kMultitone names no level, so the -10 dBm0 expected here is the default of a section, taken
  // over all its lines together.
  EXPECT_NEAR(*multitone.inputLevel_dBm0, -10.0, 0.01);
  EXPECT_NEAR(*multitone.levelChange_dB, -4.0, 0.01);
}

// Peak-to-peak in 4 ... 300 Hz; jitter outside the band is not seen.
TEST(PairMeterTest, MeasuresThePhaseJitter) {
  // The last two cases put 10 degrees of jitter at 1 Hz and at 450 Hz, on either side of the band,
  // and expect none of it in the reading.
  const struct {
    double peakToPeak_degree;
    double frequency_Hz;
    double expected_degree;
  } cases[] = {{1, 50, 1},   {5, 5, 5},     {5, 300, 5}, {20, 150, 20},
               {45, 50, 45}, {45, 300, 45}, {10, 1, 0},  {10, 450, 0}};
  for (const auto& c : cases) {
    const PairMeasurement m = Measure(
        kTone,
        {.delay_samples = 300, .jitter_degree = c.peakToPeak_degree, .jitter_Hz = c.frequency_Hz});
    ASSERT_TRUE(m.tone && m.tone->jitterPeakToPeak_degree) << c.frequency_Hz;
    // Two percent of the expected value, but at least 0.1 degree: 20 degrees may be off by 0.4,
    // while 1 degree, and the cases that expect zero, get the 0.1.
    const double tolerance = std::max(0.02 * c.expected_degree, 0.1);
    EXPECT_NEAR(*m.tone->jitterPeakToPeak_degree, c.expected_degree, tolerance)
        << c.peakToPeak_degree << " degree at " << c.frequency_Hz << " Hz";
    if (c.expected_degree > 0) {
      // The jitter is a sine, whose rms value is its peak-to-peak value divided by 2 * sqrt(2).
      // For 20 degrees that is 7.07 degrees rms, and the factor brings it back to 20.
      EXPECT_NEAR(*m.tone->jitterRms_degree * 2 * std::sqrt(2.0), c.expected_degree, tolerance);
    }
  }
}

TEST(PairMeterTest, CountsThePhaseHitsAboveEachThreshold) {
  const double start = test::BodyStarts(kTone)[0];
  // Hits go both ways, and the thresholds apply to the magnitude while the listed sizes keep their
  // sign. Above 25 degrees lie 44, -43 and -31, so the fifth count is 3; above 35 the -31 drops
  // out and 2 remain.
  const double sizes[] = {12, -22, 44, -43, 7, -31};
  const int expected[] = {6, 5, 4, 4, 3, 3, 2, 2, 0};  // above 5, 10, ... 45 degrees
  // Jitter and a frequency offset neither hide a hit nor make one, and the hits do not move the
  // offset or the jitter.
  const TestChannel channels[] = {
      {.delay_samples = 300},
      {.delay_samples = 300, .offset_Hz = 2.0, .jitter_degree = 3.0, .jitter_Hz = 150},
      {.delay_samples = 300, .offset_Hz = -1.0, .jitter_degree = 20.0, .jitter_Hz = 50}};
  // Each channel is taken by value because the hits are appended to it.
  for (TestChannel channel : channels) {
    for (size_t i = 0; i < std::size(sizes); ++i) {
      // The 0.03 s match the channel's delay of 300 samples, so the hits fall 0.6, 1.2 ... 3.6 s
      // into the delayed tone, well inside its 5 s.
      channel.hits.push_back({start + 0.03 + 0.6 * (i + 1), sizes[i]});
    }
    const PairMeasurement m = Measure(kTone, channel);
    ASSERT_TRUE(m.tone);
    const PhaseHits& hits = m.tone->hits;
    // Both counts are asserted before the loops index the results. A missed or an invented hit
    // ends the test here.
    ASSERT_EQ(hits.sizes_degree.size(), std::size(sizes)) << channel.jitter_degree;
    for (size_t i = 0; i < std::size(sizes); ++i)
      EXPECT_NEAR(hits.sizes_degree[i], sizes[i], 0.5) << i;
    ASSERT_EQ(hits.counts.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
      EXPECT_EQ(hits.counts[i].count, expected[i]) << hits.counts[i].threshold_degree;
    }
    // The six hits add up to -33 degrees. Read as a steady slope over 5 s they would look like an
    // offset of about -0.018 Hz, far outside this tolerance, so the steps have to be taken out
    // before the offset is fitted.
    EXPECT_NEAR(*m.frequencyOffset_Hz, channel.offset_Hz, 0.001);
    EXPECT_NEAR(*m.tone->jitterPeakToPeak_degree, channel.jitter_degree, 0.2);
  }
}

// The channel's own kind: a hit of one size once per interval, whose staircase has lines of its
// own in the phase's spectrum.
TEST(PairMeterTest, CountsPeriodicPhaseHits) {
  const double start = test::BodyStarts(kTone)[0] + 0.03;
  // The number of hits keeps the last one inside the 5 s of tone: 19 hits 0.25 s apart, the first
  // at 0.2 s, end at 4.7 s, and 45 hits 0.1 s apart end at 4.6 s.
  const struct {
    double size_degree;
    double interval_s;
    int hits;
  } cases[] = {{25, 0.25, 19}, {-40, 0.1, 45}, {6, 0.5, 9}};
  for (const auto& c : cases) {
    TestChannel channel{.delay_samples = 300};
    for (int i = 0; i < c.hits; ++i)
      channel.hits.push_back({start + 0.2 + c.interval_s * i, c.size_degree});
    const PairMeasurement m = Measure(kTone, channel);
    ASSERT_TRUE(m.tone);
    ASSERT_EQ(m.tone->hits.sizes_degree.size(), static_cast<size_t>(c.hits)) << c.size_degree;
    for (const double size : m.tone->hits.sizes_degree) EXPECT_NEAR(size, c.size_degree, 0.5);
    // The hardest case is -40 degrees ten times a second, which turns the phase by -400 degrees
    // per second. Taken for a frequency offset that would be -1.1 Hz, but the carrier has not
    // moved and zero is expected.
    EXPECT_NEAR(*m.frequencyOffset_Hz, 0.0, 0.001) << c.size_degree;
    // No jitter was put on this channel, so whatever the meter reads is left over from the
    // staircase.
    EXPECT_LT(*m.tone->jitterPeakToPeak_degree, 0.3) << c.size_degree;
  }
}

// Hits of the level and its drift, t from the tone's start. A hit already under way when the tone
// is measured is not counted; noise neither hides a hit nor makes one.
TEST(PairMeterTest, MeasuresTheLevelOverTime) {
  const double start = test::BodyStarts(kTone)[0];
  // Builds the channel's loss as a function of time: size_dB for duration_s out of every period_s,
  // starting first_s into the tone, and 0 dB otherwise. A positive size is a loss, a negative one
  // a gain. With (5, 0.5, 0.2, 1.0) the loss is 5 dB from 0.5 to 0.7 s, from 1.5 to 1.7 s and so
  // on, five times in 5 s.
  const auto hits = [start](double size_dB, double first_s, double duration_s, double period_s) {
    // Captures by value, because the returned function outlives the parameters of the call that
    // made it.
    return [=](double t) {
      const double since = t - start - first_s;
      // The test for a negative time is needed: std::fmod keeps the sign of its first argument, so
      // before the first hit the remainder would be negative, below duration_s, and would switch
      // the loss on.
      return since >= 0 && std::fmod(since, period_s) < duration_s ? size_dB : 0.0;
    };
  };
  // Loss rising 2 dB/s from 0 to 3 dB, falling 4 dB/s to -3 dB, rising again.
  const auto drift = [start](double t) {
    // Holds the loss at 0 dB until the tone begins, so the drift leaves what comes before it
    // alone.
    const double u = std::max(t - start, 0.0);
    // The pieces join: 3 dB at 1.5 s, 3 - 4 * 1.5 = -3 dB at 3 s, and -3 + 2 * 2 = 1 dB at the
    // tone's end.
    return u < 1.5 ? 2 * u : u < 3.0 ? 3 - 4 * (u - 1.5) : -3 + 2 * (u - 3.0);
  };
  // Sizes are signed and counted by magnitude: 5 dB passes the thresholds of 2, 3 and 4 dB but not
  // 6. The lowest and highest values are level changes with the hits left out, so 5 dB hits on a
  // gain of -3 dB still give -3 for both. In the drift case a gain of -1 dB less a loss of 3 and
  // of -3 dB gives -4 and 2. Empty rates mean that no drift may be reported.
  const struct {
    const char* name;
    TestChannel channel;
    std::vector<double> sizes_dB;
    double sizeTolerance_dB;
    double duration_s;
    std::vector<int> counts;  // above 2, 3, 4, 6, 10 dB
    double lowest_dB, highest_dB;
    std::optional<double> lossRising_dB_s, lossFalling_dB_s;
  } cases[] = {
      {"steady", {.gain_dB = -7}, {}, 0, 0, {0, 0, 0, 0, 0}, -7, -7, {}, {}},
      {"hits of 5 dB",
       {.gain_dB = -3, .loss_dB = hits(5, 0.5, 0.2, 1.0)},
       {5, 5, 5, 5, 5},
       0.05,
       0.2,
       {5, 5, 5, 0, 0},
       -3,
       -3,
       {},
       {}},
      {"short hits of 12 dB in noise",
       {.loss_dB = hits(12, 0.3, 0.04, 0.75), .noise_dBm0 = -45},
       {12, 12, 12, 12, 12, 12, 12},
       0.2,  // the hits' sidebands beyond the tone's notch count as noise
       0.04,
       {7, 7, 7, 7, 7},
       0,
       0,
       {},
       {}},
      {"gains of 2.5 dB, the first under way",
       {.loss_dB = hits(-2.5, -0.05, 0.5, 1.4)},
       {-2.5, -2.5, -2.5},
       0.05,
       0.5,
       {3, 0, 0, 0, 0},
       0,
       0,
       {},
       {}},
      {"drift", {.gain_dB = -1, .loss_dB = drift}, {}, 0, 0, {0, 0, 0, 0, 0}, -4, 2, 2.0, 4.0},
  };
  for (const auto& c : cases) {
    const PairMeasurement m = Measure(kTone, c.channel);
    ASSERT_TRUE(m.tone) << c.name;
    const LevelOverTime& level = m.tone->level;
    ASSERT_EQ(level.hits.size(), c.sizes_dB.size()) << c.name;
    for (const LevelHit& hit : level.hits) {
      // All hits of a case have one size, so the first entry stands for them all. It exists
      // whenever this loop runs, since the number of hits was matched above.
      EXPECT_NEAR(hit.size_dB, c.sizes_dB[0], c.sizeTolerance_dB) << c.name;
      ASSERT_TRUE(hit.duration_s) << c.name;
      EXPECT_NEAR(*hit.duration_s, c.duration_s, 0.002) << c.name;
    }
    ASSERT_EQ(level.counts.size(), c.counts.size());
    for (size_t i = 0; i < c.counts.size(); ++i) {
      EXPECT_EQ(level.counts[i].count, c.counts[i]) << c.name << level.counts[i].threshold_dB;
    }
    EXPECT_NEAR(level.lowest_dB, c.lowest_dB, 0.05) << c.name;
    EXPECT_NEAR(level.highest_dB, c.highest_dB, 0.05) << c.name;
    // Presence is compared apart from the value, so a drift reported on a steady channel fails as
    // surely as one that was missed.
    EXPECT_EQ(level.lossRising_dB_s.has_value(), c.lossRising_dB_s.has_value()) << c.name;
    EXPECT_EQ(level.lossFalling_dB_s.has_value(), c.lossFalling_dB_s.has_value()) << c.name;
    if (level.lossRising_dB_s && c.lossRising_dB_s) {
      EXPECT_NEAR(*level.lossRising_dB_s, *c.lossRising_dB_s, 0.02) << c.name;
    }
    if (level.lossFalling_dB_s && c.lossFalling_dB_s) {
      // Twice the tolerance of the rising rate, as the slope is twice as steep: both are 1
      // percent.
      EXPECT_NEAR(*level.lossFalling_dB_s, *c.lossFalling_dB_s, 0.04) << c.name;
    }
  }
}

TEST(PairMeterTest, CountsImpulsesAboveEachThresholdWithTheDeadTime) {
  // Five events: the two at -22 dBm0 come within the dead time and count once.
  const double peaks[] = {-29, -12, 1, -22, -22, 4};
  const double times[] = {0.3, 0.9, 1.5, 2.1, 2.15, 2.7};
  const int expected[] = {5, 5, 5, 4, 3, 3, 2, 2, 2, 0};  // above -40, -35, ... +5 dBm0
  // The same counts are expected over silence and over a tone. The tone itself, at -10 dBm0,
  // stands above the lower thresholds, so it has to be removed before impulses are counted.
  for (const auto& sections : {kSilence, kTone}) {
    TestChannel channel{.delay_samples = 300};
    for (size_t i = 0; i < std::size(peaks); ++i) {
      // Moved by 0.03 s, the channel's 300 samples of delay, so that each time counts from the
      // start of the delayed body.
      channel.impulses.push_back({test::BodyStarts(sections)[0] + 0.03 + times[i], peaks[i]});
    }
    const PairMeasurement m = Measure(sections, channel);
    ASSERT_TRUE(m.impulses);
    ASSERT_EQ(m.impulses->counts.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
      EXPECT_EQ(m.impulses->counts[i].count, expected[i]) << m.impulses->counts[i].threshold_dBm0;
    }
    EXPECT_NEAR(m.impulses->largest_dBm0, 4.0, 0.1);
  }
}

TEST(PsophometricTest, WeightsAtTheTablesFrequenciesAndWhiteNoise) {
  // The last two cases lie outside the table and take the weight of its nearest end: 10 Hz reads
  // as 16.66 Hz does, and 8000 Hz as 6000 Hz.
  const struct {
    double frequency_Hz;
    double weight_dB;
  } cases[] = {{16.66, -85}, {50, -63},   {300, -10.6}, {800, 0},   {1000, 1},
               {3000, -5.6}, {6000, -43}, {10, -85},    {8000, -43}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(PsophometricWeight_dB(c.frequency_Hz), c.weight_dB) << c.frequency_Hz;
  // Between points: linear in the logarithm of the frequency (900 ... 1000 Hz at the middle).
  EXPECT_NEAR(PsophometricWeight_dB(std::sqrt(900.0 * 1000.0)), 0.8, 1e-9);
  // The reading of the channel's noise: about 2.5 dB below the unweighted level.
  EXPECT_NEAR(WhiteNoiseWeight_dB(), -2.5, 0.05);
}

TEST(PairMeterTest, MeasuresNoiseAndSignalToNoise) {
  // Taken from the meter's own function, which the test above pins near -2.5 dB, so the expected
  // weighted noise follows it: noise of -30 dBm0 should read about -32.5 dBm0p.
  const double weight_dB = WhiteNoiseWeight_dB();
  const struct {
    std::vector<SectionSpec> sections;
    double noise_dBm0;
    bool withTone;
  } cases[] = {{kTone, -30, true},
               {kTone, -50, true},
               {kTone, -70, true},
               {kSequence, -45, false},
               {kSilence, -65, false}};
  for (const auto& c : cases) {
    const PairMeasurement m =
        Measure(c.sections, {.gain_dB = -2.0, .delay_samples = 300, .noise_dBm0 = c.noise_dBm0});
    ASSERT_TRUE(m.noise) << c.noise_dBm0;
    // The sequence holds both a silence and a tone, and the noise must then come from the silence.
    // Only a lone tone forces the meter to find the noise beside it.
    EXPECT_EQ(m.noiseWithTone, c.withTone) << c.noise_dBm0;
    // The noise is set at the channel's output, so the gain of -2 dB does not lower it.
    EXPECT_NEAR(m.noise->unweighted_dBm0, c.noise_dBm0, 0.15) << c.noise_dBm0;
    EXPECT_NEAR(m.noise->psophometric_dBm0p, c.noise_dBm0 + weight_dB, 0.15) << c.noise_dBm0;
    if (m.tone) {
      // The tone leaves the channel at -10 - 2 = -12 dBm0, so noise of -30 dBm0 gives 18 dB and
      // noise of -70 dBm0 gives 58 dB. Silence alone has no tone and skips this.
      EXPECT_NEAR(m.tone->snr_dB, -12.0 - c.noise_dBm0, 0.15) << c.noise_dBm0;
    }
  }
}

// Attenuation and group delay of known filters after a fractional delay, from the multitone and
// from a sweep.
TEST(PairMeterTest, MeasuresAttenuationAndGroupDelayOfAKnownFilter) {
  const std::vector<double> lowPass = {0.6, 0.3, 0.1};
  // The second path has half the amplitude and comes 4 samples later, so the gain swings between
  // 1.5 and 0.5, a ratio of 3 or 9.5 dB.
  const std::vector<double> echo = {1, 0, 0, 0, 0.5};  // ripples of 9.5 dB, 1 ms of delay swing
  const struct {
    const char* name;
    std::vector<SectionSpec> sections;
    std::vector<double> taps;
    bool centreDelay;  // a sweep's delay is the mean over 1350 ... 2350 Hz, not the centre's
  } cases[] = {{"multitone, low pass", kSequence, lowPass, true},
               {"multitone, echo", kSequence, echo, true},
               {"sweep, low pass", kSweep, lowPass, true},
               {"sweep, echo", kSweep, echo, false}};
  constexpr double kDelay = 123.4;
  for (const auto& c : cases) {
    const PairMeasurement m = Measure(c.sections, {.delay_samples = kDelay, .filter = c.taps});
    ASSERT_EQ(m.response.size(), static_cast<size_t>(kMultitoneLines)) << c.name;
    // In samples, which is why the results below are divided by 10 to give milliseconds at 10000
    // Hz.
    const double centre = test::FilterGroupDelay(c.taps, 1850.0);
    for (const ResponsePoint& point : m.response) {
      EXPECT_NEAR(point.attenuation_dB,
                  -20 * std::log10(std::abs(test::FilterResponse(c.taps, point.frequency_Hz))),
                  0.02)
          << c.name << " " << point.frequency_Hz;
      // The meter gives group delay relative to 1850 Hz, so neither the channel's 123.4 samples
      // nor the filter's own delay at that frequency appears here. Both return in the absolute
      // delay below.
      EXPECT_NEAR(point.groupDelay_ms,
                  (test::FilterGroupDelay(c.taps, point.frequency_Hz) - centre) / 10.0, 0.002)
          << c.name << " " << point.frequency_Hz;
    }
    if (c.centreDelay) {
      ASSERT_TRUE(m.delay_ms) << c.name;
      EXPECT_NEAR(*m.delay_ms, (kDelay + centre) / 10.0, 0.005) << c.name;
    }
  }
}

TEST(PairMeterTest, MeasuresHarmonicDistortionOfAPolynomial) {
  // The peak amplitude of the default tone: 10 dB below the peak of a 0 dBm0 tone, or 0.316 of it.
  const double a = channel::kZeroDbm0Peak * std::pow(10.0, -10.0 / 20.0);
  const struct {
    double squared;
    double cubed;
    double offset_Hz;
  } cases[] = {{0.1, 0, 0}, {0, 0.5, 0}, {0.05, 0.3, 0}, {0.05, 0.3, 3.0}};
  for (const auto& c : cases) {
    const PairMeasurement m = Measure(
        kTone,
        {.delay_samples = 300, .offset_Hz = c.offset_Hz, .squared = c.squared, .cubed = c.cubed});
    ASSERT_TRUE(m.tone && m.tone->harmonicDistortion_percent);
    // These follow from putting a * cos(x) through y + squared * y^2 + cubed * y^3. The square
    // yields half its amplitude at twice the frequency; the cube yields three quarters at the
    // fundamental and one quarter at three times the frequency. The cubic term therefore also
    // raises the fundamental to which the distortion is referred.
    const double first = a + 0.75 * c.cubed * a * a * a;
    const double second = 0.5 * c.squared * a * a;
    const double third = 0.25 * c.cubed * a * a * a;
    const double thd = 100 * std::hypot(second, third) / first;
    EXPECT_NEAR(*m.tone->harmonicDistortion_percent, thd, 0.01 * thd)
        << c.squared << " " << c.cubed;
    ASSERT_EQ(m.tone->harmonics.size(), 2u);  // 2040 and 3060 Hz
    const double levels[] = {second, third};
    for (int i = 0; i < 2; ++i) {
      const Harmonic& harmonic = m.tone->harmonics[i];
      EXPECT_EQ(harmonic.order, i + 2);
      if (levels[i] > 0) {
        // Harmonics are multiples of the shifted tone. With an offset of 3 Hz the second lies at 2
        // * 1023 = 2046 Hz, not at 2043.
        EXPECT_NEAR(harmonic.frequency_Hz, (i + 2) * (1020 + c.offset_Hz), 0.1);
        EXPECT_NEAR(harmonic.level_dB, 20 * std::log10(levels[i] / first), 0.1);
      } else {
        // Written as a negated comparison so that minus infinity and not-a-number pass as well; a
        // plain less-than would fail on the latter.
        EXPECT_FALSE(harmonic.level_dB > -100.0);  // in the noise
      }
    }
  }
}

// Every meter at once on one channel with everything: each still reads its own impairment.
TEST(PairMeterTest, EachMeterReadsItsImpairmentAmongTheOthers) {
  const PairMeasurement m = Measure(kSequence, {.gain_dB = -6.0,
                                                .delay_samples = 500.4,
                                                .offset_Hz = 2.0,
                                                .jitter_degree = 5.0,
                                                .jitter_Hz = 15.0,
                                                .noise_dBm0 = -60.0});
  ASSERT_TRUE(m.delay_ms && m.frequencyOffset_Hz && m.levelChange_dB && m.tone && m.noise);
  EXPECT_NEAR(*m.delay_ms, 50.04, 0.02);
  EXPECT_NEAR(*m.frequencyOffset_Hz, 2.0, 0.001);
  EXPECT_NEAR(*m.levelChange_dB, -6.0, 0.02);
  EXPECT_NEAR(*m.tone->jitterRms_degree * 2 * std::sqrt(2.0), 5.0, 0.1);
  // The tone falls from -10 to -16 dBm0 by the gain, which is 44 dB above the noise at -60 dBm0.
  EXPECT_NEAR(m.tone->snr_dB, 44.0, 0.3);
  EXPECT_NEAR(m.noise->unweighted_dBm0, -60.0, 0.15);
  for (const ResponsePoint& point : m.response) {
    // Attenuation is a loss, so the gain of -6 dB reads as +6 dB on every line.
    EXPECT_NEAR(point.attenuation_dB, 6.0, 0.05) << point.frequency_Hz;
    EXPECT_NEAR(point.groupDelay_ms, 0.0, 0.01) << point.frequency_Hz;
  }
}

// An input without sync chirps: a tone is measured but shows no delay; a broadband signal is
// aligned by itself.
TEST(PairMeterTest, MeasuresInputsWithoutChirps) {
  // Body gives the section alone, without the chirps that TestSignal adds. The zeros put in front
  // of the copy act as the path's delay.
  const std::vector<float> tone = Body({.kind = BodyKind::kTone, .seconds = 3.0});
  std::vector<float> delayedTone(700, 0.0f);
  delayedTone.insert(delayedTone.end(), tone.begin(), tone.end());
  const PairResult toneResult = MeasurePair(tone, delayedTone);
  ASSERT_TRUE(toneResult.measurement) << toneResult.error;
  EXPECT_FALSE(toneResult.measurement->synchronised);
  // A steady tone looks the same after each whole period, here about 9.8 samples, so the delay of
  // 700 samples cannot be told from others. Level and frequency do not depend on it and are still
  // measured.
  EXPECT_FALSE(toneResult.measurement->delay_ms);
  EXPECT_NEAR(*toneResult.measurement->levelChange_dB, 0.0, 0.005);
  EXPECT_NEAR(*toneResult.measurement->frequencyOffset_Hz, 0.0, 0.001);
  EXPECT_FALSE(toneResult.measurement->notes.empty());

  const std::vector<float> sweep = Body({.kind = BodyKind::kSweep, .seconds = 4.0});
  std::vector<float> delayedSweep(2345, 0.0f);
  delayedSweep.insert(delayedSweep.end(), sweep.begin(), sweep.end());
  const PairResult sweepResult = MeasurePair(sweep, delayedSweep);
  ASSERT_TRUE(sweepResult.measurement) << sweepResult.error;
  ASSERT_TRUE(sweepResult.measurement->delay_ms);
  // A sweep never repeats itself, so it fits in one place only: 2345 samples are 234.5 ms.
  EXPECT_NEAR(*sweepResult.measurement->delay_ms, 234.5, 0.01);
}

TEST(PairMeterTest, RefusesPairsItCannotMeasure) {
  const std::vector<float> sequence = TestSignal(kSequence);
  std::vector<float> withNan = sequence;
  withNan[1234] = std::nanf("");
  std::vector<float> noise(sequence.size());
  // The phase grows with the square of the index and soon wraps at every sample, which gives a
  // noise-like signal that is the same on each run.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = 0.1f * std::sin(0.7f * i * i);
  const std::vector<float> silence(sequence.size(), 0.0f);
  const std::vector<float> late(ThroughChannel(kSequence, {.delay_samples = 20000}));
  const std::vector<float> tone = Body({.kind = BodyKind::kTone, .seconds = 1.0});
  // Only 0.3 s of tone, padded with zeros to 5000 samples. That is just the 0.5 s the meter
  // demands, so the pair passes the length check and is refused for its contents.
  std::vector<float> toneEnd(tone.begin(), tone.begin() + 3000);
  toneEnd.resize(5000, 0.0f);
  const struct {
    const char* name;
    std::vector<float> input;
    std::vector<float> output;
    const char* error;
  } cases[] = {
      {"empty", {}, sequence, "IN holds 0.000 s of signal; the meter needs at least 0.5 s"},
      {"short output", sequence, std::vector<float>(4999, 0.1f), "OUT holds 0.500 s"},
      {"not a number", sequence, withNan, "OUT: sample 1234 is not a finite number"},
      {"silent input", silence, sequence, "IN is silent"},
      {"silent output", sequence, silence, "OUT is silent"},
      {"unrelated output", sequence, noise, "OUT does not hold the sync chirps of IN"},
      {"too little of the tone", tone, toneEnd, "OUT holds none of the sections of IN"},
  };
  for (const auto& c : cases) {
    const PairResult result = MeasurePair(c.input, c.output);
    EXPECT_FALSE(result.measurement) << c.name;
    // The table may hold just a part of the message, since it is searched for anywhere in the
    // error.
    EXPECT_NE(result.error.find(c.error), std::string::npos) << c.name << ": " << result.error;
  }
  // An output that ends early keeps what it holds: here the idle channel and part of the tone, or
  // only the first chirp and so the delay.
  const std::vector<float> cut(late.begin(), late.begin() + 80000);
  const PairResult partial = MeasurePair(sequence, cut);
  ASSERT_TRUE(partial.measurement) << partial.error;
  EXPECT_TRUE(partial.measurement->noise && partial.measurement->tone);
  EXPECT_TRUE(partial.measurement->response.empty());
  // After the 2 s of delay only 0.5 s of the sequence is left.
  const PairResult chirpOnly =
      MeasurePair(sequence, std::vector<float>(late.begin(), late.begin() + 25000));
  ASSERT_TRUE(chirpOnly.measurement) << chirpOnly.error;
  ASSERT_TRUE(chirpOnly.measurement->delay_ms);
  EXPECT_NEAR(*chirpOnly.measurement->delay_ms, 2000.0, 0.01);
  EXPECT_FALSE(chirpOnly.measurement->noise || chirpOnly.measurement->tone);
  EXPECT_EQ(chirpOnly.measurement->notes.size(), 4u);
}

}  // namespace
}  // namespace mirel::meters
