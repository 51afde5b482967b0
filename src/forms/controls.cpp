#include "forms/controls.h"

#include <algorithm>

namespace mirel {

void Label::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  Changed();
}

void Label::SetColor(Rgb color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void Label::SetBold(bool bold) {
  if (bold == bold_) return;
  bold_ = bold;
  Changed();
}

void Button::Click() const {
  // A copy, so that a handler may replace itself while it runs.
  if (auto handler = clickHandler_) handler();
}

const std::string& ProgressBar::Caption() const {
  static const std::string kNone;
  return kNone;
}

void ProgressBar::SetValue(int value) {
  value = std::clamp(value, 0, kMaximum);
  if (value == value_) return;
  value_ = value;
  Changed();
}

void ProgressBar::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed();
}

}  // namespace mirel
