#include "link/exchange.h"

#include <algorithm>
#include <mutex>

namespace mirel {
namespace {

constexpr int16_t kLastDigitCode = 15;
// The dialled count stops here, so that further digits overwrite the last place.
constexpr int16_t kMaxDialledCount = kPhoneNumberCapacity - 1;

bool IsDigit(int16_t event) { return event >= 0 && event <= kLastDigitCode; }

}  // namespace

ExchangeEmulation::ExchangeEmulation(ChannelRecords& records, ModuleCommands& commands)
    : records_(records), commands_(commands) {}

void ExchangeEmulation::Set(int channel, int16_t state) {
  commands_.SetStationState(state, channel);  // a failed command is not retried
}

int16_t ExchangeEmulation::ExchangeEvent(int c, int16_t event) {
  std::lock_guard<std::recursive_mutex> guard(records_.stationLock);
  ChannelSettings* const lines = records_.CurrentSettings;
  if (lines[0].ModulePresent == 0 || lines[1].ModulePresent == 0) return 0;
  c = ChannelIndex(c);
  const int o = 1 - c;
  switch (lines[c].StationState) {
    case kStationIdle:
      if (event != kHandsetLifted) return 0;
      Set(c, kStationDialling);
      Set(o, lines[o].PhoneNumberLength != 0 ? kStationAnswerTone : kStationRinging);
      lines[c].DialledCount = 0;
      return 1;
    case kStationDialling:
      if (event == kHandsetPutDown) {
        Set(c, kStationIdle);
        Set(o, kStationIdle);
      } else if (event == kDiallingTimeout) {
        Set(o, kStationBusy);
      } else if (IsDigit(event)) {
        DialDigit(c, event);
      } else {
        return 0;
      }
      return 1;
    case kStationAnswerTone:
    case kStationToneStopped:
      // The called side lifts while the caller is still dialling.
      if (event != kHandsetLifted) return 0;
      Set(c, kStationBothLifted);
      Set(o, kStationBothLifted);
      return 1;
    case kStationRinging:
      if (event != kHandsetLifted) return 0;
      Set(c, kStationConnected);
      Set(o, kStationConnected);
      return 1;
    case kStationConnected:
      if (event != kHandsetPutDown) return 0;
      Set(c, kStationBusy);
      if (lines[o].StationState == kStationBusy) {
        Set(c, kStationIdle);
        Set(o, kStationIdle);
      } else {
        Set(o, kStationConnected);
      }
      return 1;
    case kStationBothLifted:
      if (event != kHandsetPutDown) return 0;
      Set(o, kStationIdle);
      return 1;
    default:
      return 0;
  }
}

// Stores the digit; the first digit stops the answer tone, and whenever the count equals the
// called number's length the number is compared: the called line rings or the caller hears busy.
void ExchangeEmulation::DialDigit(int c, int16_t digit) {
  ChannelSettings& caller = records_.CurrentSettings[c];
  const int o = 1 - c;
  const ChannelSettings& called = records_.CurrentSettings[o];
  const int place = std::clamp<int>(caller.DialledCount, 0, kMaxDialledCount);
  caller.DialledDigits[place] = digit;
  caller.DialledCount = static_cast<int16_t>(std::min<int>(place + 1, kMaxDialledCount));
  if (caller.DialledCount == 1) Set(o, kStationToneStopped);
  if (caller.DialledCount == called.PhoneNumberLength) {
    const bool matches = std::equal(caller.DialledDigits,
                                    caller.DialledDigits + caller.DialledCount, called.PhoneNumber);
    Set(o, matches ? kStationRinging : kStationBusy);
  }
}

}  // namespace mirel
