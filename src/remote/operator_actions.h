// How a remote command acts as the operator: it clicks what the operator would click (a menu
// item, a block button), and its answers act in the dialogs that the click's handler shows
// through the dialogs' own entry points, as the operator's typing and clicks would.
//
// Thread safety: user-interface thread only, like the handlers.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/dialog_model.h"
#include "mainwindow/tform1.h"
#include "remote/command_table.h"
#include "remote/remote_operator.h"

namespace mirel::remote {

// What the remote rows act on: the main window's core, and the operator in front of its desk
// (the operator its handlers ask).
struct RemoteDesk {
  TForm1& window;
  RemoteOperator& remoteOperator;
};

// Runs click for the call with the answers for the dialogs and the file dialogs its handler
// shows, then tells the call how it went:
// - a dialog shown without an answer (the program's warning that the action is not possible now)
//   fails it with -221 "Settings conflict" and the dialog's text;
// - a protocol line with "АВАРИЯ!" written meanwhile (a module command or a file that failed)
//   fails it with -200 "Execution error" and the line's text.
void RunAsOperator(const RemoteDesk& desk, RemoteCall& call, const std::function<void()>& click,
                   std::vector<DialogAnswer> answers = {}, std::optional<std::string> file = {});

// The dialog's element of that name; a name the dialog lacks is a programming error
// (std::logic_error).
template <typename Element>
Element& ElementOf(DialogModel& dialog, std::string_view name) {
  auto* element = dialog.Find<Element>(name);
  if (element == nullptr) {
    throw std::logic_error("\"" + dialog.Caption() + "\" has no element " + std::string(name));
  }
  return *element;
}

// One action of the operator in a dialog.
using DialogStep = std::function<void(DialogModel&)>;

DialogStep TypeInto(std::string field, std::string text);
DialogStep TypeIntoBox(std::string comboBox, std::string text);
// Clicks the check box when its mark is not as wanted.
DialogStep MarkCheckBox(std::string caption, bool checked);
DialogStep ChooseItem(std::string radioGroup, int item);
DialogStep PressButton(std::string caption);

// The answer for dialog: the steps, in order.
DialogAnswer AnswerWith(const DialogModel& dialog, std::vector<DialogStep> steps);

}  // namespace mirel::remote
