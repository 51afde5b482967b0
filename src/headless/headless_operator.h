// The operator services of a program without a desk (mirel --headless): nobody to ask and nothing
// to show, so nothing ever waits for an operator. A beep is silent; a message box (a port call
// that failed) becomes one line on the error stream; a question is answered as a closed box
// ("Отмена"); a file dialog is cancelled; a dialog or the plot is closed as by its title bar
// without being shown, so that nothing is applied. The operator actions never show a window; a
// remote command that calls one answers the action's result.
//
// Thread safety: Beep and MessageBox may be called from any thread (one write of a whole line);
// the rest on the user-interface thread, as the interface says.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/operator_services.h"

namespace mirel {

class HeadlessOperatorServices final : public OperatorServices {
 public:
  explicit HeadlessOperatorServices(std::FILE* errors = stderr) : errors_(errors) {}

  void Beep() override {}
  // "mirel: <caption>: <text>", a line end in the text as a blank.
  void MessageBox(const std::string& caption, const std::string& text) override;
  Answer Question(const std::string&, const std::string&) override { return Answer::kCancel; }
  std::optional<std::string> OpenFileDialog(const FileDialogOptions&) override { return {}; }
  std::optional<std::string> SaveFileDialog(const FileDialogOptions&) override { return {}; }
  void ShowModal(DialogModel& dialog) override;
  void ShowReReceptionPlot(float, const std::string&, const std::string&) override {}

 private:
  std::FILE* errors_;
};

}  // namespace mirel
