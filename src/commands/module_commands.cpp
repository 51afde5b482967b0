/*
 * Carries out the commands that set a channel's impairments: interfering tone, noise, pulses,
 * attenuation with hits and drift, frequency offset, jitter, phase hits, non-linearity and delay.
 * A setter clamps and rounds its arguments into the channel's current record, derives the command
 * words from the rounded values, and hands the frame to Send, whose result it returns. The record
 * thus shows what the module was told, even if the frame did not go out. Within a setter the burst
 * time must be rounded before its period, which may not be shorter. Drift rates are refined
 * further, to what an integer gain factor can give.
 */
#include "commands/module_commands.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "commands/command_codes.h"
#include "commands/command_rules.h"

namespace mirel {
namespace {

using namespace parameters;

constexpr float kLevelScale = 32767.0f;     // full-scale level code
constexpr float kUnityGain = 16384.0f;      // attenuation and hit gains
constexpr float kDriftUnityGain = 8192.0f;  // drift gains
// Slower rates count as no drift. The float nearest to 0.001 is slightly larger than this double,
// so a rate of exactly 0.001 still drifts.
constexpr double kMinDriftRate_dB_s = 0.001;
constexpr double kNominalDriftStep_dB = 0.02;
constexpr float kIdleDriftStep_s = 0.01f;
constexpr float kTick_s = 0.0001f;
constexpr double kNoiseFloor = 1e-7;  // -70 dBm taken off every noise level
constexpr double kMinNoisePower = 1e-10;
constexpr long double kTwoTo32 = 4294967296.0L;

// Works on power, where the floor can be subtracted: -60 dBm is 1e-6, less 1e-7 leaves 9e-7, or
// about -60.46 dBm. Only the word is corrected; the record keeps the level that was set.
uint16_t NoiseWord(float level_dBm) {
  double power = std::pow(10.0, level_dBm / 10.0) - kNoiseFloor;
  // At -70 dBm and below nothing or less than nothing remains, which has no logarithm. The limit
  // of 1e-10 turns such levels into -100 dBm.
  if (power < kMinNoisePower) power = kMinNoisePower;
  const auto remaining_dBm = static_cast<float>(10.0 * std::log10(power));
  return LevelCode(remaining_dBm, 0.0f, kLevelScale, true);
}

// Rounds to the nearest whole number and keeps 32 bits, so a full turn of 2^32 comes out as 0. The
// offset and phase-hit commands rely on this for a value of zero.
uint32_t Wrap32(long double value) { return static_cast<uint32_t>(Truncate(value + 0.5L)); }

// The time in which the rate covers 0.02 dB: 2 dB/s gives 0.01 s. The idle value avoids a division
// by zero, and rates above 200 dB/s are held at one tick per step.
float NominalDriftStep(float rate_dB_s) {
  float step = rate_dB_s >= kMinDriftRate_dB_s
                   ? static_cast<float>(kNominalDriftStep_dB / rate_dB_s)
                   : kIdleDriftStep_s;
  if (step < kTick_s) step = kTick_s;
  return step;
}

// A linear drift of the attenuation in steps of nominally 0.02 dB. The gain factor per step is an
// integer (8192 = unity), so the step time and the rate are refined to what that factor gives.
struct Drift {
  // The step time and rate that go into the record, as refined; ticks and factor are what the
  // module receives for them.
  float step_s;
  float rate_dB_s;
  uint32_t ticks;   // per step
  uint16_t factor;  // gain per step
};

// sign is +1 for the falling attenuation (factor above 8192) and -1 for the rising one.
Drift DriftAt(float rate_dB_s, int sign) {
  // At 1 dB/s falling, a step of about 0.02 s gives the factor 8211. That factor is really 0.02012
  // dB, so the step becomes 201 ticks, and the rate 1.001 dB/s before the final rounding.
  Drift drift{NominalDriftStep(rate_dB_s), rate_dB_s, 0, 0};
  drift.ticks = TickCount(drift.step_s);
  // The step is brought to whole ticks before the factor is computed, so the factor fits a time
  // the module can count.
  drift.step_s = static_cast<float>(drift.ticks * double{kTick_s});
  const auto factor =
      static_cast<float>(kDriftUnityGain * std::pow(10.0, sign * static_cast<double>(rate_dB_s) *
                                                              drift.step_s / 20.0) +
                         0.5);
  drift.factor = static_cast<uint16_t>(Truncate(factor));
  // A rate of zero skips the refinement, which would divide by it. The factor is then exactly 8192
  // and the gain stands still whatever the step time.
  if (rate_dB_s > 0.0f) {
    // The sign makes the change positive for a factor below 8192 too, so the step time derived
    // from it is positive in both directions.
    const auto achieved_dB =
        static_cast<float>(sign * 20.0 * std::log10(drift.factor / double{kDriftUnityGain}));
    drift.step_s = achieved_dB / rate_dB_s;
    drift.ticks = TickCount(drift.step_s);
    drift.step_s = static_cast<float>(drift.ticks * double{kTick_s});
    drift.rate_dB_s = achieved_dB / drift.step_s;
  }
  // Rounded last and only for the record; ticks and factor are already settled and do not change.
  drift.rate_dB_s = RoundToDigits(drift.rate_dB_s, 2);
  return drift;
}

}  // namespace

ModuleCommands::ModuleCommands(ChannelRecords& records, CommandSender& sender)
    : records_(records), sender_(sender) {}

// The sender counts bytes, hence two per word. The channel argument is reduced to 0 or 1 here, so
// callers can pass theirs on unchanged.
int16_t ModuleCommands::Send(const uint16_t* words, int wordCount, int channel) {
  return sender_.SendModuleCommand(words, static_cast<uint16_t>(2 * wordCount),
                                   ChannelIndex(channel));
}

int16_t ModuleCommands::SetHarmonic(float Harm_1_dBm, float Harm_2_dBm, float Harm_1_s,
                                    float Harm_2_s, float Harm_Hz, int channel) {
  ChannelSettings& s = Current(channel);
  s.Harm_1_dBm = Quantise(Harm_1_dBm, kHarm_1_dBm, 3);
  s.Harm_2_dBm = Quantise(Harm_2_dBm, kHarm_2_dBm, 3);
  s.Harm_1_s = QuantiseTime(Harm_1_s, kHarm_1_s);
  // Uses the burst time already rounded in the record; with the lines swapped, the period would be
  // checked against the previous command's burst.
  s.Harm_2_s = QuantisePeriod(Harm_2_s, kHarm_2_s, s.Harm_1_s);
  s.Harm_Hz = Quantise(Harm_Hz, kHarm_Hz, 5);
  const uint32_t burst = TickCount(s.Harm_1_s);
  const uint32_t period = TickCount(s.Harm_2_s);
  const uint32_t step = PhaseStep(s.Harm_Hz);
  const std::array<uint16_t, 9> words = {Code(CommandCode::SetHarmonic),
                                         LevelCode(s.Harm_1_dBm, 0.0f, kLevelScale, true),
                                         LevelCode(s.Harm_2_dBm, 0.0f, kLevelScale, true),
                                         LowWord(burst),
                                         HighWord(burst),
                                         LowWord(period),
                                         HighWord(period),
                                         LowWord(step),
                                         HighWord(step)};
  return Send(words, channel);
}

int16_t ModuleCommands::SetNoise(float Noise_1_dBm, float Noise_2_dBm, float Noise_1_s,
                                 float Noise_2_s, int channel) {
  ChannelSettings& s = Current(channel);
  s.Noise_1_dBm = Quantise(Noise_1_dBm, kNoise_1_dBm, 3);
  s.Noise_2_dBm = Quantise(Noise_2_dBm, kNoise_2_dBm, 3);
  s.Noise_1_s = QuantiseTime(Noise_1_s, kNoise_1_s);
  s.Noise_2_s = QuantisePeriod(Noise_2_s, kNoise_2_s, s.Noise_1_s);
  const uint32_t burst = TickCount(s.Noise_1_s);
  const uint32_t period = TickCount(s.Noise_2_s);
  // The levels pass through NoiseWord, not LevelCode directly, to take off the noise floor.
  const std::array<uint16_t, 7> words = {Code(CommandCode::SetNoise),
                                         NoiseWord(s.Noise_1_dBm),
                                         NoiseWord(s.Noise_2_dBm),
                                         LowWord(burst),
                                         HighWord(burst),
                                         LowWord(period),
                                         HighWord(period)};
  return Send(words, channel);
}

int16_t ModuleCommands::SetPulse(float Pulse_1_dBm, float Pulse_2_dBm, float Pulse_1_s,
                                 float Pulse_2_s, float Pulse_Hz, int channel) {
  constexpr float kPulseReference_dBm = 6.0f;
  ChannelSettings& s = Current(channel);
  s.Pulse_1_dBm = Quantise(Pulse_1_dBm, kPulse_1_dBm, 3);
  s.Pulse_2_dBm = Quantise(Pulse_2_dBm, kPulse_2_dBm, 3);
  s.Pulse_1_s = QuantiseTime(Pulse_1_s, kPulse_1_s);
  s.Pulse_2_s = QuantisePeriod(Pulse_2_s, kPulse_2_s, s.Pulse_1_s);
  const float rate = kPulse_Hz.command.Clamp(Pulse_Hz);
  // A rate of 0 has no period, so the longest time stands in for it. The next line gives the same
  // limit to rates that are merely too slow.
  float repetition_s = rate > 0.0f ? 1.0f / rate : kMaxTime_s;
  if (repetition_s > kMaxTime_s) repetition_s = kMaxTime_s;
  // Recomputed from the limited time, so the stored rate is above zero even when 0 Hz was
  // requested. The division for the repetition word below depends on that.
  s.Pulse_Hz = RoundToDigits(1.0f / repetition_s, 5);
  const uint32_t burst = TickCount(s.Pulse_1_s);
  const uint32_t period = TickCount(s.Pulse_2_s);
  // Ticks between pulses, taken from the stored rate so that both agree: 50 Hz gives 10000 / 50 =
  // 200.
  const uint32_t repetition = Wrap32(static_cast<long double>(kTicksPerSecond) / s.Pulse_Hz);
  const std::array<uint16_t, 9> words = {
      Code(CommandCode::SetPulse),
      LevelCode(s.Pulse_1_dBm, kPulseReference_dBm, kLevelScale, true),
      LevelCode(s.Pulse_2_dBm, kPulseReference_dBm, kLevelScale, true),
      LowWord(burst),
      HighWord(burst),
      LowWord(period),
      HighWord(period),
      LowWord(repetition),
      HighWord(repetition)};
  return Send(words, channel);
}

int16_t ModuleCommands::SetAttenuation(float AttValue_dB, float AttHit_dB, float AttHit_1_s,
                                       float AttHit_2_s, float AttLinLim_dB, float AttLinPlus_dB_s,
                                       float AttLinMinus_dB_s, int channel) {
  ChannelSettings& s = Current(channel);
  s.AttValue_dB = Quantise(AttValue_dB, kAttValue_dB, 3);
  // Attenuations are negated to become gains, with 0 dB as unity.
  const uint16_t gain = LevelCode(-s.AttValue_dB, 0.0f, kUnityGain, true);
  s.AttHit_dB = Quantise(AttHit_dB, kAttHit_dB, 3);
  const uint16_t hitGain = LevelCode(-s.AttHit_dB, 0.0f, kUnityGain, false);
  s.AttHit_1_s = QuantiseTime(AttHit_1_s, kAttHit_1_s);
  s.AttHit_2_s = QuantisePeriod(AttHit_2_s, kAttHit_2_s, s.AttHit_1_s);
  s.AttLinLim_dB = Quantise(AttLinLim_dB, kAttLinLim_dB, 3);
  // The limit applies to both sides of the drift's unity gain: the lower bound is the gain at
  // -AttLinLim_dB, the upper one at +AttLinLim_dB.
  const uint16_t lowerBound = LevelCode(-s.AttLinLim_dB, 0.0f, kDriftUnityGain, false);
  const uint16_t upperBound = LevelCode(s.AttLinLim_dB, 0.0f, kDriftUnityGain, false);

  // A rate too slow for the drift stands still.
  float up = kAttLinPlus_dB_s.command.Clamp(AttLinPlus_dB_s);
  // Zero is what makes DriftAt return the unity factor; a tiny rate left as it is would go through
  // the refinement.
  if (up < kMinDriftRate_dB_s) up = 0.0f;
  float down = kAttLinMinus_dB_s.command.Clamp(AttLinMinus_dB_s);
  if (down < kMinDriftRate_dB_s) down = 0.0f;
  // Minus rates lower the attenuation and so raise the gain, which needs a factor above 8192; plus
  // rates do the opposite. Swapping the signs would reverse the drift.
  const Drift fall = DriftAt(down, +1);
  const Drift rise = DriftAt(up, -1);
  s.AttLinMinusStep_s = fall.step_s;
  s.AttLinMinus_dB_s = fall.rate_dB_s;
  s.AttLinPlusStep_s = rise.step_s;
  s.AttLinPlus_dB_s = rise.rate_dB_s;

  const uint32_t hit = TickCount(s.AttHit_1_s);
  const uint32_t hitPeriod = TickCount(s.AttHit_2_s);
  // Falling comes before rising in both pairs: first the two step times as double words, then the
  // two factors at the end.
  const std::array<uint16_t, 15> words = {Code(CommandCode::SetAttenuation),
                                          gain,
                                          hitGain,
                                          LowWord(hit),
                                          HighWord(hit),
                                          LowWord(hitPeriod),
                                          HighWord(hitPeriod),
                                          lowerBound,
                                          upperBound,
                                          LowWord(fall.ticks),
                                          HighWord(fall.ticks),
                                          LowWord(rise.ticks),
                                          HighWord(rise.ticks),
                                          fall.factor,
                                          rise.factor};
  return Send(words, channel);
}

int16_t ModuleCommands::SetFrequencyOffset(float dF_Hz, int channel) {
  ChannelSettings& s = Current(channel);
  s.dF_Hz = Quantise(dF_Hz, kdF_Hz, 5);
  // The phase step of a shift by -dF_Hz, as a positive fraction of the 10 kHz tick rate.
  const long double perHz = kTwoTo32 / static_cast<long double>(kTicksPerSecond);
  // One hertz is 2^32 / 10000, about 429496.73 steps. A shift of +100 Hz becomes 9900 Hz, step
  // 4252017623, and -100 Hz becomes step 42949673. At 0 Hz the product is 2^32, which wraps to 0.
  const uint32_t step = s.dF_Hz >= 0.0f ? Wrap32((10000.0L - s.dF_Hz) * perHz)
                                        : Wrap32(-static_cast<long double>(s.dF_Hz) * perHz);
  const std::array<uint16_t, 3> words = {Code(CommandCode::SetFrequencyOffset), LowWord(step),
                                         HighWord(step)};
  return Send(words, channel);
}

int16_t ModuleCommands::SetJitter(float Jitter_degree, float Jitter_Hz, int channel) {
  ChannelSettings& s = Current(channel);
  s.Jitter_degree = Quantise(Jitter_degree, kJitter_degree, 3);
  s.Jitter_Hz = Quantise(Jitter_Hz, kJitter_Hz, 5);
  const uint32_t step = PhaseStep(s.Jitter_Hz);
  // The angle is scaled so that 360 degrees would be 32768: 90 degrees is sent as 8192.
  const std::array<uint16_t, 4> words = {Code(CommandCode::SetJitter),
                                         ScaledWord(s.Jitter_degree, 32768.0L / 360.0L),
                                         LowWord(step), HighWord(step)};
  return Send(words, channel);
}

int16_t ModuleCommands::SetPhaseHits(float PhHit_degree, float PhHit_s, int channel) {
  ChannelSettings& s = Current(channel);
  s.PhHit_degree = Quantise(PhHit_degree, kPhHit_degree, 3);
  // The hit is sent as the opposite angle, a fraction of a turn in 32 bits: +90 degrees becomes
  // 270, or 0xC0000000, and -90 becomes 0x40000000. Zero gives a full turn, which wraps to 0.
  const uint32_t offset =
      s.PhHit_degree >= 0.0f
          ? Wrap32((360.0L - s.PhHit_degree) / 360.0L * kTwoTo32)
          : Wrap32(-static_cast<long double>(s.PhHit_degree) / 360.0L * kTwoTo32);
  s.PhHit_s = QuantiseTime(PhHit_s, kPhHit_s);
  const uint32_t interval = TickCount(s.PhHit_s);
  const std::array<uint16_t, 5> words = {Code(CommandCode::SetPhaseHits), LowWord(offset),
                                         HighWord(offset), LowWord(interval), HighWord(interval)};
  return Send(words, channel);
}

int16_t ModuleCommands::SetNonLinearity(float NonLin_percent, int channel) {
  ChannelSettings& s = Current(channel);
  s.NonLin_percent = Quantise(NonLin_percent, kNonLin_percent, 3);
  // The word counts thousandths of a percent: 2.5 percent is sent as 2500.
  const std::array<uint16_t, 2> words = {Code(CommandCode::SetNonLinearity),
                                         ScaledWord(s.NonLin_percent, 1000.0L)};
  return Send(words, channel);
}

int16_t ModuleCommands::SetDelay(float SimDelay_s, int channel) {
  constexpr long double kFixedDelay_s = 0.0154L;  // the module's own delay
  ChannelSettings& s = Current(channel);
  s.SimDelay_s = Quantise(SimDelay_s, kSimDelay_s, 5);
  // The record holds the total delay, the frame only what is added to the fixed part: 0.1 s gives
  // 0.0846 s, or 846 ticks. The lower limit of kSimDelay_s must not be below 0.0154 s, or the
  // difference turns negative and wraps in the unsigned word.
  const auto extra = static_cast<uint16_t>(
      Truncate((s.SimDelay_s - kFixedDelay_s) * static_cast<long double>(kTicksPerSecond) + 0.5L));
  const std::array<uint16_t, 2> words = {Code(CommandCode::SetDelay), extra};
  return Send(words, channel);
}

namespace {

// Negative flags become 0 and those above 1 become 1, so record and frame hold just these two
// values.
int16_t ClampFlag(int16_t flag) { return std::clamp<int16_t>(flag, 0, 1); }

}  // namespace

// A flag of 1 silences the tone. The levels and times in the record are not touched, so the
// settings remain there while it is off.
int16_t ModuleCommands::SetHarmonicOff(int16_t Harm_Flag, int channel) {
  Current(channel).Harm_Flag = ClampFlag(Harm_Flag);
  const std::array<uint16_t, 2> words = {Code(CommandCode::SetHarmonicOff),
                                         static_cast<uint16_t>(Current(channel).Harm_Flag)};
  return Send(words, channel);
}

int16_t ModuleCommands::SetNoiseOff(int16_t Noise_Flag, int channel) {
  Current(channel).Noise_Flag = ClampFlag(Noise_Flag);
  // Sends the flag as stored after clamping, not the argument.
  const std::array<uint16_t, 2> words = {Code(CommandCode::SetNoiseOff),
                                         static_cast<uint16_t>(Current(channel).Noise_Flag)};
  return Send(words, channel);
}

// Works like the other two off commands: clamp, store, send the stored flag, with the pulse
// settings left alone.
int16_t ModuleCommands::SetPulseOff(int16_t Pulse_Flag, int channel) {
  Current(channel).Pulse_Flag = ClampFlag(Pulse_Flag);
  const std::array<uint16_t, 2> words = {Code(CommandCode::SetPulseOff),
                                         static_cast<uint16_t>(Current(channel).Pulse_Flag)};
  return Send(words, channel);
}

}  // namespace mirel
