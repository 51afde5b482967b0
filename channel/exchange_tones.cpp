#include "exchange_tones.h"

#include <cmath>

#include "level_reference.h"

namespace mirel::channel {
namespace {

// Station states, as the module takes them.
constexpr int16_t kAnswerTone = 3;
constexpr int16_t kRinging = 4;
constexpr int16_t kBusy = 6;
constexpr int16_t kBothLifted = 8;

constexpr float kRingingPeak = 0.8f;
constexpr double kMillisecondsPerSample = 1000 / kSampleRate_Hz;

}  // namespace

float ExchangeTones::Tone::Next() {
  const float envelope_ = envelope.Next();
  if (envelope_ == 0) return 0;
  const float value =
      fundamental * SinOf(phase) + second * SinOf(2 * phase) + third * SinOf(3 * phase);
  phase += step;
  return envelope_ * value;
}

void ExchangeTones::SetTone(Tone& tone, double frequency_Hz, double level_dBm, double percent) {
  tone.step = PhaseStepOf(frequency_Hz);
  tone.fundamental = static_cast<float>(kZeroDbm0Peak * std::pow(10.0, level_dBm / 20));
  tone.second = tone.third = static_cast<float>(tone.fundamental * percent / 100 / std::sqrt(2.0));
}

void ExchangeTones::Configure(const emu::ModuleState& own, const emu::ModuleState& other) {
  const bool otherChanged = other.StationState != otherState_;
  otherState_ = other.StationState;
  const int16_t toneState = otherState_.value_or(0);
  toneOn_ = other.stationSignals && (toneState == kAnswerTone || toneState == kRinging ||
                                     toneState == kBusy || toneState == kBothLifted);
  if (toneOn_) {
    const emu::StationSignalsState& s = *other.stationSignals;
    toneLimit_ = 0;
    if (toneState == kAnswerTone) {
      SetTone(tone_, s.Stan_Hz, s.Stan_dBm, s.Stan_percent);
      toneCadence_.Set(0, 0);
      toneLimit_ = static_cast<uint64_t>(s.StanTime_ms / kMillisecondsPerSample);
    } else if (toneState == kRinging) {
      SetTone(tone_, s.Dial_Hz, s.Dial_dBm, s.Dial_percent);
      if (other.ringAndFeed) {
        toneCadence_.Set(TicksOf(other.ringAndFeed->Ring_1_s),
                         TicksOf(other.ringAndFeed->Ring_2_s));
      } else {
        toneCadence_.Set(0, 0);
      }
    } else {
      SetTone(tone_, s.BUSY_Hz, s.BUSY_dBm, s.BUSY_percent);
      toneCadence_.Set(TicksOf(s.BUSY_1_s), TicksOf(s.BUSY_2_s));
    }
  }
  if (otherChanged) {
    toneAge_ = 0;
    toneCadence_.Restart();
  }

  const bool ownChanged = own.StationState != ownState_;
  ownState_ = own.StationState;
  ringOn_ = own.ringAndFeed && ownState_.value_or(0) == kRinging;
  if (ringOn_) {
    const emu::RingAndFeedState& r = *own.ringAndFeed;
    ringing_.step = PhaseStepOf(r.Ring_Hz);
    ringing_.fundamental = kRingingPeak;
    ringing_.second = 0;
    ringing_.third = static_cast<float>(kRingingPeak * r.Ring_percent / 100);
    ringCadence_.Set(TicksOf(r.Ring_1_s), TicksOf(r.Ring_2_s));
  }
  if (ownChanged) ringCadence_.Restart();
}

void ExchangeTones::Add(float* samples, int count) {
  if (!toneOn_ && !ringOn_ && tone_.envelope.Target() == 0 && !tone_.envelope.Moving() &&
      ringing_.envelope.Target() == 0 && !ringing_.envelope.Moving()) {
    return;  // nothing to give, nothing fading out
  }
  for (int i = 0; i < count; ++i) {
    const bool cadenceOn = toneCadence_.Continuous() || toneCadence_.Next();
    const bool withinLimit = toneLimit_ == 0 || toneAge_++ < toneLimit_;
    tone_.envelope.MoveTo(toneOn_ && cadenceOn && withinLimit ? 1.0f : 0.0f);
    const bool ringing = ringOn_ && (ringCadence_.Continuous() || ringCadence_.Next());
    ringing_.envelope.MoveTo(ringing ? 1.0f : 0.0f);
    samples[i] += tone_.Next() + ringing_.Next();
  }
}

}  // namespace mirel::channel
