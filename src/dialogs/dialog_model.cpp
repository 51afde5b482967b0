#include "dialogs/dialog_model.h"

#include <cassert>

namespace mirel {

void DialogElement::Changed() const { dialog_.NotifyChanged(*this); }

GroupBox::GroupBox(DialogModel& dialog, std::string name, std::string title, Frame frame,
                   int columns)
    : DialogElement(dialog, DialogElementKind::Group, std::move(name)),
      title_(std::move(title)),
      frame_(frame),
      columns_(columns) {}

void GroupBox::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed();
}

Field::Field(DialogModel& dialog, std::string name, Look look)
    : DialogElement(dialog, DialogElementKind::Field, std::move(name)),
      caption_(std::move(look.caption)),
      unit_(std::move(look.unit)),
      editable_(look.editable),
      arrows_(look.arrows),
      boxBelowCaption_(look.boxBelowCaption) {}

void Field::Edit(std::string text) {
  text_ = std::move(text);
  Take(text_);
}

void Field::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  Changed();
}

void Field::Beep() const { Dialog().Operator().Beep(); }

CheckBox::CheckBox(DialogModel& dialog, std::string caption)
    : DialogElement(dialog, DialogElementKind::CheckBox, caption), caption_(std::move(caption)) {}

void CheckBox::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  Changed();
}

void CheckBox::Click() {
  SetChecked(!checked_);
  if (auto handler = handler_) handler();
}

RadioGroup::RadioGroup(DialogModel& dialog, std::string name, std::string caption,
                       std::vector<std::string> items, int columns)
    : DialogElement(dialog, DialogElementKind::RadioGroup, std::move(name)),
      caption_(std::move(caption)),
      items_(std::move(items)),
      columns_(columns) {}

void RadioGroup::Select(int index) {
  if (index == selected_) return;
  selected_ = index;
  Changed();
}

void RadioGroup::Click(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  Select(index);
  if (auto handler = handler_) handler(index);
}

ComboBox::ComboBox(DialogModel& dialog, std::string caption, std::vector<std::string> items)
    : DialogElement(dialog, DialogElementKind::ComboBox, caption),
      caption_(std::move(caption)),
      items_(std::move(items)) {}

void ComboBox::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  Changed();
}

void ComboBox::SetRefused(bool refused) {
  if (refused == refused_) return;
  refused_ = refused;
  Changed();
}

void ComboBox::Edit(std::string text) {
  text_ = std::move(text);
  if (auto handler = handler_) handler(text_);
}

TextLabel::TextLabel(DialogModel& dialog, std::string name, std::string text, Look look)
    : DialogElement(dialog, DialogElementKind::Text, std::move(name)),
      text_(std::move(text)),
      look_(look) {}

void TextLabel::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  Changed();
}

PushButton::PushButton(DialogModel& dialog, std::string caption, bool isDefault)
    : DialogElement(dialog, DialogElementKind::Button, caption),
      caption_(std::move(caption)),
      default_(isDefault) {}

void PushButton::Click() const {
  // A copy: the handler may close the dialog, whose listener may replace handlers.
  if (auto handler = handler_) handler();
}

DialogModel::DialogModel(OperatorServices& operatorServices, Window window)
    : operator_(operatorServices),
      caption_(std::move(window.caption)),
      clientWidth_(window.clientWidth),
      clientHeight_(window.clientHeight),
      desktopBackground_(window.desktopBackground) {}

DialogElement* DialogModel::Find(std::string_view name) const {
  for (const auto& element : elements_) {
    if (element->Name() == name) return element.get();
  }
  return nullptr;
}

void DialogModel::Activate() {
  shown_ = true;
  FormActivate();
}

void DialogModel::Close() {
  if (!shown_) return;
  FormClose();
  shown_ = false;
  if (auto listener = closeListener_) listener();
}

void DialogModel::NotifyChanged(const DialogElement& element) const {
  if (changeListener_) changeListener_(element);
}

GroupBox& DialogModel::AddGroup(size_t column, const std::string& title) {
  return AddToColumn(column,
                     std::make_unique<GroupBox>(*this, title, title, GroupBox::Frame::Box, 1));
}

GroupBox& DialogModel::AddPanel(size_t column, std::string name, GroupBox::Frame frame,
                                int columns) {
  return AddToColumn(column,
                     std::make_unique<GroupBox>(*this, std::move(name), "", frame, columns));
}

GroupBox& DialogModel::AddToColumn(size_t column, std::unique_ptr<GroupBox> group) {
  GroupBox& added = Own(std::move(group));
  if (columns_.size() <= column) columns_.resize(column + 1);
  columns_[column].push_back(&added);
  return added;
}

PushButton& DialogModel::AddButton(std::string caption, std::function<void()> handler,
                                   bool isDefault) {
  PushButton& button = Own(std::make_unique<PushButton>(*this, std::move(caption), isDefault));
  button.SetClickHandler(std::move(handler));
  buttons_.push_back(&button);
  return button;
}

void DialogModel::Register(std::unique_ptr<DialogElement> element) {
  assert(Find(element->Name()) == nullptr && "element names are unique in a dialog");
  elements_.push_back(std::move(element));
}

}  // namespace mirel
