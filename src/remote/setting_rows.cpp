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
#include "remote/file_name_rules.h"
#include "remote/scpi_units.h"

namespace mirel::remote {
namespace {

using namespace parameters;

constexpr const char* kSetAndClose = "Установить и закрыть";
constexpr const char* kLineLengths = "Длина абонентской линии";
constexpr const char* kSectionSource = "FormFiltrSource";
constexpr int kFilesItem = 0;     // "Файл"
constexpr int kSectionsItem = 1;  // "СИП-60"

// The groups whose settings are staged, each applied by its block's dialog.
enum class Group { kImpairments, kLine, kStation };
constexpr int kGroupCount = 3;

struct GroupBlock {
  BlockKind kind;
  const char* name;  // for the messages
};
constexpr GroupBlock kGroupBlocks[kGroupCount] = {
    {BlockKind::VoiceChannel, "ТЧ"}, {BlockKind::Line, "АЛ"}, {BlockKind::Station, "ТС"}};

// Where a setting of channel c is kept: in c's record, or — the tones subscriber c hears — in
// the other channel's.
enum class Keeper { kOwn, kOther };

// A further check of a value in range; the error, or kNoError.
using Check = ScpiError (*)(float value, std::string& detail);

// A numeric field of a dialog. field is the field's name in the dialog, which is the record's
// field and the configuration key.
struct DecimalRow {
  const char* header;  // below CHANnel<1-2>:
  Group group;
  const Parameter& parameter;
  const char* field;
  Keeper keeper = Keeper::kOwn;
  Check check = nullptr;
  // DEFault, where 0 brought into the range is not what a configuration without the key gives.
  std::optional<float> start = std::nullopt;
};

// A check box of a dialog: on is the box checked. An off flag is 0 while its box is checked.
struct SwitchRow {
  const char* header;
  Group group;
  const char* caption;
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
    {"IMPairments:ATTenuation[:LEVel]", G::kImpairments, kAttValue_dB, "AttValue_dB"},
    {"IMPairments:ATTenuation:HIT[:LEVel]", G::kImpairments, kAttHit_dB, "AttHit_dB"},
    {"IMPairments:ATTenuation:HIT:DURation", G::kImpairments, kAttHit_1_s, "AttHit_1_s"},
    {"IMPairments:ATTenuation:HIT:PERiod", G::kImpairments, kAttHit_2_s, "AttHit_2_s"},
    {"IMPairments:ATTenuation:DRIFt[:LIMit]", G::kImpairments, kAttLinLim_dB, "AttLinLim_dB"},
    {"IMPairments:ATTenuation:DRIFt:RISE", G::kImpairments, kAttLinPlus_dB_s, "AttLinPlus_dB_s"},
    {"IMPairments:ATTenuation:DRIFt:FALL", G::kImpairments, kAttLinMinus_dB_s, "AttLinMinus_dB_s"},
    {"IMPairments:NOISe[:LEVel]", G::kImpairments, kNoise_2_dBm, "Noise_2_dBm"},
    {"IMPairments:NOISe:BURSt[:LEVel]", G::kImpairments, kNoise_1_dBm, "Noise_1_dBm"},
    {"IMPairments:NOISe:BURSt:DURation", G::kImpairments, kNoise_1_s, "Noise_1_s"},
    {"IMPairments:NOISe:BURSt:PERiod", G::kImpairments, kNoise_2_s, "Noise_2_s"},
    {"IMPairments:HARMonic[:LEVel]", G::kImpairments, kHarm_2_dBm, "Harm_2_dBm"},
    {"IMPairments:HARMonic:FREQuency", G::kImpairments, kHarm_Hz, "Harm_Hz"},
    {"IMPairments:HARMonic:BURSt[:LEVel]", G::kImpairments, kHarm_1_dBm, "Harm_1_dBm"},
    {"IMPairments:HARMonic:BURSt:DURation", G::kImpairments, kHarm_1_s, "Harm_1_s"},
    {"IMPairments:HARMonic:BURSt:PERiod", G::kImpairments, kHarm_2_s, "Harm_2_s"},
    {"IMPairments:PULSe[:LEVel]", G::kImpairments, kPulse_2_dBm, "Pulse_2_dBm"},
    {"IMPairments:PULSe:FREQuency", G::kImpairments, kPulse_Hz, "Pulse_Hz"},
    {"IMPairments:PULSe:BURSt[:LEVel]", G::kImpairments, kPulse_1_dBm, "Pulse_1_dBm"},
    {"IMPairments:PULSe:BURSt:DURation", G::kImpairments, kPulse_1_s, "Pulse_1_s"},
    {"IMPairments:PULSe:BURSt:PERiod", G::kImpairments, kPulse_2_s, "Pulse_2_s"},
    {"IMPairments:JITTer[:AMPLitude]", G::kImpairments, kJitter_degree, "Jitter_degree"},
    {"IMPairments:JITTer:FREQuency", G::kImpairments, kJitter_Hz, "Jitter_Hz"},
    {"IMPairments:PHASe:HIT[:AMPLitude]", G::kImpairments, kPhHit_degree, "PhHit_degree"},
    {"IMPairments:PHASe:HIT:PERiod", G::kImpairments, kPhHit_s, "PhHit_s"},
    {"IMPairments:FREQuency:OFFSet", G::kImpairments, kdF_Hz, "dF_Hz"},
    {"IMPairments:NONLinear", G::kImpairments, kNonLin_percent, "NonLin_percent"},
    {"IMPairments:DELay", G::kImpairments, kSimDelay_s, "SimDelay_s"},
    {"ATTenuator:INPut", G::kLine, kInAttValue_dB, "InAttValue_dB"},
    {"ATTenuator:OUTPut", G::kLine, kOutAttValue_dB, "OutAttValue_dB"},
    {"STATion:RING:FREQuency", G::kStation, kRing_Hz, "Ring_Hz"},
    {"STATion:RING:HARMonics", G::kStation, kRing_percent, "Ring_percent", Keeper::kOwn,
     RingHarmonicPoint},
    {"STATion:RING:DURation", G::kStation, kRing_1_s, "Ring_1_s"},
    {"STATion:RING:PERiod", G::kStation, kRing_2_s, "Ring_2_s"},
    {"STATion:FEED[:VOLTage]", G::kStation, kDC_V, "DC_V", Keeper::kOwn, FeedOutsideGap, 12},
    {"STATion:DIAL:FREQuency", G::kStation, kDial_Hz, "Dial_Hz", Keeper::kOther},
    {"STATion:DIAL:LEVel", G::kStation, kDial_dBm, "Dial_dBm", Keeper::kOther},
    {"STATion:DIAL:HARMonics", G::kStation, kDial_percent, "Dial_percent", Keeper::kOther},
    {"STATion:ANSWer:FREQuency", G::kStation, kStan_Hz, "Stan_Hz", Keeper::kOther},
    {"STATion:ANSWer:LEVel", G::kStation, kStan_dBm, "Stan_dBm", Keeper::kOther},
    {"STATion:ANSWer:HARMonics", G::kStation, kStan_percent, "Stan_percent", Keeper::kOther},
    {"STATion:ANSWer:DURation", G::kStation, kStan_s, "Stan_s", Keeper::kOther},
    {"STATion:BUSY:FREQuency", G::kStation, kBUSY_Hz, "BUSY_Hz", Keeper::kOther},
    {"STATion:BUSY:LEVel", G::kStation, kBUSY_dBm, "BUSY_dBm", Keeper::kOther},
    {"STATion:BUSY:HARMonics", G::kStation, kBUSY_percent, "BUSY_percent", Keeper::kOther},
    {"STATion:BUSY:DURation", G::kStation, kBUSY_1_s, "BUSY_1_s", Keeper::kOther},
    {"STATion:BUSY:PERiod", G::kStation, kBUSY_2_s, "BUSY_2_s", Keeper::kOther},
};

const SwitchRow kSwitchRows[] = {
    {"IMPairments:NOISe:STATe", G::kImpairments, "Включить шум", &ChannelSettings::Noise_Flag,
     true},
    {"IMPairments:HARMonic:STATe", G::kImpairments, "Включить гармоническую помеху",
     &ChannelSettings::Harm_Flag, true},
    {"IMPairments:PULSe:STATe", G::kImpairments, "Включить импульсную помеху",
     &ChannelSettings::Pulse_Flag, true},
    {"STATion:FEED:INVersion", G::kStation, "Инверсия при соединении",
     &ChannelSettings::DC_V_invert, false},
};

// The headers that apply each group; the АЛ, У1 and У2 settings are under two nodes.
struct ApplyRow {
  const char* header;
  Group group;
};
const ApplyRow kApplyRows[] = {{"IMPairments:APPLy", G::kImpairments},
                               {"ATTenuator:APPLy", G::kLine},
                               {"LINE:APPLy", G::kLine},
                               {"STATion:APPLy", G::kStation}};

std::string Channel(const char* header) { return std::string("CHANnel<1-2>:") + header; }
int ChannelOf(const RemoteCall& call) { return call.Suffix() - 1; }
char LetterOf(int channel) { return static_cast<char>('A' + channel); }

// A float as an operator would type it, so that the field reads the same float back.
std::string TypedText(float value) { return FormatC("%.9g", static_cast<double>(value)); }
// A float as a query answers it.
std::string AnswerText(float value) { return FormatC("%.7g", static_cast<double>(value)); }

// Settings set and not applied yet: per channel and group, the operator's steps in the group's
// dialog, in the order they were set.
class StagedSettings {
 public:
  void Add(int channel, Group group, DialogStep step) {
    Steps(channel, group).push_back(std::move(step));
  }
  std::vector<DialogStep> Take(int channel, Group group) {
    return std::exchange(Steps(channel, group), {});
  }

