#include "remote/setting_rows.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "commands/digit_code.h"
#include "commands/file_names.h"
#include "commands/line_tables.h"
#include "commands/parameters.h"
#include "platform/number_text.h"
#include "remote/action_results.h"
#include "remote/file_name_rules.h"
#include "remote/scpi_units.h"

namespace mirel::remote {
namespace {

using namespace parameters;

// The groups of a channel's settings, one per block dialog. The settings of the first three are
// collected until their APPLy; the hybrid's one setting applies at once.
enum class Group { kImpairments, kLine, kStation, kHybrid };
constexpr int kGroupCount = 4;

// A further check of a value in range; the error, or kNoError.
using Check = ScpiError (*)(float value, std::string& detail);

// A numeric setting: its parameter's header and record field, set with the value.
struct DecimalRow {
  const Parameter& parameter;
  Group group;
  Check check = nullptr;
  // DEFault, where 0 brought into the range is not what a configuration without the key gives.
  std::optional<float> start = std::nullopt;
};

// A switch of a dialog's check box: on is the box checked. An off flag is 0 while its box is
// checked.
struct SwitchRow {
  const char* header;
  Group group;
  int16_t ChannelSettings::*flag;
  bool offFlag;
};

// A value that must be one of a table's points: kNoError, or -224 and the points in detail.
template <size_t N>
ScpiError OneOf(const std::array<float, N>& points, float value, const char* what, const char* unit,
                std::string& detail) {
  if (std::find(points.begin(), points.end(), value) != points.end()) return ScpiError::kNoError;
  detail = std::string("parameter 1: ") + what + " is ";
  for (size_t i = 0; i < N; ++i) {
    detail += FormatC("%g", static_cast<double>(points[i]));
    detail += i + 2 < N ? ", " : i + 2 == N ? " or " : " ";
  }
  detail += unit;
  return ScpiError::kIllegalParameterValue;
}

ScpiError RingHarmonicPoint(float value, std::string& detail) {
  return OneOf(kRingHarmonics_percent, value, "the ringing harmonic content", "%", detail);
}

ScpiError LineLength(float value, std::string& detail) {
  return OneOf(kLineLengths_km, value, "a line length", "km", detail);
}

ScpiError FeedOutsideGap(float value, std::string& detail) {
  if (value <= -kFeedGap_V || value >= kFeedGap_V) return ScpiError::kNoError;
  detail = FormatC("parameter 1: no feed voltage between %g and %g V",
                   static_cast<double>(-kFeedGap_V), static_cast<double>(kFeedGap_V));
  return ScpiError::kDataOutOfRange;
}

using G = Group;
const DecimalRow kDecimalRows[] = {
    {kAttValue_dB, G::kImpairments},
    {kAttHit_dB, G::kImpairments},
    {kAttHit_1_s, G::kImpairments},
    {kAttHit_2_s, G::kImpairments},
    {kAttLinLim_dB, G::kImpairments},
    {kAttLinPlus_dB_s, G::kImpairments},
    {kAttLinMinus_dB_s, G::kImpairments},
    {kNoise_2_dBm, G::kImpairments},
    {kNoise_1_dBm, G::kImpairments},
    {kNoise_1_s, G::kImpairments},
    {kNoise_2_s, G::kImpairments},
    {kHarm_2_dBm, G::kImpairments},
    {kHarm_Hz, G::kImpairments},
    {kHarm_1_dBm, G::kImpairments},
    {kHarm_1_s, G::kImpairments},
    {kHarm_2_s, G::kImpairments},
    {kPulse_2_dBm, G::kImpairments},
    {kPulse_Hz, G::kImpairments},
    {kPulse_1_dBm, G::kImpairments},
    {kPulse_1_s, G::kImpairments},
    {kPulse_2_s, G::kImpairments},
    {kJitter_degree, G::kImpairments},
    {kJitter_Hz, G::kImpairments},
    {kPhHit_degree, G::kImpairments},
    {kPhHit_s, G::kImpairments},
    {kdF_Hz, G::kImpairments},
    {kNonLin_percent, G::kImpairments},
    {kSimDelay_s, G::kImpairments},
    // The number of built-in sections ("СИП-60"); -1 answers that the files are in use.
    {kFormFiltr_N, G::kImpairments},
    {kInAttValue_dB, G::kLine},
    {kOutAttValue_dB, G::kLine},
    // One of the lengths the dialog offers.
    {kLine_km, G::kLine, LineLength},
    {kRing_Hz, G::kStation},
    {kRing_percent, G::kStation, RingHarmonicPoint},
    {kRing_1_s, G::kStation},
    {kRing_2_s, G::kStation},
    {kDC_V, G::kStation, FeedOutsideGap, 12},
    {kDial_Hz, G::kStation},
    {kDial_dBm, G::kStation},
    {kDial_percent, G::kStation},
    {kStan_Hz, G::kStation},
    {kStan_dBm, G::kStation},
    {kStan_percent, G::kStation},
    {kStan_s, G::kStation},
    {kBUSY_Hz, G::kStation},
    {kBUSY_dBm, G::kStation},
    {kBUSY_percent, G::kStation},
    {kBUSY_1_s, G::kStation},
    {kBUSY_2_s, G::kStation},
};

const SwitchRow kSwitchRows[] = {
    {"IMPairments:NOISe:STATe", G::kImpairments, &ChannelSettings::Noise_Flag, true},
    {"IMPairments:HARMonic:STATe", G::kImpairments, &ChannelSettings::Harm_Flag, true},
    {"IMPairments:PULSe:STATe", G::kImpairments, &ChannelSettings::Pulse_Flag, true},
    {"STATion:FEED:INVersion", G::kStation, &ChannelSettings::DC_V_invert, false},
};

// The headers that apply each group, and its action; the АЛ, У1 and У2 settings are under two
// nodes.
struct ApplyRow {
  const char* header;
  Group group;
  ActionResult (Actions::*apply)(int channel, const ChannelSettings& settings);
};
const ApplyRow kApplyRows[] = {{"IMPairments:APPLy", G::kImpairments, &Actions::ApplyImpairments},
                               {"ATTenuator:APPLy", G::kLine, &Actions::ApplyLine},
                               {"LINE:APPLy", G::kLine, &Actions::ApplyLine},
                               {"STATion:APPLy", G::kStation, &Actions::ApplyStation}};

std::string Channel(const char* header) { return std::string("CHANnel<1-2>:") + header; }
int ChannelOf(const RemoteCall& call) { return call.Suffix() - 1; }

// A float as a query answers it.
std::string AnswerText(float value) { return FormatC("%.7g", static_cast<double>(value)); }

// A setting collected for its group's APPLy: it puts its value into the record of the group's
// settings.
using Setter = std::function<void(ChannelSettings&)>;

// Settings set and not applied yet: per channel and group, in the order they were set.
class StagedSettings {
 public:
  void Add(int channel, Group group, Setter setter) {
    Setters(channel, group).push_back(std::move(setter));
  }
  std::vector<Setter>& Setters(int channel, Group group) {
    return setters_[channel][static_cast<int>(group)];
  }

