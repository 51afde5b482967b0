#include "settings/impairment_settings.h"

#include <utility>
#include <vector>

#include "commands/characteristic_file.h"
#include "commands/file_names.h"
#include "commands/parameters.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/number_text.h"
#include "settings/config_values.h"

namespace mirel {
namespace {

using namespace parameters;
using Cs = ChannelSettings;
using NameField = FileNameField Cs::*;

constexpr const char* kSectionPattern = "Sim%cSetting";
// The delay every module has anyway; only a longer one counts as switched on.
constexpr float kInherentDelay_s = 0.016f;

// ---------------------------------------------------------------------------------------------
// The section's keys in the order they are read and written.

enum class KeyKind { kDecimal, kFlag, kFileName };

struct SectionKey {
  KeyKind kind;
  const char* key;
  const char* defaultText = nullptr;  // decimal keys
  const char* format = nullptr;       // decimal keys: how the value is written
  const Parameter* decimal = nullptr;
  int16_t Cs::*offFlag = nullptr;  // flag keys: the record holds the inverted key value
  NameField name = nullptr;
  const char* message = nullptr;  // written when the check fails
};

SectionKey Decimal(const Parameter& parameter, const char* defaultText, const char* format,
                   const char* message) {
  return {.kind = KeyKind::kDecimal,
          .key = parameter.key,
          .defaultText = defaultText,
          .format = format,
          .decimal = &parameter,
          .message = message};
}

SectionKey Flag(const char* key, int16_t Cs::*field) {
  return {.kind = KeyKind::kFlag, .key = key, .offFlag = field};
}

SectionKey FileName(const char* key, NameField field, const char* message) {
  return {.kind = KeyKind::kFileName, .key = key, .name = field, .message = message};
}

const std::vector<SectionKey>& SectionKeys() {
  static const std::vector<SectionKey> keys = {
      Decimal(kAttValue_dB, "0.0", "%.1f",
              "INI: АВАРИЯ! Установленное значение затухания ТЧ (AttValue_dB) в INI-файле вне "
              "разрешённого диапазона"),
      Decimal(kAttHit_dB, "0.0", "%.1f",
              "INI: АВАРИЯ! Величина скачка затухания ТЧ (AttHit_dB) в INI-файле вне "
              "разрешённого диапазона"),
      Decimal(kAttHit_1_s, "0.0", "%.3f",
              "INI: АВАРИЯ! Длительность скачка затухания ТЧ (AttHit_1_s) в INI-файле вне "
              "разрешённого диапазона"),
      Decimal(kAttHit_2_s, "0.0", "%.3f",
              "INI: АВАРИЯ! Период скачка затухания ТЧ (AttHit_2_s) в INI-файле вне "
              "разрешённого диапазона"),
      Decimal(kAttLinLim_dB, "0.0", "%.1f",
              "INI: АВАРИЯ! Предел линейного изменения затухания ТЧ (AttLinLim_dB) в INI-файле "
              "вне разрешённого диапазона"),
      Decimal(kAttLinPlus_dB_s, "0.0", "%.3f",
              "INI: АВАРИЯ! Скорость линейного увеличения затухания ТЧ (AttLinPlus_dB_s) в "
              "INI-файле вне разрешённого диапазона"),
      Decimal(kAttLinMinus_dB_s, "0.0", "%.3f",
              "INI: АВАРИЯ! Скорость линейного уменьшения затухания ТЧ (AttLinMinus_dB_s) в "
              "INI-файле вне разрешённого диапазона"),
      Decimal(kNoise_2_dBm, "0.0", "%.1f",
              "INI: АВАРИЯ! Нормальный уровень шума ТЧ (Noise_2_dBm) в INI-файле вне "
              "разрешённого диапазона"),
      Decimal(kNoise_1_dBm, "0.0", "%.1f",
              "INI: АВАРИЯ! Уровень всплеска шума ТЧ (Noise_1_dBm) в INI-файле вне разрешённого "
              "диапазона"),
      Decimal(kNoise_1_s, "0.0", "%.3f",
              "INI: АВАРИЯ! Длительность всплеска шума ТЧ (Noise_1_s) в INI-файле вне "
              "разрешённого диапазона"),
      Decimal(kNoise_2_s, "0.0", "%.3f",
              "INI: АВАРИЯ! Период всплеска шума ТЧ (Noise_2_s) в INI-файле вне разрешённого "
              "диапазона"),
      Flag("Noise_Flag", &Cs::Noise_Flag),
      Decimal(kHarm_2_dBm, "0.0", "%.1f",
              "INI: АВАРИЯ! Уровень гармонической помехи ТЧ (Harm_2_dBm) в INI-файле вне "
              "разрешённого диапазона"),
      Decimal(kHarm_Hz, "0.0", "%.1f",
              "INI: АВАРИЯ! Частота гармонической помехи ТЧ (Harm_Hz) в INI-файле вне "
              "разрешённого диапазона"),
      Decimal(kHarm_1_dBm, "0.0", "%.1f",
              "INI: АВАРИЯ! Уровень всплеска гармонической помехи ТЧ (Harm_1_dBm) в INI-файле "
              "вне разрешённого диапазона"),
      Decimal(kHarm_1_s, "0.0", "%.3f",
              "INI: АВАРИЯ! Длительность всплеска гармонической помехи ТЧ (Harm_1_s) в INI-файле "
              "вне разрешённого диапазона"),
      Decimal(kHarm_2_s, "0.0", "%.3f",
              "INI: АВАРИЯ! Период всплеска гармонической помехи ТЧ (Harm_2_s) в INI-файле вне "
              "разрешённого диапазона"),
      Flag("Harm_Flag", &Cs::Harm_Flag),
      Decimal(kJitter_degree, "0.0", "%.1f",
              "INI: АВАРИЯ! Установленное значение дрожания фазы ТЧ (Jitter_degree) в INI-файле "
              "вне разрешённого диапазона"),
      Decimal(kJitter_Hz, "0.0", "%.1f",
              "INI: АВАРИЯ! Частота дрожания фазы ТЧ (Jitter_Hz) в INI-файле вне разрешённого "
              "диапазона"),
      Decimal(kdF_Hz, "0.0", "%.1f",
              "INI: АВАРИЯ! Установленное значение изменения частоты ТЧ (dF_Hz) в INI-файле вне "
              "разрешённого диапазона"),
      // A negative count selects the characteristic files named by the next two keys.
      Decimal(kFormFiltr_N, "0.0", "%.1f",
              "INI: АВАРИЯ! Количество переприёмных участков ТЧ (FormFiltr_N) в INI-файле вне "
              "разрешённого диапазона"),
      FileName("FormFiltrAmp_Name", &Cs::FormFiltrAmp_Name,
               "INI: АВАРИЯ! Файл характеристики АЧХ (FormFiltrAmp_Name) в INI-файле не найден"),
      FileName("FormFiltrGrD_Name", &Cs::FormFiltrGrD_Name,
               "INI: АВАРИЯ! Файл характеристики ГВП (FormFiltrGrD_Name) в INI-файле не найден"),
      Decimal(kPulse_2_dBm, "0.0", "%.1f",
              "INI: АВАРИЯ! Уровень импульсной помехи ТЧ (Pulse_2_dBm) в INI-файле вне "
              "разрешённого диапазона"),
      Decimal(kPulse_Hz, "0.0", "%.1f",
              "INI: АВАРИЯ! Частота следования импульсной помехи ТЧ (Pulse_Hz) в INI-файле вне "
              "разрешённого диапазона"),
      Decimal(kPulse_1_dBm, "0.0", "%.1f",
              "INI: АВАРИЯ! Уровень всплеска импульсной помехи ТЧ (Pulse_1_dBm) в INI-файле вне "
              "разрешённого диапазона"),
      Decimal(kPulse_1_s, "0.0", "%.3f",
              "INI: АВАРИЯ! Длительность всплеска импульсной помехи ТЧ (Pulse_1_s) в INI-файле "
              "вне разрешённого диапазона"),
      Decimal(kPulse_2_s, "0.0", "%.3f",
              "INI: АВАРИЯ! Период всплеска импульсной помехи ТЧ (Pulse_2_s) в INI-файле вне "
              "разрешённого диапазона"),
      Flag("Pulse_Flag", &Cs::Pulse_Flag),
      Decimal(kPhHit_degree, "0.0", "%.1f",
              "INI: АВАРИЯ! Значение скачка фазы ТЧ (PhHit_degree) в INI-файле вне разрешённого "
              "диапазона"),
      Decimal(kPhHit_s, "0.0", "%.3f",
              "INI: АВАРИЯ! Интервал времени между скачками фазы ТЧ (PhHit_s) в INI-файле вне "
              "разрешённого диапазона"),
      Decimal(kNonLin_percent, "0.0", "%.1f",
              "INI: АВАРИЯ! Коэффициент нелинейных искажений ТЧ (NonLin_percent) в INI-файле вне "
              "разрешённого диапазона"),
      Decimal(kSimDelay_s, "0.015", "%.3f",
              "INI: АВАРИЯ! Время чистой задержки ТЧ (SimDelay_s) в INI-файле вне разрешённого "
              "диапазона"),
  };
  return keys;
}

// A name is used only when its file exists and the field can hold it; a longer name is not cut,
// so that it can never name another file.
bool LoadFileName(const SectionReader& values, const SectionKey& key, ChannelSettings& work) {
  const std::string name = values.Text(key.key, "");
  return FileExists(name) && SetFileName(work.*key.name, name);
}

// ---------------------------------------------------------------------------------------------
// The ten groups of the apply, in their order.

struct ImpairmentGroup {
  const char* shortName;  // the label's text while the impairment is on
  // Protocol texts after "ТЧ-<letter>: ": the switched-on and changed lines go on with ": " and
  // the values; failed completes "АВАРИЯ! Неудачная попытка ".
  const char* switchedOn;
  const char* changed;
  const char* switchedOff;
  const char* failed;
  // Value groups: on when the values say so.
  bool (*isOn)(const Cs& work);
  // Flag groups: on while the off flag is clear; the flag has its own command.
  int16_t Cs::*offFlag;
  int16_t (ModuleCommands::*sendOffFlag)(int16_t, int);
  const char* switchOnFailed;
  const char* switchOffFailed;
  bool (*differs)(const Cs& work, const Cs& current);
  std::string (*values)(const Cs& work);
  int16_t (*send)(ModuleCommands& commands, const Cs& work, int channel);
  bool characteristicFiles;  // the re-reception group reads its files before sending
};

std::string FileNames(const Cs& work) {
  return "файл АЧХ " + FileNameText(work.FormFiltrAmp_Name) + ", ГВП " +
         FileNameText(work.FormFiltrGrD_Name);
}

const std::vector<ImpairmentGroup>& Groups() {
  static const std::vector<ImpairmentGroup> groups = {
      {"Затухание", "Затухание включено", "Затухание изменено", "Затухание выключено",
       "задания затухания",
       [](const Cs& w) {
         return w.AttValue_dB != 0 ||
                (w.AttHit_dB != 0 && w.AttHit_1_s != 0 && w.AttHit_2_s != 0) ||
                (w.AttLinLim_dB != 0 && w.AttLinPlus_dB_s != 0 && w.AttLinMinus_dB_s != 0);
       },
       nullptr, nullptr, nullptr, nullptr,
       [](const Cs& w, const Cs& c) {
         return w.AttValue_dB != c.AttValue_dB || w.AttHit_dB != c.AttHit_dB ||
                w.AttHit_1_s != c.AttHit_1_s || w.AttHit_2_s != c.AttHit_2_s ||
                w.AttLinLim_dB != c.AttLinLim_dB || w.AttLinPlus_dB_s != c.AttLinPlus_dB_s ||
                w.AttLinMinus_dB_s != c.AttLinMinus_dB_s;
       },
       [](const Cs& w) {
         return FormatC("%.1fдБ\\%.1fдБ\\%.3fс\\%.3fс\\%.1fдБ\\%.3fдБ/с\\%.3fдБ/с",
                        double{w.AttValue_dB}, double{w.AttHit_dB}, double{w.AttHit_1_s},
                        double{w.AttHit_2_s}, double{w.AttLinLim_dB}, double{w.AttLinPlus_dB_s},
                        double{w.AttLinMinus_dB_s});
       },
       [](ModuleCommands& m, const Cs& w, int ch) {
         return m.SetAttenuation(w.AttValue_dB, w.AttHit_dB, w.AttHit_1_s, w.AttHit_2_s,
                                 w.AttLinLim_dB, w.AttLinPlus_dB_s, w.AttLinMinus_dB_s, ch);
       },
       false},
      {"Шум", "Шум включён", "Шум изменён", "Шум выключен", "задания шума", nullptr,
       &Cs::Noise_Flag, &ModuleCommands::SetNoiseOff, "включения шума", "выключения шума",
       [](const Cs& w, const Cs& c) {
         return w.Noise_1_dBm != c.Noise_1_dBm || w.Noise_2_dBm != c.Noise_2_dBm ||
                w.Noise_1_s != c.Noise_1_s || w.Noise_2_s != c.Noise_2_s;
       },
       [](const Cs& w) {
         return FormatC("%.1fдБм\\%.1fдБм\\%.3fс\\%.3fс", double{w.Noise_2_dBm},
                        double{w.Noise_1_dBm}, double{w.Noise_1_s}, double{w.Noise_2_s});
       },
       [](ModuleCommands& m, const Cs& w, int ch) {
         return m.SetNoise(w.Noise_1_dBm, w.Noise_2_dBm, w.Noise_1_s, w.Noise_2_s, ch);
       },
       false},
      {"Гарм. помеха", "Гармоническая помеха включена", "Гармоническая помеха изменена",
       "Гармоническая помеха выключена", "задания гармонической помехи", nullptr, &Cs::Harm_Flag,
       &ModuleCommands::SetHarmonicOff, "включения гармонической помехи",
       "выключения гармонической помехи",
       [](const Cs& w, const Cs& c) {
         return w.Harm_1_dBm != c.Harm_1_dBm || w.Harm_2_dBm != c.Harm_2_dBm ||
                w.Harm_1_s != c.Harm_1_s || w.Harm_2_s != c.Harm_2_s || w.Harm_Hz != c.Harm_Hz;
       },
       [](const Cs& w) {
         return FormatC("%.1fдБм\\%.1fГц\\%.1fдБм\\%.3fс\\%.3fс", double{w.Harm_2_dBm},
                        double{w.Harm_Hz}, double{w.Harm_1_dBm}, double{w.Harm_1_s},
                        double{w.Harm_2_s});
       },
       [](ModuleCommands& m, const Cs& w, int ch) {
         return m.SetHarmonic(w.Harm_1_dBm, w.Harm_2_dBm, w.Harm_1_s, w.Harm_2_s, w.Harm_Hz, ch);
       },
       false},
      {"Имп. помеха", "Импульсная помеха включена", "Импульсная помеха изменена",
       "Импульсная помеха выключена", "задания импульсной помехи", nullptr, &Cs::Pulse_Flag,
       &ModuleCommands::SetPulseOff, "включения импульсной помехи", "выключения импульсной помехи",
       [](const Cs& w, const Cs& c) {
         return w.Pulse_1_dBm != c.Pulse_1_dBm || w.Pulse_2_dBm != c.Pulse_2_dBm ||
                w.Pulse_1_s != c.Pulse_1_s || w.Pulse_2_s != c.Pulse_2_s ||
                w.Pulse_Hz != c.Pulse_Hz;
       },
       [](const Cs& w) {
         return FormatC("%.1fдБм\\%.1fГц\\%.1fдБм\\%.3fс\\%.3fс", double{w.Pulse_2_dBm},
                        double{w.Pulse_Hz}, double{w.Pulse_1_dBm}, double{w.Pulse_1_s},
                        double{w.Pulse_2_s});
       },
       [](ModuleCommands& m, const Cs& w, int ch) {
         return m.SetPulse(w.Pulse_1_dBm, w.Pulse_2_dBm, w.Pulse_1_s, w.Pulse_2_s, w.Pulse_Hz, ch);
       },
       false},
      {"Дрожание", "Дрожание фазы (джиттер) включено", "Дрожание фазы (джиттер) изменено",
       "Дрожание фазы (джиттер) выключено", "задания дрожания фазы",
       [](const Cs& w) { return w.Jitter_degree != 0 && w.Jitter_Hz != 0; }, nullptr, nullptr,
       nullptr, nullptr,
       [](const Cs& w, const Cs& c) {
         return w.Jitter_degree != c.Jitter_degree || w.Jitter_Hz != c.Jitter_Hz;
       },
       [](const Cs& w) {
         return FormatC("%.1fград\\%.1fГц", double{w.Jitter_degree}, double{w.Jitter_Hz});
       },
       [](ModuleCommands& m, const Cs& w, int ch) {
         return m.SetJitter(w.Jitter_degree, w.Jitter_Hz, ch);
       },
       false},
      {"Скач. фазы", "Скачки фазы включены", "Скачки фазы изменены", "Скачки фазы выключены",
       "задания скачков фазы", [](const Cs& w) { return w.PhHit_degree != 0 && w.PhHit_s != 0; },
       nullptr, nullptr, nullptr, nullptr,
       [](const Cs& w, const Cs& c) {
         return w.PhHit_degree != c.PhHit_degree || w.PhHit_s != c.PhHit_s;
       },
       [](const Cs& w) {
         return FormatC("%.1fград\\%.3fс", double{w.PhHit_degree}, double{w.PhHit_s});
       },
       [](ModuleCommands& m, const Cs& w, int ch) {
         return m.SetPhaseHits(w.PhHit_degree, w.PhHit_s, ch);
       },
       false},
      {"Изм. част.", "Изменение частоты включено", "Изменение частоты изменено",
       "Изменение частоты выключено", "задания изменения частоты",
       [](const Cs& w) { return w.dF_Hz != 0; }, nullptr, nullptr, nullptr, nullptr,
       [](const Cs& w, const Cs& c) { return w.dF_Hz != c.dF_Hz; },
       [](const Cs& w) { return FormatC("%.1fГц", double{w.dF_Hz}); },
       [](ModuleCommands& m, const Cs& w, int ch) { return m.SetFrequencyOffset(w.dF_Hz, ch); },
       false},
      {"Нелин. иск.", "Нелинейные искажения включены", "Нелинейные искажения изменены",
       "Нелинейные искажения выключены", "задания нелинейных искажений",
       [](const Cs& w) { return w.NonLin_percent != 0; }, nullptr, nullptr, nullptr, nullptr,
       [](const Cs& w, const Cs& c) { return w.NonLin_percent != c.NonLin_percent; },
       [](const Cs& w) { return FormatC("%.1f%%", double{w.NonLin_percent}); },
       [](ModuleCommands& m, const Cs& w, int ch) {
         return m.SetNonLinearity(w.NonLin_percent, ch);
       },
       false},
      {"Переприёмы", "Переприёмные участки включены", "Переприёмные участки изменены",
       "Переприёмные участки выключены", "задания переприёмных участков",
       [](const Cs& w) { return w.FormFiltr_N != 0; }, nullptr, nullptr, nullptr, nullptr,
       [](const Cs& w, const Cs& c) {
         return w.FormFiltr_N != c.FormFiltr_N ||
                FileNameText(w.FormFiltrAmp_Name) != FileNameText(c.FormFiltrAmp_Name) ||
                FileNameText(w.FormFiltrGrD_Name) != FileNameText(c.FormFiltrGrD_Name);
       },
       [](const Cs& w) {
         return w.FormFiltr_N > 0 ? FormatC("СИП-60, %.1f участков", double{w.FormFiltr_N})
                                  : FileNames(w);
       },
       [](ModuleCommands& m, const Cs& w, int ch) { return m.SetReReception(w.FormFiltr_N, ch); },
       true},
      {"Задержка", "Время чистой задержки включено", "Время чистой задержки изменено",
       "Время чистой задержки выключено", "задания времени чистой задержки",
       [](const Cs& w) { return w.SimDelay_s > kInherentDelay_s; }, nullptr, nullptr, nullptr,
       nullptr, [](const Cs& w, const Cs& c) { return w.SimDelay_s != c.SimDelay_s; },
       [](const Cs& w) { return FormatC("%.3fс", double{w.SimDelay_s}); },
       [](ModuleCommands& m, const Cs& w, int ch) { return m.SetDelay(w.SimDelay_s, ch); }, false},
  };
  return groups;
}

class GroupApply {
 public:
  GroupApply(SettingsContext& context, int channel)
      : context_(context),
        channel_(channel),
        prefix_(std::string("ТЧ-") + ChannelLetter(channel) + ": ") {}

