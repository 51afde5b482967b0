#include "remote/setting_rows.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/digit_code.h"
#include "commands/file_names.h"
#include "commands/line_tables.h"
#include "commands/parameters.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "remote/action_results.h"
#include "remote/file_name_rules.h"
#include "remote/scpi_units.h"

namespace mirel::remote {
namespace {

using namespace parameters;

// The groups of a channel's settings, one per block dialog. The settings of the first three are
// collected until their APPLy (as the SettingGroup of the same order); the hybrid's one setting
// applies at once.
enum class Group { kImpairments, kLine, kStation, kHybrid };

SettingGroup Collected(Group group) { return static_cast<SettingGroup>(group); }

// The block whose dialog holds the group's settings.
BlockKind BlockOf(Group group) {
  switch (group) {
    case Group::kImpairments:
      return BlockKind::VoiceChannel;
    case Group::kLine:
      return BlockKind::Line;
    case Group::kStation:
      return BlockKind::Station;
    case Group::kHybrid:
      break;
  }
  return BlockKind::Hybrid;
}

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

// The headers of each collected group and its action; the АЛ, У1 and У2 settings are under two
// nodes. The first header of a group is the one *LRN? applies it by.
struct ApplyRow {
  const char* node;
  Group group;
  ActionResult (Actions::*apply)(int channel, const ChannelSettings& settings);
};
const ApplyRow kApplyRows[] = {{"IMPairments", G::kImpairments, &Actions::ApplyImpairments},
                               {"ATTenuator", G::kLine, &Actions::ApplyLine},
                               {"LINE", G::kLine, &Actions::ApplyLine},
                               {"STATion", G::kStation, &Actions::ApplyStation}};

std::string Channel(const std::string& header) { return "CHANnel<1-2>:" + header; }
int ChannelOf(const RemoteCall& call) { return call.Suffix() - 1; }
// The header of a channel's setting, from the root, in short form (":CHAN1:IMP:ATT").
std::string ChannelHeader(const std::string& header, int channel) {
  return ShortHeader(Channel(header), {channel + 1});
}

// A float as a query answers it: to 7 significant digits, or 9 where 7 would not read back as the
// same float, so that a value fed back is the value in force.
std::string AnswerText(float value) {
  std::string text = FormatC("%.7g", static_cast<double>(value));
  if (ParseDecimal(text) != value) text = FormatC("%.9g", static_cast<double>(value));
  return text;
}

// The record of the group's settings in force, as its dialog opens with it.
ChannelSettings InForce(const Actions& actions, Group group, int channel) {
  return group == G::kStation ? actions.StationSettingsInForce(channel)
                              : actions.SettingsInForce(channel);
}

// A setting as its query answers it and *LRN? sets it again.
struct Setting {
  std::string header;  // below CHANnel<n>:
  Group group;
  std::function<std::string(const ChannelSettings&)> answer;
  // Whether *LRN? sets it, for the settings of which only one is in force; null: always.
  bool (*learnt)(const ChannelSettings&) = nullptr;
};

bool SectionsBuiltIn(const ChannelSettings& s) { return s.FormFiltr_N >= 0; }
bool SectionFilesInUse(const ChannelSettings& s) { return s.FormFiltr_N < 0; }

// Every setting of a channel, in the order of their rows and *LRN?.
const std::vector<Setting>& Settings() {
  static const std::vector<Setting> settings = [] {
    std::vector<Setting> all;
    for (const DecimalRow& row : kDecimalRows) {
      const auto field = row.parameter.field;
      all.push_back({row.parameter.header, row.group,
                     [field](const ChannelSettings& s) { return AnswerText(s.*field); },
                     field == kFormFiltr_N.field ? SectionsBuiltIn : nullptr});
    }
    for (const SwitchRow& row : kSwitchRows) {
      all.push_back({row.header, row.group, [row](const ChannelSettings& s) {
                       return (s.*row.flag != 0) != row.offFlag ? "1" : "0";
                     }});
    }
    all.push_back({"IMPairments:SECTions:FILes", G::kImpairments,
                   [](const ChannelSettings& s) {
                     return QuotedString(FileNameText(s.FormFiltrAmp_Name)) + "," +
                            QuotedString(FileNameText(s.FormFiltrGrD_Name));
                   },
                   SectionFilesInUse});
    all.push_back({"STATion:NUMBer", G::kStation, [](const ChannelSettings& s) {
                     return QuotedString(
                         DialText(s.PhoneNumber,
                                  std::clamp<int>(s.PhoneNumberLength, 0, kPhoneNumberCapacity)));
                   }});
    all.push_back({kReflect_Code.header, G::kHybrid,
                   [](const ChannelSettings& s) { return std::to_string(s.Reflect_Code); }});
    return all;
  }();
  return settings;
}

const Setting& SettingOf(const std::string& header) {
  const std::vector<Setting>& settings = Settings();
  return *std::find_if(settings.begin(), settings.end(),
                       [&header](const Setting& s) { return s.header == header; });
}

// What a setting's row does with a call whose values passed their checks: collects the setter.
using SetterOf = std::function<CollectedSettings::Setter(const RemoteCall&)>;

class SettingRowsBuilder {
 public:
  explicit SettingRowsBuilder(Actions& actions) : actions_(actions) {}