 private:
  std::vector<DialogStep>& Steps(int channel, Group group) {
    return steps_[channel][static_cast<int>(group)];
  }
  std::vector<DialogStep> steps_[2][kGroupCount];
};

class SettingRowsBuilder {
 public:
  explicit SettingRowsBuilder(RemoteDesk desk) : desk_(desk) {}

  std::vector<CommandRow> Build() {
    for (const DecimalRow& row : kDecimalRows) AddDecimal(row);
    for (const SwitchRow& row : kSwitchRows) AddSwitch(row);
    AddLine();
    AddSections();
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
  // A setting and its query.
  void AddSetting(const char* header, std::vector<ParameterSpec> parameters, CommandFunction set,
                  CommandFunction query) {
    Add(Channel(header), std::move(parameters), std::move(set));
    Add(Channel(header) + "?", {}, std::move(query));
  }
  // The record that keeps a setting of the call's channel.
  std::function<ChannelSettings(const RemoteCall&)> Record(Keeper keeper) {
    return [desk = desk_, keeper](const RemoteCall& call) {
      const int channel = ChannelOf(call);
      return desk.window.Records.Snapshot(keeper == Keeper::kOwn ? channel : 1 - channel);
    };
  }
  CommandFunction Stage(Group group, std::function<std::vector<DialogStep>(RemoteCall&)> steps) {
    return [staged = staged_, group, steps = std::move(steps)](RemoteCall& call) {
      for (DialogStep& step : steps(call)) staged->Add(ChannelOf(call), group, std::move(step));
    };
  }

  void AddDecimal(const DecimalRow& row) {
    const Range& range = row.parameter.dialog;
    const CommandFunction stage = Stage(row.group, [row](RemoteCall& call) {
      return std::vector<DialogStep>{TypeInto(row.field, TypedText(Value(call)))};
    });
    ParameterSpec spec = WithUnitOfKey(row.field, SingleParameter(range.low, range.high));
    if (row.start) spec.defaultValue = *row.start;
    AddSetting(row.header, {spec}, CheckThenStage(row.check, stage),
               [record = Record(row.keeper), field = row.parameter.field](RemoteCall& call) {
                 call.Respond(AnswerText(record(call).*field));
               });
  }

  void AddSwitch(const SwitchRow& row) {
    AddSetting(row.header, {BooleanParameter()},
               Stage(row.group,
                     [row](RemoteCall& call) {
                       return std::vector<DialogStep>{MarkCheckBox(row.caption, call.Boolean(0))};
                     }),
               [record = Record(Keeper::kOwn), row](RemoteCall& call) {
                 const bool nonzero = record(call).*row.flag != 0;
                 call.Respond(nonzero != row.offFlag ? "1" : "0");
               });
  }

  // The line length: one of the lengths the dialog offers as radio items.
  void AddLine() {
    const Range& range = kLine_km.dialog;
    const CommandFunction stage = Stage(G::kLine, [](RemoteCall& call) {
      const auto item = std::find(kLineLengths_km.begin(), kLineLengths_km.end(), Value(call));
      return std::vector<DialogStep>{
          ChooseItem(kLineLengths, static_cast<int>(item - kLineLengths_km.begin()))};
    });
    AddSetting("LINE[:LENGth]", {WithUnitOfKey("Line_km", SingleParameter(range.low, range.high))},
               CheckThenStage(LineLength, stage),
               [record = Record(Keeper::kOwn)](RemoteCall& call) {
                 call.Respond(AnswerText(record(call).Line_km));
               });
  }

  // The number of built-in sections ("СИП-60"); -1 answers that the files are in use.
  void AddSections() {
    const Range& range = kFormFiltr_N.dialog;
    AddSetting("IMPairments:SECTions[:COUNt]", {SingleParameter(range.low, range.high)},
               Stage(G::kImpairments,
                     [](RemoteCall& call) {
                       return std::vector<DialogStep>{
                           ChooseItem(kSectionSource, kSectionsItem),
                           TypeInto("FormFiltr_N", TypedText(Value(call)))};
                     }),
               [record = Record(Keeper::kOwn)](RemoteCall& call) {
                 call.Respond(AnswerText(record(call).FormFiltr_N));
               });
  }

  // The characteristic files ("Файл"): plain names of the working folder, as the dialog lists
  // them.
  void AddSectionFiles() {
    const CommandFunction stage = Stage(G::kImpairments, [](RemoteCall& call) {
      return std::vector<DialogStep>{TypeIntoBox("АЧХ", call.Text(0)),
                                     TypeIntoBox("ГВП", call.Text(1)),
                                     ChooseItem(kSectionSource, kFilesItem)};
    });
    AddSetting(
        "IMPairments:SECTions:FILes", {StringParameter(), StringParameter()},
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
        [record = Record(Keeper::kOwn)](RemoteCall& call) {
          const ChannelSettings settings = record(call);
          call.Respond(QuotedString(FileNameText(settings.FormFiltrAmp_Name)) + "," +
                       QuotedString(FileNameText(settings.FormFiltrGrD_Name)));
        });
  }

  // The subscriber's telephone number: dial characters, at most as many as the record holds;
  // empty for none.
  void AddNumber() {
    const CommandFunction stage = Stage(G::kStation, [](RemoteCall& call) {
      return std::vector<DialogStep>{TypeInto("PhoneNumber", call.Text(0))};
    });
    AddSetting(
        "STATion:NUMBer", {StringParameter()},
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
        [record = Record(Keeper::kOwn)](RemoteCall& call) {
          const ChannelSettings settings = record(call);
          call.Respond(QuotedString(
              DialText(settings.PhoneNumber,
                       std::clamp<int>(settings.PhoneNumberLength, 0, kPhoneNumberCapacity))));
        });
  }

  // The hybrid code: its dialog has one setting, applied at once.
  void AddHybrid() {
    const Range& range = kReflect_Code.dialog;
    AddSetting(
        "HYBRid[:CODE]",
        {IntegerParameter(static_cast<int64_t>(range.low), static_cast<int64_t>(range.high))},
        [desk = desk_](RemoteCall& call) {
          if (Button* button = BlockButton(desk, call, BlockKind::Hybrid, "ДФ")) {
            ClickBlock(desk, call, *button, BlockKind::Hybrid,
                       {TypeInto("Reflect_Code", std::to_string(call.Integer(0)))});
          }
        },
        [record = Record(Keeper::kOwn)](RemoteCall& call) {
          call.Respond(std::to_string(record(call).Reflect_Code));
        });
  }

  void AddApply(const ApplyRow& row) {
    Add(Channel(row.header), {},
        [desk = desk_, staged = staged_, group = row.group](RemoteCall& call) {
          const GroupBlock& block = kGroupBlocks[static_cast<int>(group)];
          if (Button* button = BlockButton(desk, call, block.kind, block.name)) {
            ClickBlock(desk, call, *button, block.kind, staged->Take(ChannelOf(call), group));
          }
        });
  }

  // The block's button of the call's channel on the current panel; nullptr, and the call
  // refused, when the panel has none.
  static Button* BlockButton(const RemoteDesk& desk, RemoteCall& call, BlockKind kind,
                             const char* name) {
    const OperatingMode mode = desk.window.OperatingMode;
    for (const MainForm::Block& block : desk.window.Form.Blocks(mode)) {
      if (block.kind == kind && block.channel == ChannelOf(call)) return block.button;
    }
    call.Fail(ScpiError::kSettingsConflict, "mode " + OperatingModeName(mode) + " has no " + name +
                                                " block of channel " + LetterOf(ChannelOf(call)));
    return nullptr;
  }

  // Clicks the block's button; its dialog takes the steps, then "Установить и закрыть".
  static void ClickBlock(const RemoteDesk& desk, RemoteCall& call, Button& button, BlockKind kind,
                         std::vector<DialogStep> steps) {
    steps.push_back(PressButton(kSetAndClose));
    RunAsOperator(desk, call, [&button] { button.Click(); },
                  {AnswerWith(DialogOf(desk, kind), std::move(steps))});
  }

  static const DialogModel& DialogOf(const RemoteDesk& desk, BlockKind kind) {
    Dialogs& dialogs = *desk.window.Dialogs;
    switch (kind) {
      case BlockKind::VoiceChannel:
        return dialogs.CSetSimParm;
      case BlockKind::Hybrid:
        return dialogs.CSetHybParm;
      case BlockKind::Station:
        return dialogs.CSetPhstParm;
      default:
        return dialogs.CSetRestParm;
    }
  }

  static float Value(const RemoteCall& call) { return static_cast<float>(call.Number(0)); }

  // A setting's function: its value's further check, if any, then the staging.
  static CommandFunction CheckThenStage(Check check, CommandFunction stage) {
    return [check, stage = std::move(stage)](RemoteCall& call) {
      std::string detail;
      const ScpiError refused = check != nullptr ? check(Value(call), detail) : ScpiError::kNoError;
      if (refused != ScpiError::kNoError) return call.Fail(refused, detail);
      stage(call);
    };
  }

  RemoteDesk desk_;
  std::shared_ptr<StagedSettings> staged_ = std::make_shared<StagedSettings>();
  std::vector<CommandRow> rows_;
};

}  // namespace

std::vector<CommandRow> SettingRows(RemoteDesk desk) { return SettingRowsBuilder(desk).Build(); }

}  // namespace mirel::remote
