// Every module command: clamps and quantises the values, stores them in CurrentSettings[channel]
// and then sends one frame (store-before-send), so the record holds what was meant to be in force
// also when the module did not take the command. Each command returns the sender's result:
// nonzero when the frame went out, 0 when the module is absent, not ready or refused it.
//
// The channel argument comes last; 0 is A, any other value B.
//
// Thread safety: called on the user-interface thread, except SetStationState, which the exchange
// emulation also calls on a watcher thread. The station fields (StationState, PhoneNumberLength,
// PhoneNumber, DialledCount, DialledDigits) are read and written only under records.stationLock;
// SetStationState holds it while it stores and sends. Lock order: stationLock, then the sender's
// command lock.
#pragma once

#include <cstdint>
#include <string_view>

#include "commands/channel_settings.h"
#include "commands/characteristic_file.h"
#include "commands/command_sender.h"
#include "commands/file_names.h"

namespace mirel {

// Exchange states of a channel's line.
inline constexpr int16_t kStationOff = 0;  // exchange emulation off
inline constexpr int16_t kStationIdle = 1;
inline constexpr int16_t kStationDialling = 2;    // off-hook, dialling
inline constexpr int16_t kStationAnswerTone = 3;  // the caller hears the station answer tone
inline constexpr int16_t kStationRinging = 4;     // this line rings, the caller hears ring-back
inline constexpr int16_t kStationConnected = 5;
inline constexpr int16_t kStationBusy = 6;         // busy tone to the other subscriber
inline constexpr int16_t kStationToneStopped = 7;  // answer tone stopped while the caller dials
inline constexpr int16_t kStationBothLifted = 8;   // both lifted at once, busy to both

class ModuleCommands {
 public:
  ModuleCommands(ChannelRecords& records, CommandSender& sender);

  // Impairments of the voice-frequency channel. Levels in dBm, times in s; every time is limited
  // to 0 ... 214748.36 s and kept to 5 significant digits, a burst period is raised to its burst.
  int16_t SetHarmonic(float Harm_1_dBm, float Harm_2_dBm, float Harm_1_s, float Harm_2_s,
                      float Harm_Hz, int channel);
  int16_t SetNoise(float Noise_1_dBm, float Noise_2_dBm, float Noise_1_s, float Noise_2_s,
                   int channel);
  int16_t SetPulse(float Pulse_1_dBm, float Pulse_2_dBm, float Pulse_1_s, float Pulse_2_s,
                   float Pulse_Hz, int channel);
  // Also derives AttLinPlusStep_s, AttLinMinusStep_s and replaces the two drift rates by the
  // rates the module really produces.
  int16_t SetAttenuation(float AttValue_dB, float AttHit_dB, float AttHit_1_s, float AttHit_2_s,
                         float AttLinLim_dB, float AttLinPlus_dB_s, float AttLinMinus_dB_s,
                         int channel);
  int16_t SetFrequencyOffset(float dF_Hz, int channel);
  int16_t SetJitter(float Jitter_degree, float Jitter_Hz, int channel);
  int16_t SetPhaseHits(float PhHit_degree, float PhHit_s, int channel);
  int16_t SetNonLinearity(float NonLin_percent, int channel);
  int16_t SetDelay(float SimDelay_s, int channel);
  // Off flags: 1 switches the impairment off, 0 on.
  int16_t SetHarmonicOff(int16_t Harm_Flag, int channel);
  int16_t SetNoiseOff(int16_t Noise_Flag, int channel);
  int16_t SetPulseOff(int16_t Pulse_Flag, int channel);

  // Re-reception sections. N >= 0: that many built-in sections (0 ... 12, 0 = off). N < 0: the
  // impulse response synthesised from the two characteristic tables, loaded in five blocks;
  // returns 0 at the first block the module does not take, or at once without sending when a
  // table has not been read successfully or the taps could carry no signal (one not finite, or
  // all of them sent as 0).
  int16_t SetReReception(float FormFiltr_N, int channel);
  // Read a characteristic file into the program's table of its kind (one of each, shared by both
  // channels). name is UTF-8, as the file system spells it. Results as ReadCharacteristicFile; on
  // success the name is stored in FormFiltrAmp_Name / FormFiltrGrD_Name. A name the field cannot
  // hold (FitsFileNameField) gives kReadCannotOpen.
  int16_t ReadAmplitudeFile(std::string_view name, int channel);
  int16_t ReadGroupDelayFile(std::string_view name, int channel);
  const CharacteristicTable& AmplitudeTable() const { return amplitudeTable_; }
  const CharacteristicTable& GroupDelayTable() const { return groupDelayTable_; }

  // Line-side equipment and the emulated exchange.
  int16_t SetRelays(int16_t RelayCode, int channel);
  int16_t SetHybridCode(int16_t Reflect_Code, int channel);  // 0 ... 127
  // The tones module `channel` produces for the subscriber on the other channel; the answer time
  // is unlimited (24 h) while that subscriber has no number.
  int16_t SetStationSignals(float Dial_Hz, float Dial_dBm, float Dial_percent, float Stan_Hz,
                            float Stan_dBm, float Stan_percent, float Stan_s, float BUSY_Hz,
                            float BUSY_dBm, float BUSY_percent, float BUSY_1_s, float BUSY_2_s,
                            int channel);
  int16_t SetOutAttenuator(float OutAttValue_dB, int channel);  // -6 ... 60 dB
  int16_t SetLineLength(float Line_km, int channel);            // falls to a table length
  // A state outside 0 ... 8 returns 0 without storing or sending.
  int16_t SetStationState(int16_t StationState, int channel);
  int16_t SetRingAndFeed(float Ring_Hz, float Ring_percent, float Ring_1_s, float Ring_2_s,
                         float DC_V, int16_t DC_V_invert, int channel);
  int16_t SetInAttenuator(float InAttValue_dB, int channel);  // steps of 1.5 dB, -7.5 ... 15
  // Keeps a subscriber's number (digit codes 0 ... 15, at most 30); sends nothing. 0 with the
  // module absent (nothing changes), or for a bad count or digit (the number is cleared).
  int16_t StorePhoneNumber(const int16_t* digits, int16_t count, int channel);
  int16_t SendShutdownCommand(int channel);

 private:
  ChannelSettings& Current(int channel) { return records_.CurrentSettings[ChannelIndex(channel)]; }
  int16_t Send(const uint16_t* words, int wordCount, int channel);
  template <typename Words>
  int16_t Send(const Words& words, int channel) {
    return Send(words.data(), static_cast<int>(words.size()), channel);
  }
  int16_t LoadImpulseResponse(int channel);
  int16_t ReadNamedFile(std::string_view name, CharacteristicTable& table,
                        FileNameField& nameField);

  ChannelRecords& records_;
  CommandSender& sender_;
  CharacteristicTable amplitudeTable_;
  CharacteristicTable groupDelayTable_;
};

}  // namespace mirel