  std::vector<CommandRow> Build() {
    for (const DecimalRow& row : kDecimalRows) AddDecimal(row);
    for (const SwitchRow& row : kSwitchRows) AddSwitch(row);
    AddSectionFiles();
    AddNumber();
    AddHybrid();
    for (const ApplyRow& row : kApplyRows) AddGroupRows(row);
    return std::move(rows_);
  }

 private:
  void Add(std::string header, std::vector<ParameterSpec> parameters, CommandFunction run) {
    rows_.push_back({std::move(header), std::move(parameters), std::move(run)});
  }
  // A setting and its query, which answers the value in force.
  void AddSetting(const std::string& header, std::vector<ParameterSpec> parameters,
                  CommandFunction set) {
    Add(Channel(header), std::move(parameters), std::move(set));
    Add(Channel(header) + "?", {},
        [&actions = actions_, &setting = SettingOf(header)](RemoteCall& call) {
          call.Respond(setting.answer(InForce(actions, setting.group, ChannelOf(call))));
        });
  }
  // The function of a collected setting: the value's further check, if any, then its setter
  // collected with the command that sets the value again.
  CommandFunction Collect(const std::string& header, Check check, SetterOf setterOf) {
    return [&actions = actions_, &setting = SettingOf(header), check,
            setterOf = std::move(setterOf)](RemoteCall& call) {
      std::string detail;
      const ScpiError refused = check != nullptr ? check(Value(call), detail) : ScpiError::kNoError;
      if (refused != ScpiError::kNoError) return call.Fail(refused, detail);
      const int channel = ChannelOf(call);
      CollectedSettings::Setter set = setterOf(call);
      ChannelSettings record = InForce(actions, setting.group, channel);
      set(record);
      call.Collected().Add(channel, Collected(setting.group),
                           ChannelHeader(setting.header, channel) + " " + setting.answer(record),
                           std::move(set));
    };
  }

  void AddDecimal(const DecimalRow& row) {
    const Range& range = row.parameter.dialog;
    const auto field = row.parameter.field;
    ParameterSpec spec = WithUnitOfKey(row.parameter.key, SingleParameter(range.low, range.high));
    if (row.start) spec.defaultValue = *row.start;
    AddSetting(row.parameter.header, {spec},
               Collect(row.parameter.header, row.check,
                       [field](const RemoteCall& call) -> CollectedSettings::Setter {
                         return
                             [field, value = Value(call)](ChannelSettings& s) { s.*field = value; };
                       }));
  }

  void AddSwitch(const SwitchRow& row) {
    AddSetting(
        row.header, {BooleanParameter()},
        Collect(row.header, nullptr, [row](const RemoteCall& call) -> CollectedSettings::Setter {
          const auto flag = static_cast<int16_t>(call.Boolean(0) != row.offFlag);
          return [field = row.flag, flag](ChannelSettings& s) { s.*field = flag; };
        }));
  }

  // The characteristic files ("Файл"): plain names of regular files of the working folder.
  void AddSectionFiles() {
    const std::string header = "IMPairments:SECTions:FILes";
    const CommandFunction collect = Collect(header, nullptr, [](const RemoteCall& call) {
      return [amplitude = call.Text(0), groupDelay = call.Text(1)](ChannelSettings& s) {
        SetFileName(s.FormFiltrAmp_Name, amplitude);
        SetFileName(s.FormFiltrGrD_Name, groupDelay);
        s.FormFiltr_N = kSectionFilesInUse;
      };
    });
    AddSetting(header, {StringParameter(), StringParameter()}, [collect](RemoteCall& call) {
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
        std::string detail;
        const OpenedFile file = OpenRegularFile(name, FileAccess::kRead, Links::kRefuse);
        const ScpiError refused = FileFaultError(name, file.Fault(), file.Problem(), detail);
        if (refused != ScpiError::kNoError) return call.Fail(refused, detail);
      }
      collect(call);
    });
  }