  // False when a command failed: the apply ends.
  bool Run(const ImpairmentGroup& group, Label& label) {
    const bool stepDone =
        group.offFlag != nullptr ? FlagStep(group, label) : ValueStep(group, label);
    if (!stepDone) return false;
    if (group.characteristicFiles && Work().FormFiltr_N < 0) ReadCharacteristicFiles(label);
    if (group.send(context_.commands, Work(), channel_) == 0) {
      return Fail(std::string("АВАРИЯ! Неудачная попытка ") + group.failed);
    }
    return true;
  }

  // The first failure of the groups run so far.
  ApplyResult& Result() { return result_; }

 private:
  ChannelSettings& Work() { return context_.Work(); }
  ChannelSettings& Current() { return context_.Current(channel_); }
  void Write(const std::string& text) { context_.Write(prefix_ + text); }
  bool Fail(const std::string& text) {
    result_ += context_.Alarm(prefix_ + text);
    return false;
  }
  void WriteValues(const char* what, const ImpairmentGroup& group) {
    Write(std::string(what) + ": " + group.values(Work()));
  }

  bool ValueStep(const ImpairmentGroup& group, Label& label) {
    if (group.isOn(Work())) {
      if (label.Text().empty()) {
        WriteValues(group.switchedOn, group);
      } else if (group.differs(Work(), Current())) {
        WriteValues(group.changed, group);
      }
      label.SetText(group.shortName);
    } else {
      if (!label.Text().empty()) Write(group.switchedOff);
      label.SetText("");
    }
    return true;
  }

