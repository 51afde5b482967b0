// Decoding of command frames into the module's state.
#include <cmath>
#include <limits>
#include <span>

#include "module_state.h"

namespace mirel::emu {
namespace {

using Words = std::span<const uint16_t>;

// The phase accumulators advance at this same rate, so Hertz uses it as well as Seconds.
constexpr double kTicksPerSecond = 10000;     // the module's time base is 0.1 ms
constexpr double kPhaseSteps = 4294967296.0;  // one turn of the 32-bit phase accumulator
constexpr double kFullScale = 32767;          // tone and noise levels: 0 dBm
constexpr double kPulseReference_dBm = 6;     // impulse levels are referred to +6 dBm
constexpr double kUnityGain = 16384;          // attenuators and hits
constexpr double kDriftUnityGain = 8192;      // attenuation drift
// As a power in mW: 10^(-70 / 10) = 1e-7.
constexpr double kNoiseFloorPower = 1e-7;     // -70 dBm the program takes off the noise power
constexpr double kDelayOffset_s = 0.0154;     // fixed part of the pure delay
constexpr double kInAttenuatorCentre_dB = 12;
constexpr double kInAttenuatorStep_dB = 1.5;

// Joins two words sent low word first: 0x5678 then 0x1234 gives 0x12345678. Reads words[low + 1]
// unchecked, so the caller's length check has to cover both.
uint32_t Long(Words words, size_t low) {
  return static_cast<uint32_t>(words[low]) | (static_cast<uint32_t>(words[low + 1]) << 16);
}
// Words from 0x8000 up read as negative: 0xFFFF is -1.
int16_t Signed(uint16_t word) { return static_cast<int16_t>(word); }
double Seconds(uint32_t ticks) { return ticks / kTicksPerSecond; }
// Phase step 429496730, a tenth of a turn per tick, gives 1000 Hz. The result stays below 10 kHz,
// the rate of the ticks.
double Hertz(uint32_t phaseStep) { return phaseStep * kTicksPerSecond / kPhaseSteps; }
// Inverse of the level code: scale * 10^((x - ref) / 20).
double Level(uint16_t word, double reference, double scale) {
  // The word counts as unsigned. With scale 32767 and reference 0, a word of 16384 reads -6.02 dB;
  // a word of 0 reads minus infinity, which callers pass on as it is.
  return 20 * std::log10(word / scale) + reference;
}
// The noise word carries the power left after the -70 dBm floor was taken off.
double NoiseLevel(uint16_t word) {
  // A word of 0 makes Level minus infinity and this power 0, so the result is -70 dBm, the floor
  // itself, and not minus infinity.
  const double remaining = std::pow(10.0, Level(word, 0, kFullScale) / 10);
  return 10 * std::log10(remaining + kNoiseFloorPower);
}
double PerThousand(uint16_t word) { return word / 1000.0; }
// A rate per second of something that takes `seconds`; NaN when no time passes.
double PerSecond(double amount, double seconds) {
  return seconds > 0 ? amount / seconds : std::numeric_limits<double>::quiet_NaN();
}

// A piecewise-linear table read from xs to ys; the end points hold beyond the ends.
template <size_t N>
double Interpolate(double x, const std::array<double, N>& xs, const std::array<double, N>& ys) {
  // xs must rise strictly, or the interval search misses and the slope divides by zero. The
  // negated test also sends NaN to the first value.
  if (!(x > xs[0])) return ys[0];
  if (x > xs[N - 1]) return ys[N - 1];
  for (size_t i = 1; i < N; ++i) {
    if (xs[i - 1] < x && x <= xs[i]) {
      // Ring code 90 lies between 80 (29 Hz) and 100 (36 Hz): 29 + 10 * 7 / 20 = 32.5 Hz.
      return ys[i - 1] + (x - xs[i - 1]) * (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]);
    }
  }
  return ys[0];
}

// Each code table pairs by index with the value table after it, so an entry goes into both at the
// same place. The steps are uneven: line code 3 is 2 km, code 4 is 4 km.
constexpr std::array<double, 11> kLineCodes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr std::array<double, 11> kLine_km = {0, 0.5, 1, 2, 4, 6, 8, 10, 12, 14, 16};
constexpr std::array<double, 6> kRingCodes = {50, 67, 80, 100, 130, 146};
constexpr std::array<double, 6> kRing_Hz = {20, 25, 29, 36, 45, 50};
constexpr std::array<double, 4> kRingHarmonicCodes = {0, 1, 2, 3};
constexpr std::array<double, 4> kRing_percent = {2, 3, 4, 6};
constexpr std::array<double, 10> kPositiveVoltageCodes = {27,  49,  78,  101, 130,
                                                          150, 179, 199, 218, 254};
constexpr std::array<double, 10> kPositive_V = {10, 17, 26, 33, 42, 48, 57, 63, 69, 80};
// Starts at the most negative code because Interpolate needs rising codes; the volts therefore run
// from -80 up to -10.
constexpr std::array<double, 10> kNegativeVoltageCodes = {-244, -222, -201, -181, -152,
                                                          -131, -102, -81,  -49,  -40};
constexpr std::array<double, 10> kNegative_V = {-80, -72, -65, -58, -48, -41, -31, -24, -13, -10};

// The frequency shift in [0, 10 kHz) of a phase step, read back as the offset it was coded from.
double FrequencyOffset(uint32_t phaseStep) {
  // The code carries the offset with its sign turned, modulo 10 kHz: a step worth 7 Hz reads back
  // as -7 Hz, one worth 9993 Hz as +7 Hz. Exactly half the rate reads as +5000 Hz.
  const double shift = Hertz(phaseStep);
  constexpr double kHalfRate = kTicksPerSecond / 2;
  return shift >= kHalfRate ? kTicksPerSecond - shift : -shift;
}

// The phase offset in [0, 360) degrees of a 32-bit word, read back as the hit it was coded from.
double PhaseHit(uint32_t offset) {
  // Same sign rule as FrequencyOffset, modulo one turn: 0x40000000 is 90 degrees and reads -90,
  // 0xC0000000 is 270 degrees and reads +90.
  const double angle = offset * 360.0 / kPhaseSteps;
  return angle >= 180 ? 360 - angle : -angle;
}

// w[0] is the command code, so the fields start at w[1]. The fixed indexes here and in the
// decoders below rely on Decode having compared the word count with the table first.
void DecodeHarmonic(Words w, ModuleState& state) {
  state.harmonic = HarmonicState{Level(w[1], 0, kFullScale), Level(w[2], 0, kFullScale),
                                 Seconds(Long(w, 3)), Seconds(Long(w, 5)), Hertz(Long(w, 7))};
}

void DecodeNoise(Words w, ModuleState& state) {
  state.noise =
      NoiseState{NoiseLevel(w[1]), NoiseLevel(w[2]), Seconds(Long(w, 3)), Seconds(Long(w, 5))};
}

void DecodePulse(Words w, ModuleState& state) {
  // The period is given both as a time and as a rate: 5000 ticks are 0.5 s, or 2 pulses per
  // second. A period of 0 gives a NaN rate.
  const uint32_t period = Long(w, 7);
  state.pulse = PulseState{Level(w[1], kPulseReference_dBm, kFullScale),
                           Level(w[2], kPulseReference_dBm, kFullScale),
                           Seconds(Long(w, 3)),
                           Seconds(Long(w, 5)),
                           Seconds(period),
                           PerSecond(1, Seconds(period))};
}

void DecodeAttenuation(Words w, ModuleState& state) {
  AttenuationState a;
  // The word is a gain, so its level is negated to give an attenuation: 8192 against unity 16384
  // is 6.02 dB.
  a.AttValue_dB = -Level(w[1], 0, kUnityGain);
  a.AttHit_dB = -Level(w[2], 0, kUnityGain);
  a.AttHit_1_s = Seconds(Long(w, 3));
  a.AttHit_2_s = Seconds(Long(w, 5));
  a.AttLinLimLower_dB = -Level(w[7], 0, kDriftUnityGain);
  a.AttLinLim_dB = Level(w[8], 0, kDriftUnityGain);
  a.AttLinMinusStep_s = Seconds(Long(w, 9));
  a.AttLinPlusStep_s = Seconds(Long(w, 11));
  // The downward drift raises the gain by its factor per step, the upward drift lowers it.
  a.AttLinMinus_dB_s = PerSecond(Level(w[13], 0, kDriftUnityGain), a.AttLinMinusStep_s);
  // A word of 8182 lies 0.0106 dB below unity; with a step of 1000 ticks (0.1 s) the drift reads
  // 0.106 dB/s. A step time of 0 gives NaN.
  a.AttLinPlus_dB_s = PerSecond(-Level(w[14], 0, kDriftUnityGain), a.AttLinPlusStep_s);
  state.attenuation = a;
}

void DecodeFrequencyOffset(Words w, ModuleState& state) {
  state.frequencyOffset = FrequencyOffsetState{FrequencyOffset(Long(w, 1))};
}

void DecodeJitter(Words w, ModuleState& state) {
  // A word of 32768 stands for a full turn, so 8192 reads 90 degrees.
  state.jitter = JitterState{w[1] * 360.0 / 32768, Hertz(Long(w, 2))};
}

void DecodePhaseHits(Words w, ModuleState& state) {
  state.phaseHits = PhaseHitsState{PhaseHit(Long(w, 1)), Seconds(Long(w, 3))};
}

void DecodeNonLinearity(Words w, ModuleState& state) {
  state.nonLinearity = NonLinearityState{PerThousand(w[1])};
}

void DecodeReReception(Words w, ModuleState& state) {
  state.reReception = ReReceptionState{w[1], w[1] / 2.0};
  if (state.fir) state.fir->inForce = false;
}

void DecodeDelay(Words w, ModuleState& state) {
  // A word of 100 gives 0.01 + 0.0154 = 0.0254 s; a word of 0 still reads 0.0154 s.
  state.delay = DelayState{w[1] / kTicksPerSecond + kDelayOffset_s};
}

// None of the decoders clears idle again, so the counter is what shows a second shutdown.
void DecodeShutdown(Words, ModuleState& state) {
  state.idle = true;
  ++state.shutdowns;
}

// The three off commands store only their flag. The levels and times from the matching harmonic,
// noise or pulse command stay in state, so a reader has to look at both.
void DecodeHarmonicOff(Words w, ModuleState& state) { state.Harm_Flag = Signed(w[1]); }
void DecodeNoiseOff(Words w, ModuleState& state) { state.Noise_Flag = Signed(w[1]); }
void DecodePulseOff(Words w, ModuleState& state) { state.Pulse_Flag = Signed(w[1]); }
void DecodeRelays(Words w, ModuleState& state) { state.RelayCode = Signed(w[1]); }
void DecodeHybrid(Words w, ModuleState& state) { state.Reflect_Code = Signed(w[1]); }
void DecodeStationState(Words w, ModuleState& state) { state.StationState = Signed(w[1]); }

void DecodeStationSignals(Words w, ModuleState& state) {
  StationSignalsState s;
  s.Dial_Hz = Hertz(Long(w, 1));
  s.Dial_dBm = Level(w[3], 0, kFullScale);
  s.Dial_percent = PerThousand(w[4]);
  s.Stan_Hz = Hertz(Long(w, 5));
  s.Stan_dBm = Level(w[7], 0, kFullScale);
  s.Stan_percent = PerThousand(w[8]);
  s.BUSY_Hz = Hertz(Long(w, 9));
  s.BUSY_dBm = Level(w[11], 0, kFullScale);
  s.BUSY_percent = PerThousand(w[12]);
  s.BUSY_1_s = Seconds(Long(w, 13));
  s.BUSY_2_s = Seconds(Long(w, 15));
  // Unlike the tick counts before it, this value is in milliseconds: 5000 is 5 s, where Seconds
  // would give 0.5 s.
  s.StanTime_ms = Long(w, 17);
  s.Stan_s = s.StanTime_ms / 1000.0;
  state.stationSignals = s;
}

void DecodeOutAttenuator(Words w, ModuleState& state) {
  state.outAttenuator = OutAttenuatorState{w[1], -Level(w[1], 0, kUnityGain)};
}

void DecodeLineLength(Words w, ModuleState& state) {
  const int16_t code = Signed(w[1]);
  // The code is stored as sent while the length is held to the table's ends: code 12 is kept as 12
  // but reads 16 km.
  state.lineLength = LineLengthState{code, Interpolate(code, kLineCodes, kLine_km)};
}

// Two tables, because no voltage between -10 V and 10 V is tabulated except 0: codes 1 to 27 all
// read 10 V, codes -1 to -40 all read -10 V, and only code 0 reads 0 V.
double FeedVoltage(int16_t code) {
  if (code > 0) return Interpolate(code, kPositiveVoltageCodes, kPositive_V);
  if (code < 0) return Interpolate(code, kNegativeVoltageCodes, kNegative_V);
  return 0;
}

void DecodeRingAndFeed(Words w, ModuleState& state) {
  RingAndFeedState r;
  r.frequencyCode = Signed(w[1]);
  r.Ring_Hz = Interpolate(r.frequencyCode, kRingCodes, kRing_Hz);
  r.DC_V_invert = Signed(w[2]);
  r.harmonicCode = Signed(w[3]);
  r.Ring_percent = Interpolate(r.harmonicCode, kRingHarmonicCodes, kRing_percent);
  r.Ring_1_s = Seconds(Long(w, 4));
  r.Ring_2_s = Seconds(Long(w, 6));
  r.voltageCode = Signed(w[8]);
  r.DC_V = FeedVoltage(r.voltageCode);
  state.ringAndFeed = r;
}

void DecodeInAttenuator(Words w, ModuleState& state) {
  const int16_t step = Signed(w[1]);
  // Step 0 is 12 dB, step 8 is 0 dB and step -1 is 13.5 dB.
  state.inAttenuator =
      InAttenuatorState{step, kInAttenuatorCentre_dB - kInAttenuatorStep_dB * step};
}

// Words 1 and 2 are the index of the block's first tap and the index after its last.
constexpr size_t kFirHeaderWords = 3;
// A full block is thus 3 + 125 = 128 words, or 256 bytes.
constexpr size_t kFirMaxTapsPerBlock = 125;

bool TakeFirBlock(Words w, ModuleState& state) {
  const size_t first = w[1];
  const size_t after = w[2];
  const size_t count = w.size() - kFirHeaderWords;
  if (after > static_cast<size_t>(kFirTapCount) || first + count != after) return false;
  FirState& fir = state.fir ? *state.fir : state.fir.emplace();
  for (size_t i = 0; i < count; ++i) {
    fir.taps[first + i] = Signed(w[kFirHeaderWords + i]);
    fir.loaded.set(first + i);
  }
  ++fir.blocks;
  fir.inForce = true;
  return true;
}

struct CommandLayout {
  CommandCode code;
  std::string_view name;
  size_t words;  // exact length; command 26 has its own checks
  // Null for the FIR block, which Decode handles before it would call this.
  void (*decode)(Words, ModuleState&);
};

// FindCommand searches by code, so the order of rows is free. The word count includes the code
// word and must cover the highest index the decoder reads: stationSignals reads up to w[18], hence
// 19.
constexpr CommandLayout kCommands[] = {
    {CommandCode::Harmonic, "harmonic", 9, DecodeHarmonic},
    {CommandCode::Noise, "noise", 7, DecodeNoise},
    {CommandCode::Pulse, "pulse", 9, DecodePulse},
    {CommandCode::Attenuation, "attenuation", 15, DecodeAttenuation},
    {CommandCode::FrequencyOffset, "frequencyOffset", 3, DecodeFrequencyOffset},
    {CommandCode::Jitter, "jitter", 4, DecodeJitter},
    {CommandCode::PhaseHits, "phaseHits", 5, DecodePhaseHits},
    {CommandCode::NonLinearity, "nonLinearity", 2, DecodeNonLinearity},
    {CommandCode::ReReception, "reReception", 2, DecodeReReception},
    {CommandCode::Delay, "delay", 2, DecodeDelay},
    {CommandCode::Shutdown, "shutdown", 1, DecodeShutdown},
    {CommandCode::HarmonicOff, "harmonicOff", 2, DecodeHarmonicOff},
    {CommandCode::NoiseOff, "noiseOff", 2, DecodeNoiseOff},
    {CommandCode::PulseOff, "pulseOff", 2, DecodePulseOff},
    {CommandCode::Relays, "relays", 2, DecodeRelays},
    {CommandCode::Hybrid, "hybrid", 2, DecodeHybrid},
    {CommandCode::StationSignals, "stationSignals", 19, DecodeStationSignals},
    {CommandCode::OutAttenuator, "outAttenuator", 2, DecodeOutAttenuator},
    {CommandCode::LineLength, "lineLength", 2, DecodeLineLength},
    {CommandCode::StationState, "stationState", 2, DecodeStationState},
    {CommandCode::RingAndFeed, "ringAndFeed", 9, DecodeRingAndFeed},
    {CommandCode::InAttenuator, "inAttenuator", 2, DecodeInAttenuator},
    {CommandCode::FirBlock, "firBlock", 0, nullptr},
};

const CommandLayout* FindCommand(int code) {
  for (const CommandLayout& layout : kCommands) {
    if (static_cast<int>(layout.code) == code) return &layout;
  }
  return nullptr;
}

// Checks the length before anything is decoded, so a command of the wrong length leaves state as
// it was.
CommandStatus Decode(const CommandLayout& layout, const CommandRecord& record, ModuleState& state) {
  const Words words(record.words);
  // DecodeCommand drops an odd last byte when it forms words, so the word count alone would accept
  // a 5-byte frame as two words.
  const bool whole = record.byteCount % 2 == 0;
  // Has to come before the general check: this row holds length 0 and no decoder.
  if (layout.code == CommandCode::FirBlock) {
    if (!whole || words.size() <= kFirHeaderWords ||
        words.size() > kFirHeaderWords + kFirMaxTapsPerBlock) {
      return CommandStatus::WrongLength;
    }
    return TakeFirBlock(words, state) ? CommandStatus::Ok : CommandStatus::BadTapBlock;
  }
  if (!whole || words.size() != layout.words) return CommandStatus::WrongLength;
  layout.decode(words, state);
  return CommandStatus::Ok;
}

}  // namespace

