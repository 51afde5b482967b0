// The partitioned convolution against the plain sum, for filters of one and many partitions, and
// its crossfade to new filters.
#include "convolver.h"

#include <gtest/gtest.h>

#include <cmath>

#include "channel_rig.h"
#include "signal_tools.h"

namespace mirel::channel::test {
namespace {

constexpr int kBlock = Convolver::kBlock;

Signal Filtered(Convolver& convolver, const Signal& input, int output, int outputs) {
  Signal out(input.size());
  std::vector<Signal> all(static_cast<size_t>(outputs), Signal(kBlock));
  for (size_t at = 0; at + kBlock <= input.size(); at += kBlock) {
    std::vector<float*> pointers;
    for (Signal& s : all) pointers.push_back(s.data());
    convolver.Process(input.data() + at, pointers.data());
    std::copy(all[static_cast<size_t>(output)].begin(), all[static_cast<size_t>(output)].end(),
              out.begin() + static_cast<long>(at));
  }
  return out;
}

double LargestError(const Signal& input, const Signal& taps, const Signal& out) {
  double largest = 0;
  for (size_t n = 0; n < out.size(); ++n) {
    double sum = 0;
    for (size_t k = 0; k < taps.size() && k <= n; ++k) sum += taps[k] * input[n - k];
    largest = std::max(largest, std::abs(sum - out[n]));
  }
  return largest;
}

TEST(Convolver, EqualsTheDirectSumForShortAndLongFilters) {
  const Signal input = WhiteNoise(0.192, 0.3, 3);  // whole blocks
  for (const size_t length : {1u, 31u, 32u, 33u, 129u, 636u}) {
    const Signal taps = WhiteNoise(length / 10000.0 + 1e-9, 0.1, length);
    Signal exact(taps.begin(), taps.end());
    exact.resize(length, 0.05f);
    Convolver convolver({exact, Signal{1.0f}});
    const Signal out = Filtered(convolver, input, 0, 2);
    EXPECT_LT(LargestError(input, exact, out), 1e-5) << length;
  }
}

TEST(Convolver, TwoOutputsShareTheInput) {
  const Signal input = WhiteNoise(0.096, 0.3, 4);
  const Signal first = WhiteNoise(0.01, 0.1, 5);
  const Signal second = WhiteNoise(0.05, 0.1, 6);
  Convolver convolver({first, second});
  EXPECT_LT(LargestError(input, second, Filtered(convolver, input, 1, 2)), 1e-5);
}

TEST(Convolver, AnOutputLeftOutIsWholeAgainWhenAskedFor) {
  const Signal input = WhiteNoise(0.192, 0.3, 9);
  const Signal taps = WhiteNoise(0.02, 0.1, 10);  // four partitions
  Convolver convolver({Signal{1.0f}, taps});
  Signal out(input.size(), NAN), direct(kBlock);
  for (size_t at = 0; at + kBlock <= input.size(); at += kBlock) {
    const bool wanted = at / kBlock % 5 > 2;
    float* outputs[2] = {direct.data(), wanted ? out.data() + at : nullptr};
    convolver.Process(input.data() + at, outputs);
  }
  Signal expected(input.size());
  for (size_t n = 0; n < input.size(); ++n) {
    double sum = 0;
    for (size_t k = 0; k < taps.size() && k <= n; ++k) sum += taps[k] * input[n - k];
    expected[n] = static_cast<float>(sum);
  }
  for (size_t n = 0; n < out.size(); ++n) {
    if (std::isnan(out[n])) continue;
    ASSERT_NEAR(out[n], expected[n], 1e-5) << n;
  }
}

TEST(Convolver, NewFiltersTakeOverAfterOneBlockOfCrossfade) {
  const Signal input = WhiteNoise(0.192, 0.3, 7);
  const Signal longer = WhiteNoise(0.02, 0.1, 8);
  Signal unit(longer.size(), 0.0f);
  unit[0] = 1;
  Convolver convolver({unit});
  Signal out(input.size());
  float* outputs[1];
  for (size_t at = 0; at + kBlock <= input.size(); at += kBlock) {
    if (at == 10 * kBlock) convolver.SetFilters({longer});
    outputs[0] = out.data() + at;
    convolver.Process(input.data() + at, outputs);
  }
  // Before the change the input passes; from the block after the crossfade on, the new filter
  // acts on the whole input history (also from before the change).
  for (size_t n = 0; n < 10 * kBlock; ++n) EXPECT_NEAR(out[n], input[n], 1e-6) << n;
  const Signal after(out.begin() + 11 * kBlock, out.end());
  Signal expected(input.size());
  for (size_t n = 0; n < input.size(); ++n) {
    double sum = 0;
    for (size_t k = 0; k < longer.size() && k <= n; ++k) sum += longer[k] * input[n - k];
    expected[n] = static_cast<float>(sum);
  }
  for (size_t n = 11 * kBlock; n < out.size(); ++n) EXPECT_NEAR(out[n], expected[n], 1e-5) << n;
}

}  // namespace
}  // namespace mirel::channel::test