  bool FlagStep(const ImpairmentGroup& group, Label& label) {
    const bool switchOn = Work().*group.offFlag == 0;
    const bool currentlyOff = Current().*group.offFlag != 0;
    if (switchOn) {
      if (currentlyOff) {
        if ((context_.commands.*group.sendOffFlag)(0, channel_) == 0) {
          return Fail(std::string("АВАРИЯ! Неудачная попытка ") + group.switchOnFailed);
        }
        WriteValues(group.switchedOn, group);
      } else if (group.differs(Work(), Current())) {
        WriteValues(group.changed, group);
      }
      label.SetText(group.shortName);
    } else {
      if (!currentlyOff) {
        if ((context_.commands.*group.sendOffFlag)(1, channel_) == 0) {
          return Fail(std::string("АВАРИЯ! Неудачная попытка ") + group.switchOffFailed);
        }
        if (!label.Text().empty()) Write(group.switchedOff);
      }
      label.SetText("");
    }
    return true;
  }

  // Both files are read, also after the first failed; a failure switches the sections off.
  void ReadCharacteristicFiles(Label& label) {
    const int16_t amplitude =
        context_.commands.ReadAmplitudeFile(FileNameText(Work().FormFiltrAmp_Name), channel_);
    if (amplitude < 0) FileFailed(CharacteristicFileFailure(Characteristic::Amplitude, amplitude));
    const int16_t groupDelay =
        context_.commands.ReadGroupDelayFile(FileNameText(Work().FormFiltrGrD_Name), channel_);
    if (groupDelay < 0) {
      FileFailed(CharacteristicFileFailure(Characteristic::GroupDelay, groupDelay));
    }
    if (Work().FormFiltr_N == 0) {
      context_.operatorServices.Beep();
      label.SetText("");
      Write("Переприёмные участки выключены");
    }
  }

