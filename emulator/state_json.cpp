// The module state as JSON: a fixed key order, groups that were never commanded as null, numbers
// that have no finite value as null.
#include <cmath>
#include <cstdio>

#include "module_state.h"

namespace mirel::emu {
namespace {

// Writes one JSON object member by member; nested objects through Open/Close.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void Open(std::string_view key) {
    Key(key);
    out_ += '{';
    first_ = true;
  }
  void Close() {
    out_ += '}';
    first_ = false;
  }
  void Null(std::string_view key) {
    Key(key);
    out_ += "null";
  }
  void Bool(std::string_view key, bool value) {
    Key(key);
    out_ += value ? "true" : "false";
  }
  void Integer(std::string_view key, long long value) {
    Key(key);
    out_ += std::to_string(value);
  }
  void Number(std::string_view key, double value) {
    Key(key);
    AppendNumber(value);
  }
  template <typename T>
  void Optional(std::string_view key, const std::optional<T>& value) {
    if (value) {
      Integer(key, *value);
    } else {
      Null(key);
    }
  }
  template <typename Range>
  void IntegerArray(std::string_view key, const Range& values) {
    Key(key);
    out_ += '[';
    bool first = true;
    for (const auto value : values) {
      if (!first) out_ += ',';
      first = false;
      out_ += std::to_string(value);
    }
    out_ += ']';
  }

 private:
  void Key(std::string_view key) {
    if (!first_) out_ += ',';
    first_ = false;
    if (key.empty()) return;  // the outermost object
    out_ += '"';
    out_ += key;  // keys are identifiers of this file: nothing to escape
    out_ += "\":";
  }
  void AppendNumber(double value) {
    if (!std::isfinite(value)) {
      out_ += "null";
      return;
    }
    if (value == 0) value = 0;  // no "-0"
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    out_ += text;
  }

  std::string& out_;
  bool first_ = true;
};

// Writes a group as an object, or null when its command never came.
template <typename Group, typename Members>
void WriteGroup(JsonWriter& json, std::string_view key, const std::optional<Group>& group,
                Members members) {
  if (!group) {
    json.Null(key);
    return;
  }
  json.Open(key);
  members(*group);
  json.Close();
}

void WriteImpairments(JsonWriter& json, const ModuleState& state) {
  WriteGroup(json, "harmonic", state.harmonic, [&](const HarmonicState& g) {
    json.Number("Harm_1_dBm", g.Harm_1_dBm);
    json.Number("Harm_2_dBm", g.Harm_2_dBm);
    json.Number("Harm_1_s", g.Harm_1_s);
    json.Number("Harm_2_s", g.Harm_2_s);
    json.Number("Harm_Hz", g.Harm_Hz);
  });
  json.Optional("Harm_Flag", state.Harm_Flag);
  WriteGroup(json, "noise", state.noise, [&](const NoiseState& g) {
    json.Number("Noise_1_dBm", g.Noise_1_dBm);
    json.Number("Noise_2_dBm", g.Noise_2_dBm);
    json.Number("Noise_1_s", g.Noise_1_s);
    json.Number("Noise_2_s", g.Noise_2_s);
  });
  json.Optional("Noise_Flag", state.Noise_Flag);
  WriteGroup(json, "pulse", state.pulse, [&](const PulseState& g) {
    json.Number("Pulse_1_dBm", g.Pulse_1_dBm);
    json.Number("Pulse_2_dBm", g.Pulse_2_dBm);
    json.Number("Pulse_1_s", g.Pulse_1_s);
    json.Number("Pulse_2_s", g.Pulse_2_s);
    json.Number("PulsePeriod_s", g.PulsePeriod_s);
    json.Number("Pulse_Hz", g.Pulse_Hz);
  });
  json.Optional("Pulse_Flag", state.Pulse_Flag);
  WriteGroup(json, "attenuation", state.attenuation, [&](const AttenuationState& g) {
    json.Number("AttValue_dB", g.AttValue_dB);
    json.Number("AttHit_dB", g.AttHit_dB);
    json.Number("AttHit_1_s", g.AttHit_1_s);
    json.Number("AttHit_2_s", g.AttHit_2_s);
    json.Number("AttLinLim_dB", g.AttLinLim_dB);
    json.Number("AttLinLimLower_dB", g.AttLinLimLower_dB);
    json.Number("AttLinMinusStep_s", g.AttLinMinusStep_s);
    json.Number("AttLinPlusStep_s", g.AttLinPlusStep_s);
    json.Number("AttLinMinus_dB_s", g.AttLinMinus_dB_s);
    json.Number("AttLinPlus_dB_s", g.AttLinPlus_dB_s);
  });
  WriteGroup(json, "frequencyOffset", state.frequencyOffset,
             [&](const FrequencyOffsetState& g) { json.Number("dF_Hz", g.dF_Hz); });
  WriteGroup(json, "jitter", state.jitter, [&](const JitterState& g) {
    json.Number("Jitter_degree", g.Jitter_degree);
    json.Number("Jitter_Hz", g.Jitter_Hz);
  });
  WriteGroup(json, "phaseHits", state.phaseHits, [&](const PhaseHitsState& g) {
    json.Number("PhHit_degree", g.PhHit_degree);
    json.Number("PhHit_s", g.PhHit_s);
  });
  WriteGroup(json, "nonLinearity", state.nonLinearity,
             [&](const NonLinearityState& g) { json.Number("NonLin_percent", g.NonLin_percent); });
  WriteGroup(json, "reReception", state.reReception, [&](const ReReceptionState& g) {
    json.Integer("halfSections", g.halfSections);
    json.Number("FormFiltr_N", g.FormFiltr_N);
  });
  WriteGroup(json, "fir", state.fir, [&](const FirState& g) {
    json.Integer("blocks", g.blocks);
    json.Integer("loaded", static_cast<long long>(g.loaded.count()));
    json.Bool("inForce", g.inForce);
    json.IntegerArray("taps", g.taps);
  });
  WriteGroup(json, "delay", state.delay,
             [&](const DelayState& g) { json.Number("SimDelay_s", g.SimDelay_s); });
}

