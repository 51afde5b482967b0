#include "remote/operator_actions.h"

#include <utility>

namespace mirel::remote {
namespace {

constexpr const char* kAlarmMark = "АВАРИЯ!";
// "dd.mm.yyyy hh:nn:ss  " before each protocol line's text.
constexpr size_t kStampLength = 21;

// The first text a dialog shows, or its caption when it shows none.
const std::string* FirstText(const std::vector<DialogElement*>& elements) {
  for (const DialogElement* element : elements) {
    if (const auto* label = dynamic_cast<const TextLabel*>(element)) return &label->Text();
    if (const auto* group = dynamic_cast<const GroupBox*>(element)) {
      if (const std::string* text = FirstText(group->Children())) return text;
    }
  }
  return nullptr;
}

std::string ShownText(const DialogModel& dialog) {
  for (const std::vector<GroupBox*>& column : dialog.Columns()) {
    const std::vector<DialogElement*> groups(column.begin(), column.end());
    if (const std::string* text = FirstText(groups)) return *text;
  }
  return dialog.Caption();
}

}  // namespace

void RunAsOperator(const RemoteDesk& desk, RemoteCall& call, const std::function<void()>& click,
                   std::vector<DialogAnswer> answers, std::optional<std::string> file) {
  const ProtocolLines& lines = desk.window.Protocol().Lines();
  const size_t before = lines.size();
  RemoteOperator::Command command(desk.remoteOperator, std::move(answers), std::move(file));
  click();
  if (!command.Unanswered().empty()) {
    call.Fail(ScpiError::kSettingsConflict, ShownText(*command.Unanswered().front()));
    return;
  }
  for (size_t i = before; i < lines.size(); ++i) {
    if (lines[i].find(kAlarmMark) != std::string::npos) {
      call.Fail(ScpiError::kExecutionError,
                std::string(lines[i].substr(std::min(kStampLength, lines[i].size()))));
      return;
    }
  }
}

DialogStep TypeInto(std::string field, std::string text) {
  return [field = std::move(field), text = std::move(text)](DialogModel& dialog) {
    ElementOf<Field>(dialog, field).Edit(text);
  };
}

DialogStep TypeIntoBox(std::string comboBox, std::string text) {
  return [comboBox = std::move(comboBox), text = std::move(text)](DialogModel& dialog) {
    ElementOf<ComboBox>(dialog, comboBox).Edit(text);
  };
}

DialogStep MarkCheckBox(std::string caption, bool checked) {
  return [caption = std::move(caption), checked](DialogModel& dialog) {
    CheckBox& box = ElementOf<CheckBox>(dialog, caption);
    if (box.Checked() != checked) box.Click();
  };
}

DialogStep ChooseItem(std::string radioGroup, int item) {
  return [radioGroup = std::move(radioGroup), item](DialogModel& dialog) {
    ElementOf<RadioGroup>(dialog, radioGroup).Click(item);
  };
}

DialogStep PressButton(std::string caption) {
  return [caption = std::move(caption)](DialogModel& dialog) {
    ElementOf<PushButton>(dialog, caption).Click();
  };
}

DialogAnswer AnswerWith(const DialogModel& dialog, std::vector<DialogStep> steps) {
  return {&dialog, [steps = std::move(steps)](DialogModel& shown) {
            for (const DialogStep& step : steps) step(shown);
          }};
}

}  // namespace mirel::remote
