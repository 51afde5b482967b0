#include "convolver.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>

#include "signal_tools.h"

namespace mirel::channel {
namespace {

constexpr size_t kBlockSamples = Convolver::kBlock;
constexpr size_t kSize = 2 * kBlockSamples;  // FFT length
constexpr size_t kBins = kSize / 2 + 1;
constexpr size_t kSpectrum = 2 * kBins;  // floats of one spectrum, re and im interleaved
// The inverse FFT's gain, taken out of the filters' spectra.
constexpr float kInverseScale = 1.0f / static_cast<float>(kSize);

std::mutex& PlannerLock() {
  static std::mutex lock;
  return lock;
}

// y += x * h over one spectrum of interleaved complex numbers.
MIREL_VECTOR_CLONES void MultiplyAdd(const float* __restrict x, const float* __restrict h,
                                     float* __restrict y) {
  for (size_t k = 0; k < kSpectrum; k += 2) {
    const float xr = x[k], xi = x[k + 1], hr = h[k], hi = h[k + 1];
    y[k] += xr * hr - xi * hi;
    y[k + 1] += xr * hi + xi * hr;
  }
}

}  // namespace

// The spectra of each output's filter, partition after partition, scaled for the inverse FFT.
struct Convolver::Spectra {
  size_t partitions = 0;
  std::vector<std::vector<float>> outputs;  // per output: partitions * kSpectrum
};

// FFTW's interleaved real transforms, planned with FFTW_ESTIMATE: the same plan, and so the same
// rounding, on every run.
struct Convolver::Plans {
  fftwf_plan forward = nullptr;
  fftwf_plan inverse = nullptr;
  std::vector<float> time, spectrum;
  Plans() : time(kSize), spectrum(kSpectrum) {
    auto* complex = reinterpret_cast<fftwf_complex*>(spectrum.data());
    std::lock_guard<std::mutex> guard(PlannerLock());
    forward = fftwf_plan_dft_r2c_1d(static_cast<int>(kSize), time.data(), complex, FFTW_ESTIMATE);
    inverse = fftwf_plan_dft_c2r_1d(static_cast<int>(kSize), complex, time.data(), FFTW_ESTIMATE);
  }
  ~Plans() {
    std::lock_guard<std::mutex> guard(PlannerLock());
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
  }
  Plans(const Plans&) = delete;
  Plans& operator=(const Plans&) = delete;
};

Convolver::Convolver(const std::vector<std::vector<float>>& filters)
    : outputs_(filters.size()), plans_(std::make_unique<Plans>()), history_(kSize, 0.0f) {
  SetFilters(filters);
  previous_.reset();
}

Convolver::~Convolver() = default;

void Convolver::SetFilters(const std::vector<std::vector<float>>& filters) {
  auto spectra = std::make_unique<Spectra>();
  size_t longest = 1;
  for (const auto& taps : filters) longest = std::max(longest, taps.size());
  spectra->partitions = (longest + kBlockSamples - 1) / kBlockSamples;
  for (size_t k = 0; k < outputs_; ++k) {
    std::vector<float> spectrum(spectra->partitions * kSpectrum, 0.0f);
    const std::vector<float> none;
    const std::vector<float>& taps = k < filters.size() ? filters[k] : none;
    for (size_t p = 0; p < spectra->partitions; ++p) {
      std::fill(plans_->time.begin(), plans_->time.end(), 0.0f);
      for (size_t n = 0; n < kBlockSamples && p * kBlockSamples + n < taps.size(); ++n) {
        plans_->time[n] = taps[p * kBlockSamples + n] * kInverseScale;
      }
      fftwf_execute(plans_->forward);
      std::copy(plans_->spectrum.begin(), plans_->spectrum.end(),
                spectrum.begin() + static_cast<ptrdiff_t>(p * kSpectrum));
    }
    spectra->outputs.push_back(std::move(spectrum));
  }
  if (spectra->partitions > partitions_) {
    // More input history is needed: keep what there is, older spectra beyond it read as silence.
    std::vector<float> inputs(spectra->partitions * kSpectrum, 0.0f);
    for (size_t age = 0; age < partitions_; ++age) {
      const auto from = inputs_.begin() + static_cast<ptrdiff_t>(Slot(age) * kSpectrum);
      const size_t to = spectra->partitions - 1 - age;
      std::copy_n(from, kSpectrum, inputs.begin() + static_cast<ptrdiff_t>(to * kSpectrum));
    }
    inputs_ = std::move(inputs);
    newest_ = spectra->partitions - 1;
    partitions_ = spectra->partitions;
  }
  previous_ = std::move(current_);
  current_ = std::move(spectra);
}

size_t Convolver::Slot(size_t age) const {
  return newest_ >= age ? newest_ - age : newest_ + partitions_ - age;
}

void Convolver::Accumulate(const Spectra& filter, size_t output, float* spectrum) const {
  std::fill_n(spectrum, kSpectrum, 0.0f);
  const float* taps = filter.outputs[output].data();
  for (size_t p = 0; p < filter.partitions; ++p) {
    MultiplyAdd(inputs_.data() + Slot(p) * kSpectrum, taps + p * kSpectrum, spectrum);
  }
}

void Convolver::Process(const float* in, float* const* outputs) {
  std::copy(history_.begin() + kBlockSamples, history_.end(), history_.begin());
  std::copy_n(in, kBlockSamples, history_.begin() + kBlockSamples);
  newest_ = newest_ + 1 == partitions_ ? 0 : newest_ + 1;
  std::copy(history_.begin(), history_.end(), plans_->time.begin());
  fftwf_execute(plans_->forward);
  std::copy(plans_->spectrum.begin(), plans_->spectrum.end(),
            inputs_.begin() + static_cast<ptrdiff_t>(newest_ * kSpectrum));

  const auto second = plans_->time.begin() + kBlockSamples;  // the block that overlap-save keeps
  for (size_t k = 0; k < outputs_; ++k) {
    float* out = outputs[k];
    if (out == nullptr) continue;
    Accumulate(*current_, k, plans_->spectrum.data());
    fftwf_execute(plans_->inverse);
    std::copy_n(second, kBlockSamples, out);
    if (!previous_) continue;
    Accumulate(*previous_, k, plans_->spectrum.data());
    fftwf_execute(plans_->inverse);
    for (size_t n = 0; n < kBlockSamples; ++n) {
      const float weight = static_cast<float>(n + 1) / static_cast<float>(kBlockSamples);
      out[n] = weight * out[n] + (1 - weight) * second[static_cast<ptrdiff_t>(n)];
    }
  }
  previous_.reset();
}

}  // namespace mirel::channel