void WriteLineEquipment(JsonWriter& json, const ModuleState& state) {
  json.Optional("RelayCode", state.RelayCode);
  json.Optional("Reflect_Code", state.Reflect_Code);
  WriteGroup(json, "stationSignals", state.stationSignals, [&](const StationSignalsState& g) {
    json.Number("Dial_Hz", g.Dial_Hz);
    json.Number("Dial_dBm", g.Dial_dBm);
    json.Number("Dial_percent", g.Dial_percent);
    json.Number("Stan_Hz", g.Stan_Hz);
    json.Number("Stan_dBm", g.Stan_dBm);
    json.Number("Stan_percent", g.Stan_percent);
    json.Number("BUSY_Hz", g.BUSY_Hz);
    json.Number("BUSY_dBm", g.BUSY_dBm);
    json.Number("BUSY_percent", g.BUSY_percent);
    json.Number("BUSY_1_s", g.BUSY_1_s);
    json.Number("BUSY_2_s", g.BUSY_2_s);
    json.Integer("StanTime_ms", g.StanTime_ms);
    json.Number("Stan_s", g.Stan_s);
  });
  WriteGroup(json, "outAttenuator", state.outAttenuator, [&](const OutAttenuatorState& g) {
    json.Integer("gain", g.gain);
    json.Number("OutAttValue_dB", g.OutAttValue_dB);
  });
  WriteGroup(json, "lineLength", state.lineLength, [&](const LineLengthState& g) {
    json.Integer("code", g.code);
    json.Number("Line_km", g.Line_km);
  });
  json.Optional("StationState", state.StationState);
  WriteGroup(json, "ringAndFeed", state.ringAndFeed, [&](const RingAndFeedState& g) {
    json.Integer("frequencyCode", g.frequencyCode);
    json.Number("Ring_Hz", g.Ring_Hz);
    json.Integer("DC_V_invert", g.DC_V_invert);
    json.Integer("harmonicCode", g.harmonicCode);
    json.Number("Ring_percent", g.Ring_percent);
    json.Number("Ring_1_s", g.Ring_1_s);
    json.Number("Ring_2_s", g.Ring_2_s);
    json.Integer("voltageCode", g.voltageCode);
    json.Number("DC_V", g.DC_V);
  });
  WriteGroup(json, "inAttenuator", state.inAttenuator, [&](const InAttenuatorState& g) {
    json.Integer("step", g.step);
    json.Number("InAttValue_dB", g.InAttValue_dB);
  });
}

void WriteRawWords(JsonWriter& json, const ModuleState& state) {
  json.Open("rawWords");
  for (const auto& [code, words] : state.rawWords) {
    json.IntegerArray(std::to_string(code), words);
  }
  json.Close();
}

}  // namespace

std::string StateJson(const ModuleState& state) {
  std::string out;
  JsonWriter json(out);
  json.Open("");
  json.Integer("bitRate", state.bitRate);
  json.Bool("linkOpen", state.linkOpen);
  json.Bool("idle", state.idle);
  json.Integer("shutdowns", state.shutdowns);
  WriteImpairments(json, state);
  WriteLineEquipment(json, state);
  WriteRawWords(json, state);
  json.Close();
  return out;
}

}  // namespace mirel::emu
