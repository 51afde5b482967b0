#include "voice_channel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "level_reference.h"
#include "sections.h"

namespace mirel::channel {
namespace {

// Two partitions of the convolver.
constexpr int kNoiseTaps = 127;
static_assert(AnalyticSignal::kBlock == Convolver::kBlock);

constexpr double kShortestDelay_s = 0.016;
constexpr float kDcFollow = static_cast<float>(2 * std::numbers::pi * 10 / kSampleRate_Hz);

float Gain(double loss_dB) { return static_cast<float>(std::pow(10.0, -loss_dB / 20)); }
float SinePeak(double level_dBm0) {
  return static_cast<float>(kZeroDbm0Peak * std::pow(10.0, level_dBm0 / 20));
}
float SineRms(double level_dBm0) {
  return static_cast<float>(kZeroDbm0Rms * std::pow(10.0, level_dBm0 / 20));
}
// A flag that was never sent is clear: the program's record of a module starts with every off
// flag clear and sends a flag only when it changes.
bool On(const std::optional<int16_t>& offFlag) { return !offFlag || *offFlag == 0; }

// The latency of the re-reception filter and the analytic signal after it, at the band's centre.
double FilterLatency(const std::vector<float>& sectionTaps) {
  return GroupDelaySamples(sectionTaps, kBandCentre_Hz) + AnalyticSignal::kCentre;
}

// The noise band 300 ... 3400 Hz: a windowed-sinc band-pass (Blackman window).
std::vector<float> NoiseBandTaps() {
  std::vector<float> taps(kNoiseTaps);
  const double low = kBandLow_Hz / kSampleRate_Hz;
  const double high = kBandHigh_Hz / kSampleRate_Hz;
  auto lowPass = [](double cutoff, int m) {
    return m == 0 ? 2 * cutoff
                  : std::sin(2 * std::numbers::pi * cutoff * m) / (std::numbers::pi * m);
  };
  for (int n = 0; n < kNoiseTaps; ++n) {
    const int m = n - kNoiseTaps / 2;
    taps[static_cast<size_t>(n)] =
        static_cast<float>((lowPass(high, m) - lowPass(low, m)) * Blackman(n, kNoiseTaps));
  }
  return taps;
}

}  // namespace

VoiceChannel::VoiceChannel(uint64_t seed)
    : random_(seed),
      filter_({ReReceptionTaps(emu::ModuleState{})}),
      noiseFilter_({NoiseBandTaps()}),
      delay_(kMaxDelaySamples) {
  const std::vector<float> band = NoiseBandTaps();
  noiseTapPower_ = 0;
  noiseTapPeak_ = 0;
  for (const float tap : band) {
    noiseTapPower_ += tap * tap;
    noiseTapPeak_ = std::max(noiseTapPeak_, std::abs(tap));
  }
  sectionTaps_ = ReReceptionTaps(emu::ModuleState{});
  filterDelay_samples_ = FilterLatency(sectionTaps_);
  simDelay_samples_ = kShortestDelay_s * kSampleRate_Hz;
}

void VoiceChannel::Configure(const emu::ModuleState& state) {
  const bool first = !configured_;
  configured_ = true;
  ConfigureFilter(state);
  ConfigureGains(state);
  ConfigurePhase(state);
  ConfigureAdditions(state);
  simDelay_samples_ = (state.delay ? state.delay->SimDelay_s : kShortestDelay_s) * kSampleRate_Hz;
  words_ = state.rawWords;
  if (first) {
    inGain_.Set(inGain_.Target());
    outGain_.Set(outGain_.Target());
    gain_.Set(gain_.Target());
    distortion_.Set(distortion_.Target());
  }
}

void VoiceChannel::ConfigureFilter(const emu::ModuleState& state) {
  std::vector<float> taps = ReReceptionTaps(state);
  if (taps == sectionTaps_) return;
  sectionTaps_ = std::move(taps);
  filter_.SetFilters({sectionTaps_});
  filterDelay_samples_ = FilterLatency(sectionTaps_);
}

void VoiceChannel::ConfigureGains(const emu::ModuleState& state) {
  inGain_.MoveTo(state.inAttenuator ? Gain(state.inAttenuator->InAttValue_dB) : 1.0f);
  outGain_.MoveTo(state.outAttenuator ? Gain(state.outAttenuator->OutAttValue_dB) : 1.0f);
  if (!state.attenuation) {
    gain_.MoveTo(1);
    hit_.Set(0, 0);
    driftCarry_.Set(drift_.gain);
    driftCarry_.MoveTo(1);
    drift_ = Drift{};
    return;
  }
  const emu::AttenuationState& a = *state.attenuation;
  gain_.MoveTo(Gain(a.AttValue_dB));
  hitGain_ = Gain(a.AttHit_dB);
  hit_.Set(TicksOf(a.AttHit_1_s), TicksOf(a.AttHit_2_s));
  if (!Changed(state, emu::CommandCode::Attenuation)) return;  // the drift goes on
  // A new drift starts from 0 dB; the gain it had reached fades out.
  auto step_dB = [](double rate, double step_s) {
    const double step = rate * step_s;
    return std::isfinite(step) ? step : 0.0;
  };
  driftCarry_.Set(drift_.gain);
  driftCarry_.MoveTo(1);
  drift_ = Drift{};
  drift_.lower = Gain(a.AttLinLimLower_dB);
  drift_.upper = Gain(-a.AttLinLim_dB);
  drift_.riseFactor = Gain(step_dB(a.AttLinPlus_dB_s, a.AttLinPlusStep_s));
  drift_.fallFactor = Gain(-step_dB(a.AttLinMinus_dB_s, a.AttLinMinusStep_s));
  drift_.riseTicks = TicksOf(a.AttLinPlusStep_s);
  drift_.fallTicks = TicksOf(a.AttLinMinusStep_s);
}

bool VoiceChannel::Changed(const emu::ModuleState& state, emu::CommandCode code) const {
  const int key = static_cast<int>(code);
  const auto now = state.rawWords.find(key);
  const auto before = words_.find(key);
  if (now == state.rawWords.end() || before == words_.end()) {
    return (now == state.rawWords.end()) != (before == words_.end());
  }
  return now->second != before->second;
}

void VoiceChannel::ConfigurePhase(const emu::ModuleState& state) {
  offsetStep_ = state.frequencyOffset ? PhaseStepOf(state.frequencyOffset->dF_Hz) : 0;
  if (state.jitter) {
    jitterStep_ = PhaseStepOf(state.jitter->Jitter_Hz);
    jitterAmplitude_ = static_cast<float>(state.jitter->Jitter_degree / 2 / 360 * kPhaseTurn);
  } else {
    jitterStep_ = 0;
    jitterAmplitude_ = 0;
  }
  hitStep_ = state.phaseHits ? PhaseOfDegrees(state.phaseHits->PhHit_degree) : 0;
  hitInterval_ = state.phaseHits ? TicksOf(state.phaseHits->PhHit_s) : 0;
  if (Changed(state, emu::CommandCode::PhaseHits)) hitCount_ = 0;
  distortion_.MoveTo(
      state.nonLinearity
          ? static_cast<float>(2 * state.nonLinearity->NonLin_percent / 100 / kZeroDbm0Peak)
          : 0.0f);
}

void VoiceChannel::ConfigureAdditions(const emu::ModuleState& state) {
  noiseOn_ = state.noise && On(state.Noise_Flag);
  if (noiseOn_) {
    const float perTap = 1 / std::sqrt(noiseTapPower_);
    noiseBurst_rms_ = SineRms(state.noise->Noise_1_dBm) * perTap;
    noiseNormal_rms_ = SineRms(state.noise->Noise_2_dBm) * perTap;
    noiseBurst_.Set(TicksOf(state.noise->Noise_1_s), TicksOf(state.noise->Noise_2_s));
  }
  pulseOn_ = state.pulse && On(state.Pulse_Flag);
  if (pulseOn_) {
    pulseBurst_peak_ = SinePeak(state.pulse->Pulse_1_dBm) / noiseTapPeak_;
    pulseNormal_peak_ = SinePeak(state.pulse->Pulse_2_dBm) / noiseTapPeak_;
    pulseBurst_.Set(TicksOf(state.pulse->Pulse_1_s), TicksOf(state.pulse->Pulse_2_s));
    pulsePeriod_ = TicksOf(state.pulse->PulsePeriod_s);
    if (Changed(state, emu::CommandCode::Pulse)) pulseCount_ = 0;
  }
  harmonicOn_ = state.harmonic && On(state.Harm_Flag);
  if (harmonicOn_) {
    harmonicBurst_peak_ = SinePeak(state.harmonic->Harm_1_dBm);
    harmonicNormal_peak_ = SinePeak(state.harmonic->Harm_2_dBm);
    harmonicStep_ = PhaseStepOf(state.harmonic->Harm_Hz);
    harmonicBurst_.Set(TicksOf(state.harmonic->Harm_1_s), TicksOf(state.harmonic->Harm_2_s));
  }
}

void VoiceChannel::Process(float* block) {
  inGain_.Apply(block, kBlock);
  float filtered[kBlock];
  float* sections[1] = {filtered};
  filter_.Process(block, sections);
  if (PhaseTurns()) {
    float imaginary[kBlock];
    analytic_.Process(filtered, block, imaginary);
    Modulate(imaginary, block);
  } else {
    analytic_.Process(filtered, block, nullptr);
  }
  ApplyGain(block);
  Distort(block);
  AddNoise(block);
  AddHarmonic(block);
  delay_.Process(block, kBlock);
  outGain_.Apply(block, kBlock);
}

bool VoiceChannel::PhaseTurns() const {
  return offsetStep_ != 0 || jitterAmplitude_ != 0 || (hitInterval_ > 0 && hitStep_ != 0) ||
         offsetPhase_ + hitPhase_ != 0;
}

// Re(analytic * e^(j phase)) with the phase of the offset, the jitter and the hits, in place of the
// real part.
void VoiceChannel::Modulate(const float* imaginary, float* real) {
  uint32_t phase[kBlock];
  for (int i = 0; i < kBlock; ++i) {
    if (hitInterval_ > 0 && ++hitCount_ >= hitInterval_) {
      hitCount_ = 0;
      hitPhase_ += hitStep_;
    }
    const auto jitter = static_cast<int32_t>(jitterAmplitude_ * SinOf(jitterPhase_));
    phase[i] = offsetPhase_ + static_cast<uint32_t>(jitter) + hitPhase_;
    offsetPhase_ += offsetStep_;
    jitterPhase_ += jitterStep_;
  }
  for (int i = 0; i < kBlock; ++i) {
    const CosSin turn = CosSinOf(phase[i]);
    real[i] = real[i] * turn.cos - imaginary[i] * turn.sin;
  }
}

void VoiceChannel::ApplyGain(float* block) {
  gain_.Apply(block, kBlock);
  driftCarry_.Apply(block, kBlock);
  if (!hit_.Continuous()) {
    ForEachRun(hit_, kBlock, [&](int begin, int end, bool hit) {
      if (hit) Scale(block + begin, end - begin, hitGain_);
    });
  }
  ApplyDrift(block);
}

// The drift's stair: the gain steps on the sample that ends each step time.
void VoiceChannel::ApplyDrift(float* block) {
  Drift& d = drift_;
  for (int i = 0; i < kBlock;) {
    const uint64_t ticks = d.lossRising ? d.riseTicks : d.fallTicks;
    if (ticks == 0) {
      Scale(block + i, kBlock - i, d.gain);
      return;
    }
    const auto before = static_cast<int>(
        std::min<uint64_t>(ticks - 1 - d.count, static_cast<uint64_t>(kBlock - i)));
    Scale(block + i, before, d.gain);
    d.count += static_cast<uint64_t>(before);
    i += before;
    if (i == kBlock) return;
    d.count = 0;
    if (d.lossRising) {
      d.gain *= d.riseFactor;
      if (d.gain <= d.lower) d.gain = d.lower, d.lossRising = false;
    } else {
      d.gain *= d.fallFactor;
      if (d.gain >= d.upper) d.gain = d.upper, d.lossRising = true;
    }
    block[i++] *= d.gain;
  }
}

void VoiceChannel::Distort(float* block) {
  if (distortion_.Target() == 0 && !distortion_.Moving()) return;
  // The mean square follows in a local, so that the loop's only chain is one multiply-add.
  float mean = squareMean_;
  for (int i = 0; i < kBlock; ++i) {
    const float square = block[i] * block[i];
    mean = mean * (1 - kDcFollow) + square * kDcFollow;
    block[i] += distortion_.Next() * (square - mean);
  }
  squareMean_ = mean;
}

void VoiceChannel::AddNoise(float* block) {
  if (!noiseOn_ && !pulseOn_) return;
  float source[kBlock] = {};
  if (noiseOn_) {
    random_.Gaussian(source, kBlock);
    ForEachRun(noiseBurst_, kBlock, [&](int begin, int end, bool burst) {
      Scale(source + begin, end - begin, burst ? noiseBurst_rms_ : noiseNormal_rms_);
    });
  }
  if (pulseOn_ && pulsePeriod_ > 0) {
    // The pulses fall where the count is a multiple of the period.
    const uint64_t offset = pulseCount_ % pulsePeriod_;
    for (uint64_t at = offset == 0 ? 0 : pulsePeriod_ - offset; at < kBlock; at += pulsePeriod_) {
      source[at] += pulseBurst_.InBurst(at) ? pulseBurst_peak_ : pulseNormal_peak_;
    }
    pulseCount_ += kBlock;
  }
  if (pulseOn_) pulseBurst_.Advance(kBlock);
  float noise[kBlock];
  float* outputs[1] = {noise};
  noiseFilter_.Process(source, outputs);
  for (int i = 0; i < kBlock; ++i) block[i] += noise[i];
}

void VoiceChannel::AddHarmonic(float* block) {
  if (!harmonicOn_) return;
  ForEachRun(harmonicBurst_, kBlock, [&](int begin, int end, bool burst) {
    const float peak = burst ? harmonicBurst_peak_ : harmonicNormal_peak_;
    for (int i = begin; i < end; ++i) {
      block[i] += peak * SinOf(harmonicPhase_);
      harmonicPhase_ += harmonicStep_;
    }
  });
}

}  // namespace mirel::channel