// Returns a record for refused commands too, with the words, the byte count and the status, while
// state changes only when the status is Ok.
CommandRecord DecodeCommand(const std::vector<uint8_t>& payload, ModuleState& state) {
  CommandRecord record;
  record.byteCount = payload.size();
  for (size_t i = 0; i + 1 < payload.size(); i += 2) {
    // Low byte first: bytes 0x10, 0x27 give 0x2710, or 10000.
    record.words.push_back(static_cast<uint16_t>(payload[i] | (payload[i + 1] << 8)));
  }
  if (record.words.empty()) return record;  // WrongLength, code -1
  record.code = record.words[0];
  const CommandLayout* layout = FindCommand(record.code);
  if (layout == nullptr) {
    record.status = CommandStatus::UnknownCode;
    return record;
  }
  record.status = Decode(*layout, record, state);
  // Keeps the last accepted words for each code. All FIR blocks share one code, so only the latest
  // block remains here, while state.fir holds the gathered taps.
  if (record.status == CommandStatus::Ok) state.rawWords[record.code] = record.words;
  return record;
}

std::string_view CommandName(int code) {
  const CommandLayout* layout = FindCommand(code);
  return layout != nullptr ? layout->name : "unknown";
}

// The switch has no default, which lets a compiler warn when a new status lacks its text; the
// return after it covers values outside the enumeration.
std::string_view CommandStatusName(CommandStatus status) {
  switch (status) {
    case CommandStatus::Ok:
      return "ok";
    case CommandStatus::WrongLength:
      return "wrong length";
    case CommandStatus::UnknownCode:
      return "unknown code";
    case CommandStatus::BadTapBlock:
      return "bad tap block";
  }
  return "unknown";
}

}  // namespace mirel::emu