 private:
  std::vector<Setter> setters_[2][kGroupCount];
};

class SettingRowsBuilder {
 public:
  explicit SettingRowsBuilder(Actions& actions) : actions_(actions) {}

  std::vector<CommandRow> Build() {
    for (const DecimalRow& row : kDecimalRows) AddDecimal(row);
    for (const SwitchRow& row : kSwitchRows) AddSwitch(row);
    AddSectionFiles();
    AddNumber();
    AddHybrid();
    for (const ApplyRow& row : kApplyRows) AddApply(row);
    return std::move(rows_);
  }

 private:
  void Add(std::string header, std::vector<ParameterSpec> parameters, CommandFunction run) {
    rows_.push_back({std::move(header), std::move(parameters), std::move(run)});
  }
  // A setting and its query, which answers the value in force.
  void AddSetting(const char* header, Group group, std::vector<ParameterSpec> parameters,
                  CommandFunction set,
                  std::function<std::string(const ChannelSettings& inForce)> answer) {
    Add(Channel(header), std::move(parameters), std::move(set));
    Add(Channel(header) + "?", {},
        [&actions = actions_, group, answer = std::move(answer)](RemoteCall& call) {
          call.Respond(answer(InForce(actions, group, ChannelOf(call))));
        });
  }
  // The function of a setting: the value's further check, if any, then its setter collected.
  CommandFunction Stage(Group group, Check check, std::function<Setter(const RemoteCall&)> setter) {
    return [staged = staged_, group, check, setter = std::move(setter)](RemoteCall& call) {
      std::string detail;
      const ScpiError refused = check != nullptr ? check(Value(call), detail) : ScpiError::kNoError;
      if (refused != ScpiError::kNoError) return call.Fail(refused, detail);
      staged->Add(ChannelOf(call), group, setter(call));
    };
  }

  void AddDecimal(const DecimalRow& row) {
    const Range& range = row.parameter.dialog;
    const auto field = row.parameter.field;
    ParameterSpec spec = WithUnitOfKey(row.parameter.key, SingleParameter(range.low, range.high));
    if (row.start) spec.defaultValue = *row.start;
    AddSetting(row.parameter.header, row.group, {spec},
               Stage(row.group, row.check,
                     [field](const RemoteCall& call) -> Setter {
                       return
                           [field, value = Value(call)](ChannelSettings& s) { s.*field = value; };
                     }),
               [field](const ChannelSettings& inForce) { return AnswerText(inForce.*field); });
  }

  void AddSwitch(const SwitchRow& row) {
    AddSetting(row.header, row.group, {BooleanParameter()},
               Stage(row.group, nullptr,
                     [row](const RemoteCall& call) -> Setter {
                       const auto flag = static_cast<int16_t>(call.Boolean(0) != row.offFlag);
                       return [field = row.flag, flag](ChannelSettings& s) { s.*field = flag; };
                     }),
               [row](const ChannelSettings& inForce) {
                 return (inForce.*row.flag != 0) != row.offFlag ? "1" : "0";
               });
  }

