#include "remote/scpi_units.h"

#include <array>
#include <utility>

namespace mirel::remote {
namespace {

struct Unit {
  std::string_view name;
  bool prefixed;  // takes the SI prefixes
};
constexpr std::array<Unit, 9> kUnits = {{{"DB", false},
                                         {"DBM", false},
                                         {"DB/S", false},
                                         {"S", true},
                                         {"HZ", true},
                                         {"PCT", false},
                                         {"DEG", false},
                                         {"M", true},
                                         {"V", true}}};

struct Prefix {
  std::string_view name;
  int exponent;
};
constexpr std::array<Prefix, 12> kPrefixes = {{{"EX", 18},
                                               {"PE", 15},
                                               {"T", 12},
                                               {"G", 9},
                                               {"MA", 6},
                                               {"K", 3},
                                               {"M", -3},
                                               {"U", -6},
                                               {"N", -9},
                                               {"P", -12},
                                               {"F", -15},
                                               {"A", -18}}};

struct KeyUnit {
  std::string_view ending;
  std::string_view unit;
};
// _dB_s before _s, _dBm and _dB_s before _dB: the longest ending first.
constexpr std::array<KeyUnit, 9> kKeyUnits = {{{"_dB_s", "DB/S"},
                                               {"_dBm", "DBM"},
                                               {"_dB", "DB"},
                                               {"_s", "S"},
                                               {"_Hz", "HZ"},
                                               {"_percent", "PCT"},
                                               {"_degree", "DEG"},
                                               {"_km", "KM"},
                                               {"_V", "V"}}};

// A suffix read: its unit and the power of ten of its prefix.
struct ScaledUnit {
  std::string_view unit;
  int exponent = 0;
};

std::optional<ScaledUnit> Read(std::string_view suffix) {
  std::string upper(suffix);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Unit& unit : kUnits)
    if (upper == unit.name) return ScaledUnit{unit.name, 0};
  if (upper == "MHZ") return ScaledUnit{"HZ", 6};
  for (const Prefix& prefix : kPrefixes) {
    if (!std::string_view(upper).starts_with(prefix.name)) continue;
    const std::string_view rest = std::string_view(upper).substr(prefix.name.size());
    for (const Unit& unit : kUnits)
      if (unit.prefixed && rest == unit.name) return ScaledUnit{unit.name, prefix.exponent};
  }
  return std::nullopt;
}

// number * 10^exponent; a negative power divides, so that 500 ms is exactly 0.5 s.
double Scaled(double number, int exponent) {
  double power = 1;
  for (int i = 0; i < (exponent < 0 ? -exponent : exponent); ++i) power *= 10;
  return exponent < 0 ? number / power : number * power;
}

}  // namespace

std::optional<double> InUnit(double number, std::string_view suffix, std::string_view unit) {
  const std::optional<ScaledUnit> given = Read(suffix);
  const std::optional<ScaledUnit> wanted = Read(unit);
  if (!given || !wanted || given->unit != wanted->unit) return std::nullopt;
  return Scaled(number, given->exponent - wanted->exponent);
}

std::string UnitOfKey(std::string_view key) {
  for (const KeyUnit& keyUnit : kKeyUnits)
    if (key.ends_with(keyUnit.ending)) return std::string(keyUnit.unit);
  return {};
}

ParameterSpec WithUnitOfKey(std::string_view key, ParameterSpec spec) {
  spec.unit = UnitOfKey(key);
  return spec;
}

}  // namespace mirel::remote
