#include "dialogs/impairment_dialog.h"

#include <algorithm>

#include "commands/file_names.h"
#include "dialogs/field_text.h"

namespace mirel {
namespace {

using namespace parameters;
using Frame = GroupBox::Frame;

constexpr int kFilesItem = 0;
constexpr int kSectionsItem = 1;

bool IsLatinUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLatinLower(char c) { return c >= 'a' && c <= 'z'; }

// The upper case of a first character that is a Latin or Cyrillic letter, in UTF-8.
void CapitaliseFirst(std::string& name) {
  if (name.empty()) return;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(name[i]); };
  if (IsLatinLower(name[0])) {
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
  } else if (name.size() >= 2 && byte(0) == 0xD0 && byte(1) >= 0xB0 && byte(1) <= 0xBF) {
    name[1] = static_cast<char>(byte(1) - 0x20);  // а ... п
  } else if (name.size() >= 2 && byte(0) == 0xD1 && byte(1) >= 0x80 && byte(1) <= 0x8F) {
    name[0] = static_cast<char>(0xD0);  // р ... я
    name[1] = static_cast<char>(byte(1) + 0x20);
  } else if (name.size() >= 2 && byte(0) == 0xD1 && byte(1) == 0x91) {
    name[0] = static_cast<char>(0xD0);  // ё
    name[1] = static_cast<char>(0x81);
  }
}

}  // namespace

std::string ListedFileName(const std::string& fileName) {
  std::string listed = fileName;
  CapitaliseFirst(listed);
  // The bytes of a first character beyond ASCII are no Latin letters either.
  for (size_t i = 1; i < listed.size(); ++i) {
    if (IsLatinUpper(listed[i])) listed[i] = static_cast<char>(listed[i] - 'A' + 'a');
  }
  return listed;
}

TCSetSimParm::TCSetSimParm(OperatorServices& operatorServices, DialogFlags& flags,
                           ChannelSettings& work)
    : ParameterDialog(
          operatorServices, flags, work,
          {.caption = "Установка параметров канала ТЧ", .clientWidth = 753, .clientHeight = 424}) {
  GroupBox& attenuation = AddGroup(0, "Затухание");
  AddDecimals(attenuation, {&kAttValue_dB, &kAttHit_dB, &kAttHit_1_s, &kAttHit_2_s, &kAttLinLim_dB,
                            &kAttLinPlus_dB_s, &kAttLinMinus_dB_s});
  GroupBox& noise = AddGroup(0, "Шум");
  AddSwitch(noise, "Включить шум", &ChannelSettings::Noise_Flag);
  AddDecimals(noise, {&kNoise_2_dBm, &kNoise_1_dBm, &kNoise_1_s, &kNoise_2_s});
  AddDecimals(AddGroup(0, "Изменение частоты"), {&kdF_Hz});

  GroupBox& harmonic = AddGroup(1, "Гармоническая помеха");
  AddSwitch(harmonic, "Включить гармоническую помеху", &ChannelSettings::Harm_Flag);
  AddDecimals(harmonic, {&kHarm_2_dBm, &kHarm_Hz, &kHarm_1_dBm, &kHarm_1_s, &kHarm_2_s});
  AddDecimals(AddGroup(1, "Дрожание фазы"), {&kJitter_degree, &kJitter_Hz});
  GroupBox& reReception = AddGroup(1, "Переприёмные участки");
  // The two sources and, beside them, the plot of the chosen one.
  GroupBox& sourceRow = reReception.Add<GroupBox>("FormFiltrSourceRow", "", Frame::None, 2);
  source_ = &sourceRow.Add<RadioGroup>("FormFiltrSource", "",
                                       std::vector<std::string>{"Файл", "СИП-60"}, 2);
  sourceRow.Add<PushButton>("График…", false).SetClickHandler([this] { ShowPlot(); });
  source_->SetClickHandler([this](int item) {
    if (item == kFilesItem) ChooseFiles();
    if (item == kSectionsItem) ChooseSections();
  });
  fileBox_ = &reReception.Add<GroupBox>("FileBox", "", Frame::Box, 1);
  AddFileChoice(amplitude_, *fileBox_, "АЧХ", "*.cma", &ChannelSettings::FormFiltrAmp_Name);
  AddFileChoice(groupDelay_, *fileBox_, "ГВП", "*.cmd", &ChannelSettings::FormFiltrGrD_Name);
  sectionsBox_ = &reReception.Add<GroupBox>("SectionsBox", "", Frame::Box, 1);
  sections_ = &AddDecimal(*sectionsBox_, kFormFiltr_N);

  GroupBox& pulse = AddGroup(2, "Импульсная помеха");
  AddSwitch(pulse, "Включить импульсную помеху", &ChannelSettings::Pulse_Flag);
  AddDecimals(pulse, {&kPulse_2_dBm, &kPulse_Hz, &kPulse_1_dBm, &kPulse_1_s, &kPulse_2_s});
  AddDecimals(AddGroup(2, "Скачки фазы"), {&kPhHit_degree, &kPhHit_s});
  AddDecimals(AddGroup(2, "Коэффициент нелинейных искажений"), {&kNonLin_percent});
  AddDecimals(AddGroup(2, "Время чистой задержки в канале"), {&kSimDelay_s});
}

