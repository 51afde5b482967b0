#include "forms/panel.h"

namespace mirel {

void Panel::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed();
}

Label& Panel::AddLabel(std::string name, std::string text, Geometry bounds) {
  auto label = std::make_unique<Label>(std::move(name), std::move(text), bounds, Notifier());
  Label& added = *label;
  children_.push_back(std::move(label));
  return added;
}

Button& Panel::AddButton(std::string name, std::string caption, std::string hint, Geometry bounds,
                         bool boldCaption) {
  auto button = std::make_unique<Button>(std::move(name), std::move(caption), std::move(hint),
                                         bounds, boldCaption, Notifier());
  Button& added = *button;
  children_.push_back(std::move(button));
  return added;
}

ProgressBar& Panel::AddProgressBar(std::string name, Geometry bounds) {
  auto bar = std::make_unique<ProgressBar>(std::move(name), bounds, Notifier());
  ProgressBar& added = *bar;
  children_.push_back(std::move(bar));
  return added;
}

int Panel::IndexOf(const Control& child) const {
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].get() == &child) return static_cast<int>(i);
  }
  return -1;
}

Control* Panel::NextChild(const Control& child) const {
  const int index = IndexOf(child);
  if (index < 0 || index + 1 >= ChildCount()) return nullptr;
  return children_[static_cast<size_t>(index) + 1].get();
}

Label* Panel::NextLabel(const Control& child) const {
  Control* next = NextChild(child);
  if (next == nullptr || next->Kind() != ElementKind::Label) return nullptr;
  return static_cast<Label*>(next);
}

Control* Panel::Find(std::string_view name) const {
  for (const auto& child : children_) {
    if (child->Name() == name) return child.get();
  }
  return nullptr;
}

Label* Panel::FindLabel(std::string_view name) const {
  Control* found = Find(name);
  return found != nullptr && found->Kind() == ElementKind::Label ? static_cast<Label*>(found)
                                                                 : nullptr;
}

Button* Panel::FindButton(std::string_view name) const {
  Control* found = Find(name);
  return found != nullptr && found->Kind() == ElementKind::Button ? static_cast<Button*>(found)
                                                                  : nullptr;
}

}  // namespace mirel
