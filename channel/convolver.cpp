#include "convolver.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>

namespace mirel::channel {
namespace {

constexpr int kSize = 2 * Convolver::kBlock;  // FFT length
constexpr int kBins = kSize / 2 + 1;

std::mutex& PlannerLock() {
  static std::mutex lock;
  return lock;
}

// Compiled for AVX2 with FMA as well as the baseline, chosen when the program starts.
__attribute__((target_clones("avx2", "fma", "default"))) void MultiplyAdd(
    const float* __restrict xr, const float* __restrict xi, const float* __restrict hr,
    const float* __restrict hi, float* __restrict re, float* __restrict im) {
  for (int k = 0; k < kBins; ++k) {
    re[k] += xr[k] * hr[k] - xi[k] * hi[k];
    im[k] += xr[k] * hi[k] + xi[k] * hr[k];
  }
}

}  // namespace

// The spectra of each output's filter, partition after partition, split into real and imaginary
// parts (so that the multiply-add loops vectorise); scaled by 1/kSize for the inverse FFT.
struct Convolver::Spectra {
  int partitions = 0;
  std::vector<std::vector<float>> re, im;  // per output: partitions * kBins
};

struct Convolver::Plans {
  fftwf_plan forward = nullptr;
  fftwf_plan inverse = nullptr;
  std::vector<float> time, re, im;
  Plans() : time(kSize), re(kBins), im(kBins) {
    std::lock_guard<std::mutex> guard(PlannerLock());
    fftwf_iodim dim{kSize, 1, 1};
    forward = fftwf_plan_guru_split_dft_r2c(1, &dim, 0, nullptr, time.data(), re.data(),
                                            im.data(), FFTW_ESTIMATE);
    inverse = fftwf_plan_guru_split_dft_c2r(1, &dim, 0, nullptr, re.data(), im.data(),
                                            time.data(), FFTW_ESTIMATE);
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
    : outputs_(static_cast<int>(filters.size())),
      plans_(std::make_unique<Plans>()),
      history_(kSize, 0.0f) {
  SetFilters(filters);
  previous_.reset();
}

Convolver::~Convolver() = default;

void Convolver::SetFilters(const std::vector<std::vector<float>>& filters) {
  auto spectra = std::make_unique<Spectra>();
  size_t longest = 1;
  for (const auto& taps : filters) longest = std::max(longest, taps.size());
  spectra->partitions = static_cast<int>((longest + kBlock - 1) / kBlock);
  for (int k = 0; k < outputs_; ++k) {
    std::vector<float> re(static_cast<size_t>(spectra->partitions) * kBins, 0.0f);
    std::vector<float> im(re.size(), 0.0f);
    const std::vector<float> none;
    const std::vector<float>& taps = k < static_cast<int>(filters.size()) ? filters[k] : none;
    for (int p = 0; p < spectra->partitions; ++p) {
      std::fill(plans_->time.begin(), plans_->time.end(), 0.0f);
      for (int n = 0; n < kBlock; ++n) {
        const size_t at = static_cast<size_t>(p * kBlock + n);
        if (at < taps.size()) plans_->time[static_cast<size_t>(n)] = taps[at] / kSize;
      }
      fftwf_execute(plans_->forward);
      std::copy(plans_->re.begin(), plans_->re.end(), re.begin() + p * kBins);
      std::copy(plans_->im.begin(), plans_->im.end(), im.begin() + p * kBins);
    }
    spectra->re.push_back(std::move(re));
    spectra->im.push_back(std::move(im));
  }
  if (spectra->partitions > partitions_) {
    // More input history is needed: keep what there is, older spectra beyond it read as silence.
    std::vector<float> re(static_cast<size_t>(spectra->partitions) * kBins, 0.0f);
    std::vector<float> im(re.size(), 0.0f);
    for (int age = 0; age < partitions_; ++age) {
      const int from = ((newest_ - age) % partitions_ + partitions_) % partitions_;
      const int to = spectra->partitions - 1 - age;
      std::copy_n(inputRe_.begin() + from * kBins, kBins, re.begin() + to * kBins);
      std::copy_n(inputIm_.begin() + from * kBins, kBins, im.begin() + to * kBins);
    }
    inputRe_ = std::move(re);
    inputIm_ = std::move(im);
    newest_ = spectra->partitions - 1;
    partitions_ = spectra->partitions;
  }
  previous_ = current_ ? std::move(current_) : nullptr;
  current_ = std::move(spectra);
}

void Convolver::Accumulate(const Spectra& filter, int output, float* re, float* im) const {
  std::fill_n(re, kBins, 0.0f);
  std::fill_n(im, kBins, 0.0f);
  const float* filterRe = filter.re[static_cast<size_t>(output)].data();
  const float* filterIm = filter.im[static_cast<size_t>(output)].data();
  for (int p = 0; p < filter.partitions; ++p) {
    const int slot = ((newest_ - p) % partitions_ + partitions_) % partitions_;
    const float* xr = inputRe_.data() + slot * kBins;
    const float* xi = inputIm_.data() + slot * kBins;
    MultiplyAdd(xr, xi, filterRe + p * kBins, filterIm + p * kBins, re, im);
  }
}

void Convolver::Process(const float* in, float* const* outputs) {
  std::copy(history_.begin() + kBlock, history_.end(), history_.begin());
  std::copy_n(in, kBlock, history_.begin() + kBlock);
  newest_ = (newest_ + 1) % partitions_;
  std::copy(history_.begin(), history_.end(), plans_->time.begin());
  fftwf_execute(plans_->forward);
  std::copy(plans_->re.begin(), plans_->re.end(), inputRe_.begin() + newest_ * kBins);
  std::copy(plans_->im.begin(), plans_->im.end(), inputIm_.begin() + newest_ * kBins);

  for (int k = 0; k < outputs_; ++k) {
    Accumulate(*current_, k, plans_->re.data(), plans_->im.data());
    fftwf_execute(plans_->inverse);
    std::copy_n(plans_->time.begin() + kBlock, kBlock, outputs[k]);
    if (!previous_) continue;
    Accumulate(*previous_, k, plans_->re.data(), plans_->im.data());
    fftwf_execute(plans_->inverse);
    for (int n = 0; n < kBlock; ++n) {
      const float weight = static_cast<float>(n + 1) / kBlock;
      outputs[k][n] = weight * outputs[k][n] + (1 - weight) * plans_->time[kBlock + n];
    }
  }
  previous_.reset();
}

}  // namespace mirel::channel
