/*
 * Decides for one settings group at a time whether two channel records differ, changing neither.
 * Lists of pointers to members name most of the fields, and the AnyDiffers overloads compare them
 * up to the first mismatch; file names and phone digits have bounded comparisons of their own.
 */
#include "mainwindow/settings_differ.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "commands/file_names.h"

namespace mirel {
namespace {

using Float = float ChannelSettings::*;
using Int16 = int16_t ChannelSettings::*;

// A NaN is unequal even to itself, so a field holding one counts as changed.
bool AnyDiffers(const ChannelSettings& a, const ChannelSettings& b,
                std::initializer_list<Float> fields) {
  return std::any_of(fields.begin(), fields.end(),
                     [&](Float field) { return a.*field != b.*field; });
}

bool AnyDiffers(const ChannelSettings& a, const ChannelSettings& b,
                std::initializer_list<Int16> fields) {
  return std::any_of(fields.begin(), fields.end(),
                     [&](Int16 field) { return a.*field != b.*field; });
}

// Stops at the terminator or at the capacity, so leftover bytes after the terminator do not count
// and a completely filled field is not read past its end.
bool NamesDiffer(const FileNameField& a, const FileNameField& b) {
  return std::strncmp(a, b, kFileNameCapacity) != 0;
}

}  // namespace

bool ImpairmentsDiffer(const ChannelSettings& updated, const ChannelSettings& current) {
  using S = ChannelSettings;
  if (AnyDiffers(updated, current, {&S::Harm_Flag, &S::Noise_Flag, &S::Pulse_Flag})) return true;
  if (AnyDiffers(updated, current,
                 {&S::Harm_1_dBm,       &S::Harm_2_dBm,  &S::Harm_1_s,       &S::Harm_2_s,
                  &S::Harm_Hz,          &S::Noise_1_dBm, &S::Noise_2_dBm,    &S::Noise_1_s,
                  &S::Noise_2_s,        &S::Pulse_1_dBm, &S::Pulse_2_dBm,    &S::Pulse_1_s,
                  &S::Pulse_2_s,        &S::Pulse_Hz,    &S::AttValue_dB,    &S::AttHit_dB,
                  &S::AttHit_1_s,       &S::AttHit_2_s,  &S::AttLinLim_dB,   &S::AttLinPlus_dB_s,
                  &S::AttLinMinus_dB_s, &S::dF_Hz,       &S::Jitter_degree,  &S::Jitter_Hz,
                  &S::PhHit_degree,     &S::PhHit_s,     &S::NonLin_percent, &S::FormFiltr_N})) {
    return true;
  }
  // FormFiltr_N is equal in both records here, since the list above returns true otherwise, so
  // testing one is enough. With -1 in both, a new file name counts; with 2 in both, it is ignored.
  if (updated.FormFiltr_N < 0 &&
      (NamesDiffer(updated.FormFiltrAmp_Name, current.FormFiltrAmp_Name) ||
       NamesDiffer(updated.FormFiltrGrD_Name, current.FormFiltrGrD_Name))) {
    return true;
  }
  return updated.SimDelay_s != current.SimDelay_s;
}

bool RingSettingsDiffer(const ChannelSettings& updated, const ChannelSettings& current) {
  using S = ChannelSettings;
  return AnyDiffers(updated, current,
                    {&S::Ring_Hz, &S::Ring_percent, &S::Ring_1_s, &S::Ring_2_s, &S::DC_V}) ||
         updated.DC_V_invert != current.DC_V_invert;
}

// These are the same fields CopyStationSignals copies; a field added to one list belongs in the
// other too.
bool SignalSettingsDiffer(const ChannelSettings& updated, const ChannelSettings& current) {
  using S = ChannelSettings;
  return AnyDiffers(
      updated, current,
      {&S::Dial_Hz, &S::Dial_dBm, &S::Dial_percent, &S::Stan_Hz, &S::Stan_dBm, &S::Stan_percent,
       &S::Stan_s, &S::BUSY_Hz, &S::BUSY_dBm, &S::BUSY_percent, &S::BUSY_1_s, &S::BUSY_2_s});
}

// A number may be longer than the record holds (it is refused when it is applied); only the
// digits held are compared.
bool PhoneNumberDiffers(const ChannelSettings& updated, const ChannelSettings& current) {
  if (updated.PhoneNumberLength != current.PhoneNumberLength) return true;
  // The lengths are equal by now, so one bound serves both numbers. A length of 0 or below
  // compares no digits and gives false.
  const int held = std::clamp<int>(updated.PhoneNumberLength, 0, kPhoneNumberCapacity);
  return !std::equal(updated.PhoneNumber, updated.PhoneNumber + held, current.PhoneNumber);
}

}  // namespace mirel