  // The characteristic files ("Файл"): plain names of the working folder.
  void AddSectionFiles() {
    const CommandFunction stage = Stage(G::kImpairments, nullptr, [](const RemoteCall& call) {
      return [amplitude = call.Text(0), groupDelay = call.Text(1)](ChannelSettings& s) {
        SetFileName(s.FormFiltrAmp_Name, amplitude);
        SetFileName(s.FormFiltrGrD_Name, groupDelay);
        s.FormFiltr_N = kSectionFilesInUse;
      };
    });
    AddSetting(
        "IMPairments:SECTions:FILes", G::kImpairments, {StringParameter(), StringParameter()},
        [stage](RemoteCall& call) {
          const char* extensions[2] = {".cma", ".cmd"};
          for (size_t i = 0; i < 2; ++i) {
            const std::string& name = call.Text(i);
            if (!IsPlainFileName(name, extensions[i]) || !FitsFileNameField(name)) {
              return call.Fail(ScpiError::kIllegalParameterValue,
                               "parameter " + std::to_string(i + 1) +
                                   ": a plain file name of the working folder ending in " +
                                   extensions[i] + ", at most " +
                                   std::to_string(kFileNameCapacity - 1) + " characters");
            }
          }
          stage(call);
        },
        [](const ChannelSettings& inForce) {
          return QuotedString(FileNameText(inForce.FormFiltrAmp_Name)) + "," +
                 QuotedString(FileNameText(inForce.FormFiltrGrD_Name));
        });
  }

  // The subscriber's telephone number: dial characters, at most as many as the record holds;
  // empty for none.
  void AddNumber() {
    const CommandFunction stage = Stage(G::kStation, nullptr, [](const RemoteCall& call) {
      return [number = call.Text(0)](ChannelSettings& s) {
        s.PhoneNumberLength = static_cast<int16_t>(number.size());
        for (size_t i = 0; i < number.size(); ++i) s.PhoneNumber[i] = DigitCode(number[i]);
      };
    });
    AddSetting(
        "STATion:NUMBer", G::kStation, {StringParameter()},
        [stage](RemoteCall& call) {
          const std::string& number = call.Text(0);
          const bool dialable = std::all_of(number.begin(), number.end(),
                                            [](char c) { return DigitCode(c) != kNoDigitCode; });
          if (!dialable || number.size() > static_cast<size_t>(kPhoneNumberCapacity)) {
            return call.Fail(ScpiError::kIllegalParameterValue,
                             "parameter 1: at most " + std::to_string(kPhoneNumberCapacity) +
                                 " of the characters 0-9 * # A B C D");
          }
          stage(call);
        },
        [](const ChannelSettings& inForce) {
          return QuotedString(
              DialText(inForce.PhoneNumber,
                       std::clamp<int>(inForce.PhoneNumberLength, 0, kPhoneNumberCapacity)));
        });
  }

  // The hybrid code: its dialog has one setting, applied at once.
  void AddHybrid() {
    const Range& range = kReflect_Code.dialog;
    AddSetting(
        kReflect_Code.header, G::kHybrid,
        {IntegerParameter(static_cast<int64_t>(range.low), static_cast<int64_t>(range.high))},
        [&actions = actions_](RemoteCall& call) {
          Report(call, actions.ApplyHybrid(ChannelOf(call), static_cast<int16_t>(call.Integer(0))));
        },
        [](const ChannelSettings& inForce) { return std::to_string(inForce.Reflect_Code); });
  }

  // The group's settings in force with the collected ones, applied once. A refused apply (the
  // mode has no such block) keeps them collected.
  void AddApply(const ApplyRow& row) {
    Add(Channel(row.header), {}, [&actions = actions_, staged = staged_, row](RemoteCall& call) {
      const int channel = ChannelOf(call);
      std::vector<Setter>& setters = staged->Setters(channel, row.group);
      ChannelSettings settings = InForce(actions, row.group, channel);
      for (const Setter& set : setters) set(settings);
      const ActionResult result = (actions.*row.apply)(channel, settings);
      if (result.kind != ActionResult::Kind::kRefused) setters.clear();
      Report(call, result);
    });
  }

  // The record of the group's settings in force, as its dialog opens with it.
  static ChannelSettings InForce(const Actions& actions, Group group, int channel) {
    return group == G::kStation ? actions.StationSettingsInForce(channel)
                                : actions.SettingsInForce(channel);
  }

  static float Value(const RemoteCall& call) { return static_cast<float>(call.Number(0)); }

  Actions& actions_;
  std::shared_ptr<StagedSettings> staged_ = std::make_shared<StagedSettings>();
  std::vector<CommandRow> rows_;
};

}  // namespace

std::vector<CommandRow> SettingRows(Actions& actions) {
  return SettingRowsBuilder(actions).Build();
}

}  // namespace mirel::remote
