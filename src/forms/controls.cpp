#include "forms/controls.h"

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

}  // namespace mirel