  // The subscriber's telephone number: dial characters, at most as many as the record holds;
  // empty for none.
  void AddNumber() {
    const std::string header = "STATion:NUMBer";
    const CommandFunction collect = Collect(header, nullptr, [](const RemoteCall& call) {
      return [number = call.Text(0)](ChannelSettings& s) {
        s.PhoneNumberLength = static_cast<int16_t>(number.size());
        for (size_t i = 0; i < number.size(); ++i) s.PhoneNumber[i] = DigitCode(number[i]);
      };
    });
    AddSetting(header, {StringParameter()}, [collect](RemoteCall& call) {
      const std::string& number = call.Text(0);
      const bool dialable = std::all_of(number.begin(), number.end(),
                                        [](char c) { return DigitCode(c) != kNoDigitCode; });
      if (!dialable || number.size() > static_cast<size_t>(kPhoneNumberCapacity)) {
        return call.Fail(ScpiError::kIllegalParameterValue,
                         "parameter 1: at most " + std::to_string(kPhoneNumberCapacity) +
                             " of the characters 0-9 * # A B C D");
      }
      collect(call);
    });
  }

  // The hybrid code: its dialog has one setting, applied at once.
  void AddHybrid() {
    const Range& range = kReflect_Code.dialog;
    AddSetting(
        kReflect_Code.header,
        {IntegerParameter(static_cast<int64_t>(range.low), static_cast<int64_t>(range.high))},
        [&actions = actions_](RemoteCall& call) {
          Report(call, actions.ApplyHybrid(ChannelOf(call), static_cast<int16_t>(call.Integer(0))));
        });
  }

  // The group's APPLy: the settings in force with those the client collected, applied once; its
  // APPLy:ABORt, which discards them; its PENDing?, which lists them.
  void AddGroupRows(const ApplyRow& row) {
    const std::string node = Channel(row.node);
    const SettingGroup group = Collected(row.group);
    Add(node + ":APPLy", {}, [&actions = actions_, row, group](RemoteCall& call) {
      const int channel = ChannelOf(call);
      ChannelSettings settings = InForce(actions, row.group, channel);
      call.Collected().PutInto(channel, group, settings);
      const ActionResult result = (actions.*row.apply)(channel, settings);
      if (result.kind != ActionResult::Kind::kRefused) call.Collected().Discard(channel, group);
      Report(call, result);
    });
    Add(node + ":APPLy:ABORt", {},
        [group](RemoteCall& call) { call.Collected().Discard(ChannelOf(call), group); });
    Add(node + ":PENDing?", {}, [group](RemoteCall& call) {
      call.Respond(call.Collected().Commands(ChannelOf(call), group));
    });
  }

  static float Value(const RemoteCall& call) { return static_cast<float>(call.Number(0)); }

  Actions& actions_;
  std::vector<CommandRow> rows_;
};

}  // namespace

std::vector<CommandRow> SettingRows(Actions& actions) {
  return SettingRowsBuilder(actions).Build();
}

std::string SettingsProgram(const Actions& actions) {
  std::string program;
  for (int channel = 0; channel < 2; ++channel) {
    for (const Group group : {G::kImpairments, G::kLine, G::kHybrid, G::kStation}) {
      if (!actions.HasBlock(BlockOf(group), channel)) continue;
      const ChannelSettings settings = group == G::kStation
                                           ? actions.StationSettingsToRestore(channel)
                                           : actions.SettingsToRestore(channel);
      for (const Setting& setting : Settings()) {
        if (setting.group != group || (setting.learnt && !setting.learnt(settings))) continue;
        program += ";" + ChannelHeader(setting.header, channel) + " " + setting.answer(settings);
      }
      if (group == G::kHybrid) continue;
      const ApplyRow& apply =
          *std::find_if(std::begin(kApplyRows), std::end(kApplyRows),
                        [group](const ApplyRow& row) { return row.group == group; });
      program += ";" + ChannelHeader(std::string(apply.node) + ":APPLy", channel);
    }
  }
  return program;
}

}  // namespace mirel::remote