void TCSetSimParm::AddFileChoice(FileChoice& choice, GroupBox& group, const char* caption,
                                 const char* pattern, NameField field) {
  choice.fileNames = ListCharacteristicFiles(pattern);
  choice.field = field;
  std::vector<std::string> listed;
  for (const std::string& name : choice.fileNames) listed.push_back(ListedFileName(name));
  choice.box = &group.Add<ComboBox>(caption, std::move(listed));
  choice.box->SetChangeHandler(
      [this, &choice](const std::string& text) { TakeFileName(choice, text); });
}

void TCSetSimParm::AddSwitch(GroupBox& group, const char* caption,
                             int16_t ChannelSettings::*offFlag) {
  CheckBox& box = group.Add<CheckBox>(caption);
  box.SetClickHandler([this, &box, offFlag] { Work().*offFlag = box.Checked() ? 0 : 1; });
  switches_.push_back({&box, offFlag});
}

void TCSetSimParm::FillOthers() {
  for (const SwitchBox& s : switches_) s.box->SetChecked(Work().*s.offFlag == 0);
  for (FileChoice* choice : {&amplitude_, &groupDelay_}) {
    choice->box->SetText(FileNameText(Work().*choice->field));
    choice->box->SetRefused(false);
  }
  if (Work().FormFiltr_N >= 0) {
    source_->Click(kSectionsItem);
  } else {
    sections_->SetText(FormatDecimal(0, kFormFiltr_N.decimals));
    source_->Click(kFilesItem);
  }
}

void TCSetSimParm::ChooseFiles() {
  fileBox_->SetEnabled(true);
  sectionsBox_->SetEnabled(false);
  TakeFileName(amplitude_, amplitude_.box->Text());
  TakeFileName(groupDelay_, groupDelay_.box->Text());
  Work().FormFiltr_N = kSectionFilesInUse;
}

void TCSetSimParm::ChooseSections() {
  sectionsBox_->SetEnabled(true);
  fileBox_->SetEnabled(false);
  Work().FormFiltr_N = ParseTypedDecimal(sections_->Text());
}

// The plot of the sections as they are chosen now; nothing is sent and the dialog stays open.
void TCSetSimParm::ShowPlot() {
  Operator().ShowReReceptionPlot(Work().FormFiltr_N, FileNameText(Work().FormFiltrAmp_Name),
                                 FileNameText(Work().FormFiltrGrD_Name));
}

// A listed item stands for its file, whose name may differ in case; a name the record's field
// cannot hold (too long, or with characters code page 1251 lacks) is not taken: a beep, the field
// keeps its name and the box marks the text.
void TCSetSimParm::TakeFileName(FileChoice& choice, const std::string& text) {
  const std::vector<std::string>& listed = choice.box->Items();
  const auto item = std::find(listed.begin(), listed.end(), text);
  const std::string& name =
      item != listed.end() ? choice.fileNames[static_cast<size_t>(item - listed.begin())] : text;
  const bool taken = SetFileName(Work().*choice.field, name);
  if (!taken) Operator().Beep();
  choice.box->SetRefused(!taken);
}

}  // namespace mirel
