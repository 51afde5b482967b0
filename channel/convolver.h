// Uniformly partitioned overlap-save convolution: one input, one or more FIR filters of any
// length, in blocks of kBlock samples with no latency beyond the block. The filters' spectra
// are split in partitions of kBlock taps; each block costs one forward and one inverse FFT per
// output and one complex multiply-add per bin and partition.
//
// A new set of filters takes over by a crossfade across one block from the old filters' output,
// so that a change makes no click.
//
// Thread safety: one thread per object. Plans are made under a lock shared by all objects
// (FFTW's planner is not thread-safe); execution needs none.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace mirel::channel {

class Convolver {
 public:
  static constexpr int kBlock = 64;

  // One tap set per output, all acting on the same input (an empty set passes nothing).
  explicit Convolver(const std::vector<std::vector<float>>& filters);
  ~Convolver();
  Convolver(const Convolver&) = delete;
  Convolver& operator=(const Convolver&) = delete;

  // New tap sets, as many as at construction; they take over by a crossfade over the next block.
  // They act on the input history too; a set longer than any before finds silence where the
  // history it needs was not kept.
  void SetFilters(const std::vector<std::vector<float>>& filters);
  // in: kBlock samples; outputs[k]: kBlock samples of filter k, or null for an output not wanted
  // now (it costs nothing and is whole again as soon as it is asked for).
  void Process(const float* in, float* const* outputs);

 private:
  struct Spectra;
  struct Plans;

  // The ring slot of the input spectrum `age` blocks old.
  size_t Slot(size_t age) const;
  void Accumulate(const Spectra& filter, size_t output, float* spectrum) const;

  const size_t outputs_;
  std::unique_ptr<Plans> plans_;
  std::unique_ptr<Spectra> current_;
  std::unique_ptr<Spectra> previous_;  // during a crossfade
  size_t partitions_ = 0;              // input spectra kept
  size_t newest_ = 0;                  // slot of the newest input spectrum
  std::vector<float> history_;         // the last two blocks of input
  std::vector<float> inputs_;          // partitions_ spectra, a ring
};

}  // namespace mirel::channel
