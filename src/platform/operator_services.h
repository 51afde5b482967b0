// What the core asks of the operator's desktop: the system beep, modal message boxes and
// questions, the standard file dialogs, the modal show of the program's own dialogs and of the
// plot of the re-reception sections.
//
// Thread safety: Beep and MessageBox may be called from any thread. From a thread other than the
// user-interface thread they only queue the beep or box and return at once: a watcher may hold
// the station or command lock that the user-interface thread is waiting for. The question, the
// file dialogs, ShowModal and ShowReReceptionPlot are for the user-interface thread.
#pragma once

#include <optional>
#include <string>

namespace mirel {

class DialogModel;

struct FileDialogOptions {
  // Pairs of description and pattern, each part ended by '|' but the last:
  // "Файлы конфигурации (*.ini)|*.ini|Все файлы (*.*)|*.*". "*.*" stands for every file.
  std::string filter;
  // Added, without its dot, to a name the operator typed without one; empty for none.
  std::string defaultExtension;
  bool promptOverwrite = false;  // ask before an existing file is chosen for saving
  bool promptCreate = false;     // ask before a file that does not exist is chosen
  bool hideReadOnly = false;     // no "open read-only" choice
};

// The operator's answer to a question box.
enum class Answer { kYes, kNo, kCancel };

class OperatorServices {
 public:
  virtual ~OperatorServices() = default;
  virtual void Beep() = 0;
  // A modal warning box with an OK button and no owner window.
  virtual void MessageBox(const std::string& caption, const std::string& text) = 0;
  // A modal question box with the buttons "Да", "Нет" and "Отмена"; closed otherwise (Escape, the
  // title bar, a close request of the program) it answers kCancel.
  virtual Answer Question(const std::string& caption, const std::string& text) = 0;
  // The modal file dialogs: the chosen file's full name, or nothing when the operator cancelled.
  virtual std::optional<std::string> OpenFileDialog(const FileDialogOptions& options) = 0;
  virtual std::optional<std::string> SaveFileDialog(const FileDialogOptions& options) = 0;
  // Shows the dialog modally: its activation runs as it appears, then the operator acts in it,
  // and the call returns when it has closed. A dialog may show another one from its handlers.
  virtual void ShowModal(DialogModel& dialog) = 0;
  // Shows the plot of the re-reception sections for these settings (FormFiltr_N and the two file
  // names as the settings record holds them, in UTF-8) modally over the dialog that asked for it,
  // and returns when it has closed. Nothing is sent to a module.
  virtual void ShowReReceptionPlot(float FormFiltr_N, const std::string& amplitudeFile,
                                   const std::string& groupDelayFile) = 0;
};

}  // namespace mirel
