#include "forms/menu_item.h"

namespace mirel {

MenuItem& MenuItem::Add(std::string name, std::string caption, int radioGroup) {
  auto item = std::make_unique<MenuItem>(std::move(name), std::move(caption), Notifier());
  item->radioGroup_ = radioGroup;
  item->parent_ = this;
  MenuItem& added = *item;
  items_.push_back(std::move(item));
  return added;
}

MenuItem& MenuItem::AddSeparator(std::string name) {
  MenuItem& separator = Add(std::move(name), "-");
  separator.separator_ = true;
  return separator;
}

void MenuItem::SetChecked(bool checked) {
  if (checked && IsRadio() && parent_ != nullptr) {
    for (const auto& sibling : parent_->items_) {
      if (sibling.get() != this && sibling->radioGroup_ == radioGroup_) sibling->SetChecked(false);
    }
  }
  if (checked == checked_) return;
  checked_ = checked;
  Changed();
}

void MenuItem::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed();
}

MenuItem* MenuItem::Find(std::string_view name) {
  if (Name() == name) return this;
  for (const auto& item : items_) {
    if (MenuItem* found = item->Find(name)) return found;
  }
  return nullptr;
}

void MenuItem::Click() const {
  if (auto handler = clickHandler_) handler();
}

}  // namespace mirel
