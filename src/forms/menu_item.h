// A menu of a form model: a tree of items with captions, separators and check marks. The root
// item stands for the main menu itself; its children are the menus of the menu bar.
//
// Radio items: checking an item of radio group g (g > 0) clears the mark of every sibling in the
// same group. A click never moves a mark by itself; the item's handler does.
//
// Thread safety: as every form element (form_element.h), user-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form_element.h"

namespace mirel {

class MenuItem final : public FormElement {
 public:
  // Radio group of a plain (check-box or plain) item.
  static constexpr int kNoRadioGroup = 0;

  MenuItem(std::string name, std::string caption, ChangeNotifier* notifier = nullptr)
      : FormElement(ElementKind::MenuItem, std::move(name), notifier),
        caption_(std::move(caption)) {}

  // Building.
  MenuItem& Add(std::string name, std::string caption, int radioGroup = kNoRadioGroup);
  MenuItem& AddSeparator(std::string name);

  // The caption; '&' marks the access key, as in "&Файл".
  const std::string& Caption() const { return caption_; }
  bool IsSeparator() const { return separator_; }
  int RadioGroup() const { return radioGroup_; }
  bool IsRadio() const { return radioGroup_ != kNoRadioGroup; }

  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  // A disabled item is shown greyed and cannot be chosen; items start enabled.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  MenuItem* Parent() const { return parent_; }
  int ItemCount() const { return static_cast<int>(items_.size()); }
  MenuItem& Item(int index) const { return *items_.at(static_cast<size_t>(index)); }
  // This item or the first item of its subtree with the name, or nullptr.
  MenuItem* Find(std::string_view name);

  void SetClickHandler(std::function<void()> handler) { clickHandler_ = std::move(handler); }
  bool HasClickHandler() const { return static_cast<bool>(clickHandler_); }
  // The operator chose the item: runs its handler, if any (also while disabled: the caller
  // decides).
  void Click() const;

 private:
  std::string caption_;
  bool separator_ = false;
  int radioGroup_ = kNoRadioGroup;
  bool checked_ = false;
  bool enabled_ = true;
  MenuItem* parent_ = nullptr;
  std::vector<std::unique_ptr<MenuItem>> items_;
  std::function<void()> clickHandler_;
};

}  // namespace mirel
