#include "headless/headless_operator.h"

#include <algorithm>

#include "dialogs/dialog_model.h"

namespace mirel {

void HeadlessOperatorServices::MessageBox(const std::string& caption, const std::string& text) {
  std::string line = "mirel: " + caption + ": " + text;
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  line += '\n';
  std::fputs(line.c_str(), errors_);
  std::fflush(errors_);
}

// As the desk does with a dialog that a close request keeps from showing: activated, then closed
// as by its title bar.
void HeadlessOperatorServices::ShowModal(DialogModel& dialog) {
  dialog.Activate();
  if (dialog.Shown()) dialog.Close();
}

}  // namespace mirel
