// Labels, buttons and progress bars of a form model.
//
// Thread safety: as every form element (form_element.h), user-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "forms/form_element.h"

namespace mirel {

class Label final : public Control {
 public:
  Label(std::string name, std::string text, Geometry bounds, ChangeNotifier* notifier = nullptr)
      : Control(ElementKind::Label, std::move(name), bounds, notifier), text_(std::move(text)) {}

  const std::string& Caption() const override { return text_; }
  const std::string& Text() const { return text_; }
  void SetText(std::string text);

  Rgb Color() const { return color_; }
  void SetColor(Rgb color);
  bool Bold() const { return bold_; }
  void SetBold(bool bold);

  // Fixed look, set while the form is built.
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap) { wordWrap_ = wordWrap; }
  // The text centred in the label's width, else from its left.
  bool Centered() const { return centered_; }
  void SetCentered(bool centered) { centered_ = centered; }
  // Character height in pixels; 0 means the form's normal font.
  int FontPixelSize() const { return fontPixelSize_; }
  void SetFontPixelSize(int pixels) { fontPixelSize_ = pixels; }

 private:
  std::string text_;
  Rgb color_ = kBlack;
  bool bold_ = false;
  bool wordWrap_ = false;
  bool centered_ = false;
  int fontPixelSize_ = 0;
};

class Button final : public Control {
 public:
  Button(std::string name, std::string caption, std::string hint, Geometry bounds, bool boldCaption,
         ChangeNotifier* notifier = nullptr)
      : Control(ElementKind::Button, std::move(name), bounds, notifier),
        caption_(std::move(caption)),
        hint_(std::move(hint)),
        boldCaption_(boldCaption) {}

  const std::string& Caption() const override { return caption_; }
  // The tooltip text.
  const std::string& Hint() const { return hint_; }
  bool BoldCaption() const { return boldCaption_; }
  // Whether the keyboard's Tab reaches the button (in the panel's child order); set while the
  // form is built.
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool tabStop) { tabStop_ = tabStop; }

  // The operator's click; a button without a handler does nothing.
  void SetClickHandler(std::function<void()> handler) { clickHandler_ = std::move(handler); }
  bool HasClickHandler() const { return static_cast<bool>(clickHandler_); }
  void Click() const;

 private:
  std::string caption_;
  std::string hint_;
  bool boldCaption_;
  bool tabStop_ = true;
  std::function<void()> clickHandler_;
};

// How far something has come, shown as a bar filled from the left; hidden while there is nothing
// to show.
class ProgressBar final : public Control {
 public:
  static constexpr int kMaximum = 1000;

  ProgressBar(std::string name, Geometry bounds, ChangeNotifier* notifier = nullptr)
      : Control(ElementKind::ProgressBar, std::move(name), bounds, notifier) {}

  const std::string& Caption() const override;
  // 0 to kMaximum; values outside are taken as the nearer end.
  int Value() const { return value_; }
  void SetValue(int value);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

 private:
  int value_ = 0;
  bool visible_ = false;
};

}  // namespace mirel