  void FileFailed(const std::string& text) {
    Write(text);
    result_ += ApplyResult::FileFailed(prefix_ + text);
    Work().FormFiltr_N = 0;
  }

  SettingsContext& context_;
  const int channel_;
  const std::string prefix_;
  ApplyResult result_ = ApplyResult::Done();
};

}  // namespace

bool LoadImpairmentSettings(SettingsContext& context, const std::string& section,
                            const IniFile& file) {
  const SectionReader values(file, section);
  ChannelSettings& work = context.Work();
  for (const SectionKey& key : SectionKeys()) {
    switch (key.kind) {
      case KeyKind::kDecimal: {
        const float value = values.Decimal(key.key, key.defaultText);
        work.*key.decimal->field = value;
        if (!key.decimal->file.Contains(value)) return context.Reject(key.message);
        break;
      }
      case KeyKind::kFlag:
        work.*key.offFlag = values.Integer(key.key, 0) == 0 ? 1 : 0;
        break;
      case KeyKind::kFileName:
        if (work.FormFiltr_N < 0 && !LoadFileName(values, key, work)) {
          return context.Reject(key.message);
        }
        break;
    }
  }
  return true;
}

ApplyResult ApplyImpairmentSettings(SettingsContext& context, Panel& panel, Label& firstLabel,
                                    int channel) {
  GroupApply apply(context, channel);
  Label* label = &firstLabel;
  for (const ImpairmentGroup& group : Groups()) {
    if (label == nullptr || !apply.Run(group, *label)) break;
    label = panel.NextLabel(*label);
  }
  return std::move(apply.Result());
}

bool StoreImpairmentSettings(SettingsContext& context, int channel, IniFileEdit& file) {
  const ChannelSettings current = context.records.Snapshot(channel);
  const std::string section = SectionName(kSectionPattern, channel);
  for (const SectionKey& key : SectionKeys()) {
    bool written = false;
    switch (key.kind) {
      case KeyKind::kDecimal:
        written = WriteDecimal(file, section, key.key, key.format, current.*key.decimal->field);
        break;
      case KeyKind::kFlag:
        written = WriteUnsigned(file, section, key.key, "%u", 1 - current.*key.offFlag);
        break;
      case KeyKind::kFileName:
        written = file.Set(section, key.key, FileNameText(current.*key.name));
        break;
    }
    if (!written) return false;
  }
  return true;
}

}  // namespace mirel
