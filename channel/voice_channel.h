// The voice-frequency channel of one module (its "ТЧ" block with the attenuators around it): the
// signal that the module passes on towards the other side, at 10 000 samples/s in blocks of
// Convolver::kBlock samples, with every impairment the module state commands.
//
// Order of the path: input attenuator -> re-reception filter -> frequency offset, phase jitter and
// phase hits (on the analytic signal) -> attenuation with hits and drift -> nonlinear distortion
// -> + noise and impulse noise, + harmonic interference -> pure delay -> output attenuator.
//
// Readings of the module state (level_reference.h has the shared ones):
// - InAttValue_dB, OutAttValue_dB, AttValue_dB: losses of the signal's power; a group that was
//   never commanded is 0 dB.
// - Attenuation hit: AttHit_dB more loss during AttHit_1_s of every AttHit_2_s, as a step.
// - Attenuation drift, as the words describe it: a stair of gain steps between the bounds
//   -AttLinLimLower_dB and +AttLinLim_dB around the attenuation. From 0 dB the loss rises by
//   AttLinPlus_dB_s * AttLinPlusStep_s every AttLinPlusStep_s; at the upper loss it falls by
//   AttLinMinus_dB_s * AttLinMinusStep_s every AttLinMinusStep_s down to the lower loss, and so
//   on. A rate of 0 stops the stair at the bound it reached. A new drift setting starts the
//   stair again from 0 dB (the gain reached fades out over 10 ms).
// - Frequency offset: the analytic signal (a Hilbert transformer of 95 taps, 300 ... 3400 Hz
//   shifted with a sideband rejection better than 50 dB) is turned by 2 pi dF_Hz t, so every
//   frequency rises by dF_Hz (single-sideband shift). While no phase impairment turns it, only the
//   transformer's delay is kept, so that switching one on or off moves nothing in time.
// - Phase jitter: sinusoidal at Jitter_Hz with Jitter_degree peak-to-peak.
// - Phase hit: every PhHit_s the phase steps by PhHit_degree (positive: ahead); the steps add up.
// - Nonlinear distortion: a second-order term, y = x + a x^2 with the DC it makes removed, sized
//   so that a 0 dBm0 sine gets a second harmonic NonLin_percent of its own amplitude; it grows by
//   1 dB per dB of level and leaves the fundamental untouched.
// - Noise: Gaussian, limited to 300 ... 3400 Hz, Noise_1_dBm during Noise_1_s of every Noise_2_s,
//   Noise_2_dBm otherwise (the level the words give: the power the program asked for).
// - Impulse noise: every PulsePeriod_s one band-limited impulse (the noise band's impulse
//   response) whose peak is that of a sine of Pulse_2_dBm (Pulse_1_dBm during the bursts).
// - Harmonic interference: a sine of Harm_Hz at Harm_2_dBm, Harm_1_dBm during the bursts.
// - Off flags: an impairment is on when its group was commanded and its off flag is 0 or was never
//   sent (the program sends an off flag only when it changes from the clear one a module starts
//   with).
// - Delay: the delay line makes up whatever the rest of the path leaves of SimDelay_s (the
//   caller sets it from the path's latency); an uncommanded delay is the shortest, 16 ms.
//
// A changed setting takes effect without a click: gains ramp over 10 ms, a new re-reception
// filter crossfades over one block, a new delay crossfades between the two read positions,
// oscillators keep their phase.
//
// Thread safety: one thread per object.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "convolver.h"
#include "module_state.h"
#include "signal_tools.h"

namespace mirel::channel {

class VoiceChannel {
 public:
  static constexpr int kBlock = Convolver::kBlock;
  // The longest delay line: 1.015 s and room for the path's own latency.
  static constexpr int kMaxDelaySamples = 10240;

  explicit VoiceChannel(uint64_t seed);

  // Takes the module's settings; between blocks.
  void Configure(const emu::ModuleState& state);
  // The delay the module is set to, in samples.
  double SimDelaySamples() const { return simDelay_samples_; }
  // The latency of the path without the delay line, at the band's centre, in samples.
  double FilterDelaySamples() const { return filterDelay_samples_; }
  void SetDelayLine(int samples) { delay_.SetDelay(samples); }
  int DelayLineSamples() const { return delay_.Delay(); }

  // kBlock samples in place.
  void Process(float* block);

 private:
  void ConfigureFilter(const emu::ModuleState& state);
  void ConfigureGains(const emu::ModuleState& state);
  void ConfigurePhase(const emu::ModuleState& state);
  void ConfigureAdditions(const emu::ModuleState& state);
  // Whether the phase impairments turn the signal now (else the Hilbert branch is not needed).
  bool PhaseTurns() const;
  void Modulate(const float* imaginary, float* real);
  void ApplyGain(float* block);
  void ApplyDrift(float* block);
  void Distort(float* block);
  void AddNoise(float* block);
  void AddHarmonic(float* block);
  // Whether the words of a command differ from those last configured.
  bool Changed(const emu::ModuleState& state, emu::CommandCode code) const;

  RandomSource random_;
  std::map<int, std::vector<uint16_t>> words_;  // what the module was told, to see changes
  std::vector<float> sectionTaps_;
  bool configured_ = false;

  // Attenuators and attenuation.
  Ramp inGain_{1}, outGain_{1}, gain_{1};
  float hitGain_ = 1;
  BurstTimer hit_;

  // Drift: gain steps between the bounds.
  struct Drift {
    float lower = 1, upper = 1;
    float riseFactor = 1, fallFactor = 1;  // the loss rises / falls by one step
    uint64_t riseTicks = 0, fallTicks = 0;
    bool lossRising = true;
    uint64_t count = 0;
    float gain = 1;
  } drift_;
  Ramp driftCarry_{1};  // the gain an ended drift had reached, fading to 1

  // Re-reception filter, the analytic signal after it, and the phase it is turned by.
  Convolver filter_;
  AnalyticSignal analytic_;
  double filterDelay_samples_ = 0;
  uint32_t offsetPhase_ = 0, offsetStep_ = 0;
  uint32_t jitterPhase_ = 0, jitterStep_ = 0;
  float jitterAmplitude_ = 0;  // peak, in 32-bit phase units
  uint32_t hitPhase_ = 0, hitStep_ = 0;
  uint64_t hitInterval_ = 0, hitCount_ = 0;

  // Nonlinear distortion.
  Ramp distortion_{0};
  float squareMean_ = 0;

  // Noise and impulses, through the noise band filter.
  Convolver noiseFilter_;
  float noiseTapPower_ = 1, noiseTapPeak_ = 1;
  bool noiseOn_ = false, pulseOn_ = false;
  float noiseBurst_rms_ = 0, noiseNormal_rms_ = 0;
  BurstTimer noiseBurst_;
  float pulseBurst_peak_ = 0, pulseNormal_peak_ = 0;
  uint64_t pulsePeriod_ = 0, pulseCount_ = 0;
  BurstTimer pulseBurst_;

  // Harmonic interference.
  bool harmonicOn_ = false;
  float harmonicBurst_peak_ = 0, harmonicNormal_peak_ = 0;
  uint32_t harmonicPhase_ = 0, harmonicStep_ = 0;
  BurstTimer harmonicBurst_;

  DelayLine delay_;
  double simDelay_samples_ = 0;
};

}  // namespace mirel::channel
