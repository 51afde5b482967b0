// `TCSetSimParm`: the impairments of one voice-frequency channel in WorkSettings — 29 numeric
// fields in three columns of group boxes, the three switch-on check boxes, and the re-reception
// sections given by characteristic files ("Файл") or by a number of built-in sections ("СИП-60"),
// whose button "График…" shows the plot of the chosen sections before anything is sent.
//
// Thread safety: user-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "commands/file_names.h"
#include "dialogs/parameter_dialog.h"

namespace mirel {

class TCSetSimParm final : public ParameterDialog {
 public:
  // Lists the characteristic files of the working folder, once: the "АЧХ" box the "*.cma" files,
  // the "ГВП" box the "*.cmd" files whose names the record can hold, each shown with its first
  // letter in upper case and every later Latin letter in lower case.
  TCSetSimParm(OperatorServices& operatorServices, DialogFlags& flags, ChannelSettings& work);

 private:
  using NameField = FileNameField ChannelSettings::*;
  // A combo box of characteristic files and the record field it names.
  struct FileChoice {
    ComboBox* box = nullptr;
    std::vector<std::string> fileNames;  // of the listed items, in the same order
    NameField field = nullptr;
  };
  struct SwitchBox {
    CheckBox* box;
    int16_t ChannelSettings::*offFlag;
  };

  void FillOthers() override;
  void AddFileChoice(FileChoice& choice, GroupBox& group, const char* caption, const char* pattern,
                     NameField field);
  void AddSwitch(GroupBox& group, const char* caption, int16_t ChannelSettings::*offFlag);
  void ChooseFiles();
  void ChooseSections();
  void ShowPlot();
  void TakeFileName(FileChoice& choice, const std::string& text);

  std::vector<SwitchBox> switches_;
  RadioGroup* source_ = nullptr;
  GroupBox* fileBox_ = nullptr;
  GroupBox* sectionsBox_ = nullptr;
  DecimalField* sections_ = nullptr;
  FileChoice amplitude_;
  FileChoice groupDelay_;
};

// How a file of the working folder is listed: its first character in upper case, every later
// Latin letter in lower case ("SECT2.CMA" is listed as "Sect2.cma").
std::string ListedFileName(const std::string& fileName);

}  // namespace mirel
