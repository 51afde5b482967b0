// The record of every parameter of one channel, and the program's three instances of it.
//
// Thread safety: the user-interface thread owns the records, except that the exchange emulation
// on a watcher thread reads and writes the station fields (StationState, PhoneNumberLength,
// PhoneNumber, DialledCount, DialledDigits). Those fields are guarded by
// ChannelRecords::stationLock; ModulePresent is read by the watchers and is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace mirel {

// An int16 field that may be read on one thread while another writes it; copies like a plain value.
class SharedInt16 {
 public:
  SharedInt16(int16_t value = 0) : value_(value) {}  // NOLINT: behaves as a plain int16 field
  SharedInt16(const SharedInt16& other) : value_(other.load()) {}
  SharedInt16& operator=(const SharedInt16& other) {
    value_.store(other.load());
    return *this;
  }
  SharedInt16& operator=(int16_t value) {
    value_.store(value);
    return *this;
  }
  operator int16_t() const { return load(); }  // NOLINT
  int16_t load() const { return value_.load(std::memory_order_acquire); }

 private:
  std::atomic<int16_t> value_;
};

constexpr int kPhoneNumberCapacity = 30;
constexpr int kFileNameCapacity = 40;  // characters including the terminating zero

// Floats are IEEE single precision, as the modules' conversions require. Names are the
// configuration keys; units are the suffixes.
struct ChannelSettings {
  // Impairments of the voice-frequency channel.
  float Harm_1_dBm = 0;
  float Harm_2_dBm = 0;
  float Harm_1_s = 0;
  float Harm_2_s = 0;
  float Harm_Hz = 0;
  int16_t Harm_Flag = 0;  // off flag: 1 = switched off
  float Noise_1_dBm = 0;
  float Noise_2_dBm = 0;
  float Noise_1_s = 0;
  float Noise_2_s = 0;
  int16_t Noise_Flag = 0;  // off flag
  float Pulse_1_dBm = 0;
  float Pulse_2_dBm = 0;
  float Pulse_1_s = 0;
  float Pulse_2_s = 0;
  float Pulse_Hz = 0;
  int16_t Pulse_Flag = 0;  // off flag
  float AttValue_dB = 0;
  float AttHit_dB = 0;
  float AttHit_1_s = 0;
  float AttHit_2_s = 0;
  float AttLinLim_dB = 0;
  float AttLinPlusStep_s = 0;   // derived by the attenuation command
  float AttLinMinusStep_s = 0;  // derived by the attenuation command
  float AttLinPlus_dB_s = 0;
  float AttLinMinus_dB_s = 0;
  float dF_Hz = 0;
  float Jitter_degree = 0;
  float Jitter_Hz = 0;
  float PhHit_degree = 0;
  float PhHit_s = 0;
  float NonLin_percent = 0;
  float FormFiltr_N = 0;  // >= 0 built-in sections; < 0 the characteristic files
  float SimDelay_s = 0;

  // Module link and line.
  SharedInt16 ModulePresent = 0;
  int16_t RelayCode = 0;
  float InAttValue_dB = 0;
  float OutAttValue_dB = 0;
  int16_t Reflect_Code = 0;
  float Line_km = 0;

  // Telephone station.
  float Ring_Hz = 0;
  float Ring_percent = 0;
  float Ring_1_s = 0;
  float Ring_2_s = 0;
  float DC_V = 0;
  int16_t DC_V_invert = 0;
  float Dial_Hz = 0;
  float Dial_dBm = 0;
  float Dial_percent = 0;
  float Stan_Hz = 0;
  float Stan_dBm = 0;
  float Stan_percent = 0;
  float Stan_s = 0;
  float BUSY_Hz = 0;
  float BUSY_dBm = 0;
  float BUSY_percent = 0;
  float BUSY_1_s = 0;
  float BUSY_2_s = 0;
  int16_t StationState = 0;  // guarded by ChannelRecords::stationLock
  int16_t PhoneNumberLength = 0;
  int16_t PhoneNumber[kPhoneNumberCapacity] = {};
  int16_t DialledCount = 0;
  int16_t DialledDigits[kPhoneNumberCapacity] = {};

  // Characteristic files of the re-reception sections (CP1251 text, NUL-terminated).
  char FormFiltrAmp_Name[kFileNameCapacity] = {};
  char FormFiltrGrD_Name[kFileNameCapacity] = {};
};

// What each module was last commanded, and the one working record in which new values are
// prepared before they are applied.
struct ChannelRecords {
  ChannelSettings CurrentSettings[2];
  ChannelSettings WorkSettings;
  // Guards the station fields of both CurrentSettings records between the user-interface thread
  // and the exchange emulation on a watcher thread. Recursive: the emulation holds it across the
  // station-state commands, which take it again to store the state.
  std::recursive_mutex stationLock;

  // A consistent copy of CurrentSettings[channel], for filling WorkSettings while watchers run.
  ChannelSettings Snapshot(int channel) {
    std::lock_guard<std::recursive_mutex> guard(stationLock);
    return CurrentSettings[channel];
  }
};

// Channel index of a channel argument: 0 is A, any other value B.
inline int ChannelIndex(int channel) { return channel == 0 ? 0 : 1; }
inline char ChannelLetter(int channel) { return static_cast<char>('A' + ChannelIndex(channel)); }

}  // namespace mirel
