// The building blocks against plain reference computations: the Gaussian source's distribution,
// the burst timer's runs, the delay line at every reach of its buffer and the analytic signal.
#include "signal_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "channel_rig.h"

namespace mirel::channel::test {
namespace {

TEST(RandomSource, GaussianHasTheNormalDistributionIntoItsTail) {
  constexpr int kCount = 4'000'000;
  Signal x(kCount);
  RandomSource(11).Gaussian(x.data(), kCount);
  double sum = 0, squares = 0, fourth = 0;
  for (const float v : x) sum += v, squares += v * v, fourth += v * v * v * v;
  EXPECT_NEAR(sum / kCount, 0, 0.002);
  EXPECT_NEAR(squares / kCount, 1, 0.003);
  EXPECT_NEAR(fourth / kCount, 3, 0.03);  // kurtosis
  // P(|x| > t): inside the layers, in the wedges and beyond the base layer's edge (3.44).
  struct Tail {
    double threshold, probability;
  };
  for (const Tail tail : {Tail{0.5, 0.617075}, Tail{1, 0.317311}, Tail{2, 0.0455003},
                          Tail{3, 0.0026998}, Tail{3.5, 4.6525e-4}, Tail{4, 6.3342e-5}}) {
    double beyond = 0;
    for (const float v : x) beyond += std::abs(v) > tail.threshold ? 1 : 0;
    const double sigma = std::sqrt(tail.probability / kCount);
    EXPECT_NEAR(beyond / kCount, tail.probability, 5 * sigma) << tail.threshold;
  }
}

TEST(BurstTimer, RunsAreTheSamplesThatNextTellsOneByOne) {
  struct Setting {
    uint64_t duration, period;
  };
  for (const Setting s : {Setting{0, 0}, Setting{3, 10}, Setting{0, 7}, Setting{10, 10},
                          Setting{15, 10}, Setting{1, 1}, Setting{50, 200}}) {
    BurstTimer byRuns, bySamples;
    byRuns.Set(s.duration, s.period);
    bySamples.Set(s.duration, s.period);
    for (int block = 0; block < 9; ++block) {
      std::vector<bool> runs(37), samples(37);
      ForEachRun(byRuns, 37, [&](int begin, int end, bool burst) {
        ASSERT_LT(begin, end);
        for (int i = begin; i < end; ++i) runs[static_cast<size_t>(i)] = burst;
      });
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = bySamples.Next();
      ASSERT_EQ(runs, samples) << s.duration << "/" << s.period << " block " << block;
    }
  }
}

TEST(DelayLine, DelaysByWholeSamplesUpToItsCapacity) {
  constexpr int kCapacity = 300;
  const Signal input = WhiteNoise(0.2, 0.3, 12);
  for (const int delay : {0, 1, 63, 64, 65, 200, kCapacity - 1}) {
    DelayLine line(kCapacity);
    line.SetDelay(delay);
    Signal out = input;
    // Chunks of uneven sizes, larger than the line's own chunk too.
    size_t at = 0;
    for (int count = 1; at < out.size(); count = count * 3 % 151 + 1) {
      const size_t n = std::min(static_cast<size_t>(count), out.size() - at);
      line.Process(out.data() + at, static_cast<int>(n));
      at += n;
    }
    // The first setting fades in from no delay over kRampSamples; after it, an exact shift.
    for (size_t n = static_cast<size_t>(kRampSamples + delay); n < out.size(); ++n) {
      ASSERT_EQ(out[n], input[n - static_cast<size_t>(delay)]) << delay << " at " << n;
    }
  }
}

TEST(DelayLine, ANewDelayCrossfadesFromTheOldReadPosition) {
  const Signal input = WhiteNoise(0.1, 0.3, 13);
  DelayLine line(200);
  line.SetDelay(10);
  Signal out = input;
  line.Process(out.data(), 500);
  line.SetDelay(150);
  line.Process(out.data() + 500, static_cast<int>(out.size()) - 500);
  for (int i = 0; i < kRampSamples; ++i) {
    const size_t n = 500 + static_cast<size_t>(i);
    const float weight = static_cast<float>(kRampSamples - i) / kRampSamples;
    EXPECT_NEAR(out[n], weight * input[n - 10] + (1 - weight) * input[n - 150], 1e-6) << i;
  }
  for (size_t n = 500 + kRampSamples; n < out.size(); ++n) ASSERT_EQ(out[n], input[n - 150]);
}

TEST(AnalyticSignal, IsTheDelayedInputAndItsConvolutionWithTheTransformer) {
  const Signal input = WhiteNoise(0.0640, 0.3, 14);  // ten blocks
  const std::vector<float> taps = AnalyticSignal::HilbertTaps();
  AnalyticSignal analytic;
  constexpr int kBlock = AnalyticSignal::kBlock;
  Signal real(input.size()), imaginary(input.size());
  for (size_t at = 0; at < input.size(); at += kBlock) {
    // Every third block without the imaginary part: the next one is whole all the same.
    const bool skip = at / kBlock % 3 == 1;
    analytic.Process(input.data() + at, real.data() + at, skip ? nullptr : imaginary.data() + at);
    if (skip) std::fill_n(imaginary.begin() + static_cast<long>(at), kBlock, NAN);
  }
  for (size_t n = 0; n < input.size(); ++n) {
    const float delayed = n >= AnalyticSignal::kCentre ? input[n - AnalyticSignal::kCentre] : 0;
    ASSERT_EQ(real[n], delayed) << n;
    if (std::isnan(imaginary[n])) continue;
    double sum = 0;
    for (size_t k = 0; k < taps.size() && k <= n; ++k) sum += taps[k] * input[n - k];
    ASSERT_NEAR(imaginary[n], sum, 1e-5) << n;
  }
}

}  // namespace
}  // namespace mirel::channel::test
