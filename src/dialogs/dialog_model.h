// The toolkit-free model of a modal dialog, built from one small set of element kinds that every
// dialog shares, and the one way a view learns what the model changed.
//
// A view builds the window from the model: the caption and client size; the columns of group
// boxes side by side, each column's groups from top to bottom, each group's children in order
// (fields, check boxes, radio groups, combo boxes, text labels, pictures, buttons, nested groups);
// then the dialog's own buttons in a row at the bottom. It forwards the operator's actions to the
// elements (Field::Edit, Leave, Up, Down, CaptionClicked; CheckBox::Click; RadioGroup::Click;
// ComboBox::Edit; PushButton::Click) and the close of the window by its title bar to
// DialogModel::Close. What the operator typed is not echoed back; every other change of what an
// element shows reaches the change listener with that element, and the close listener hears when
// the dialog closed itself.
//
// Thread safety: user-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form_element.h"
#include "platform/operator_services.h"

namespace mirel {

class DialogModel;

inline constexpr Rgb kGrey{128, 128, 128};
inline constexpr Rgb kDarkRed{128, 0, 0};
inline constexpr Rgb kYellow{255, 255, 0};

enum class DialogElementKind {
  Group,
  Field,
  CheckBox,
  RadioGroup,
  ComboBox,
  Text,
  Picture,
  Button
};

class DialogElement {
 public:
  virtual ~DialogElement() = default;
  DialogElement(const DialogElement&) = delete;
  DialogElement& operator=(const DialogElement&) = delete;

  DialogElementKind Kind() const { return kind_; }
  // Unique in its dialog: the component's name where the dialog has one ("Edit1", "Label21"),
  // else the record field's name for a field, else the caption or title.
  const std::string& Name() const { return name_; }

 protected:
  DialogElement(DialogModel& dialog, DialogElementKind kind, std::string name)
      : dialog_(dialog), kind_(kind), name_(std::move(name)) {}
  DialogModel& Dialog() const { return dialog_; }
  // Tells the view that what the element shows has changed.
  void Changed() const;

 private:
  DialogModel& dialog_;
  DialogElementKind kind_;
  std::string name_;
};

// A group of elements with an optional title. Its children flow into Columns() columns, row by
// row. A disabled group disables its children and shows its text grey.
class GroupBox final : public DialogElement {
 public:
  enum class Frame { None, Box, Bevel };

  GroupBox(DialogModel& dialog, std::string name, std::string title, Frame frame, int columns);

  const std::string& Title() const { return title_; }
  Frame Border() const { return frame_; }
  int Columns() const { return columns_; }
  bool Enabled() const { return enabled_; }
  Rgb TextColor() const { return enabled_ ? kBlack : kGrey; }
  void SetEnabled(bool enabled);

  const std::vector<DialogElement*>& Children() const { return children_; }
  // Creates an element of the dialog as the group's last child.
  template <typename Element, typename... Args>
  Element& Add(Args&&... args);

 private:
  std::string title_;
  Frame frame_;
  int columns_;
  bool enabled_ = true;
  std::vector<DialogElement*> children_;
};

// A caption, an edit box (or, when not editable, a value label), optionally a pair of arrows,
// and a unit label. The box stands beside its caption, or below it across the group where it is
// wide. The variants decide how a typed text, the arrows and the value's text work.
class Field : public DialogElement {
 public:
  const std::string& Caption() const { return caption_; }
  const std::string& Unit() const { return unit_; }
  const std::string& Text() const { return text_; }
  bool Editable() const { return editable_; }
  bool HasArrows() const { return arrows_; }
  bool BoxBelowCaption() const { return boxBelowCaption_; }

  // The operator changed the text (not a change the model made): the text stays as typed and the
  // value is taken from it.
  void Edit(std::string text);
  // The focus left the edit box: it shows the value again.
  void Leave() { Refresh(); }
  // The arrows: one step, then the box shows the value.
  void Up() {
    Step(+1);
    Refresh();
  }
  void Down() {
    Step(-1);
    Refresh();
  }
  // The caption was clicked: the field whose edit box gets the focus.
  Field& CaptionClicked() { return *focusTarget_; }

  // Texts at least as wide as any text the box shows, whatever the font: the view makes the box
  // as wide as the widest of them.
  virtual std::vector<std::string> WidestTexts() const = 0;

  // Fills the box from the value (the dialog's activation).
  void Load() { Refresh(); }
  // A text the dialog itself puts into the box.
  void SetText(std::string text);

 protected:
  struct Look {
    std::string caption{};
    std::string unit{};
    bool editable = true;
    bool arrows = true;
    bool boxBelowCaption = false;
  };
  Field(DialogModel& dialog, std::string name, Look look);

  void SetFocusTarget(Field& target) { focusTarget_ = &target; }
  void Beep() const;

  // The value's text.
  virtual std::string ValueText() const = 0;
  // Takes the value from the operator's text.
  virtual void Take(std::string_view text) = 0;
  // Moves the value one step up (+1) or down (-1).
  virtual void Step(int direction) = 0;
  // Shows the value.
  virtual void Refresh() { SetText(ValueText()); }

 private:
  std::string caption_;
  std::string unit_;
  bool editable_;
  bool arrows_;
  bool boxBelowCaption_;
  std::string text_;
  Field* focusTarget_ = this;
};

class CheckBox final : public DialogElement {
 public:
  CheckBox(DialogModel& dialog, std::string caption);

  const std::string& Caption() const { return caption_; }
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  // The operator's click: toggles the mark, then runs the handler.
  void Click();
  void SetClickHandler(std::function<void()> handler) { handler_ = std::move(handler); }

 private:
  std::string caption_;
  bool checked_ = false;
  std::function<void()> handler_;
};

// Radio items, of which at most one is selected; shown in Columns() columns within a box titled
// with the caption (no box for an empty caption).
class RadioGroup final : public DialogElement {
 public:
  RadioGroup(DialogModel& dialog, std::string name, std::string caption,
             std::vector<std::string> items, int columns);

  const std::string& Caption() const { return caption_; }
  const std::vector<std::string>& Items() const { return items_; }
  int Columns() const { return columns_; }
  // The selected item's index, or -1.
  int Selected() const { return selected_; }
  void Select(int index);
  // The operator's click on an item (or the dialog's own "perform the click"): selects it and
  // runs the handler with its index.
  void Click(int index);
  void SetClickHandler(std::function<void(int)> handler) { handler_ = std::move(handler); }

 private:
  std::string caption_;
  std::vector<std::string> items_;
  int columns_;
  int selected_ = -1;
  std::function<void(int)> handler_;
};

// An editable combo box with a caption label and a list in display order. A text that the model
// could not take is marked (TextColor red) until a text is taken again.
class ComboBox final : public DialogElement {
 public:
  ComboBox(DialogModel& dialog, std::string caption, std::vector<std::string> items);

  const std::string& Caption() const { return caption_; }
  const std::vector<std::string>& Items() const { return items_; }
  const std::string& Text() const { return text_; }
  Rgb TextColor() const { return refused_ ? kRed : kBlack; }
  void SetText(std::string text);
  void SetRefused(bool refused);
  // The operator typed or chose a text: it stays, and the handler takes it.
  void Edit(std::string text);
  void SetChangeHandler(std::function<void(const std::string&)> handler) {
    handler_ = std::move(handler);
  }

 private:
  std::string caption_;
  std::vector<std::string> items_;
  std::string text_;
  bool refused_ = false;
  std::function<void(const std::string&)> handler_;
};

// Text the operator cannot edit.
class TextLabel final : public DialogElement {
 public:
  struct Look {
    Rgb color = kBlack;
    bool bold = false;
    int fontPixelSize = 0;  // 0: the dialog's normal font
    bool serif = false;
    bool centred = false;
    bool wordWrap = false;
    int width = 0;  // a fixed width in pixels; 0: as wide as the text
  };

  TextLabel(DialogModel& dialog, std::string name, std::string text, Look look);

  const std::string& Text() const { return text_; }
  const Look& Appearance() const { return look_; }
  void SetText(std::string text);

 private:
  std::string text_;
  Look look_;
};

// A picture area that the view draws (the product picture of the about box).
class Picture final : public DialogElement {
 public:
  Picture(DialogModel& dialog, std::string name, int width, int height)
      : DialogElement(dialog, DialogElementKind::Picture, std::move(name)),
        width_(width),
        height_(height) {}

  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_;
  int height_;
};

class PushButton final : public DialogElement {
 public:
  // A default button is pressed by Enter.
  PushButton(DialogModel& dialog, std::string caption, bool isDefault);

  const std::string& Caption() const { return caption_; }
  bool IsDefault() const { return default_; }
  void Click() const;
  void SetClickHandler(std::function<void()> handler) { handler_ = std::move(handler); }

 private:
  std::string caption_;
  bool default_;
  std::function<void()> handler_;
};

class DialogModel {
 public:
  using ChangeListener = std::function<void(const DialogElement&)>;

  virtual ~DialogModel() = default;
  DialogModel(const DialogModel&) = delete;
  DialogModel& operator=(const DialogModel&) = delete;

  const std::string& Caption() const { return caption_; }
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  // The window is painted in the colour of the desktop instead of the dialog colour.
  bool DesktopBackground() const { return desktopBackground_; }

  const std::vector<std::vector<GroupBox*>>& Columns() const { return columns_; }
  const std::vector<PushButton*>& Buttons() const { return buttons_; }
  // An element by its name, or nullptr.
  DialogElement* Find(std::string_view name) const;
  template <typename Element>
  Element* Find(std::string_view name) const {
    return dynamic_cast<Element*>(Find(name));
  }

  // Where the window stands on the screen; unset coordinates are the view's choice. A caller
  // moves the window sideways before it shows it; the top stays.
  std::optional<int> Left() const { return left_; }
  std::optional<int> Top() const { return top_; }
  void MoveTo(int left) { left_ = left; }

  void SetChangeListener(ChangeListener listener) { changeListener_ = std::move(listener); }
  // Runs when the dialog closes, by itself or by Close.
  void SetCloseListener(std::function<void()> listener) { closeListener_ = std::move(listener); }

  // The modal show: Activate when the window appears, then the operator's actions until the
  // dialog closes. Close is also the window's close by its title bar.
  void Activate();
  void Close();
  bool Shown() const { return shown_; }

  // For the elements: a change of what one shows, the system beep, nested modal shows.
  void NotifyChanged(const DialogElement& element) const;
  OperatorServices& Operator() const { return operator_; }

 protected:
  struct Window {
    std::string caption;
    int clientWidth;
    int clientHeight;
    bool desktopBackground = false;
  };
  DialogModel(OperatorServices& operatorServices, Window window);

  // Each time the dialog is shown.
  virtual void FormActivate() {}
  // Each time the window closes, whoever closes it.
  virtual void FormClose() {}

  // A new group at the bottom of a column (0 is the leftmost): a titled box, named by its title,
  // or a group without a title.
  GroupBox& AddGroup(size_t column, const std::string& title);
  GroupBox& AddPanel(size_t column, std::string name, GroupBox::Frame frame = GroupBox::Frame::None,
                     int columns = 1);
  PushButton& AddButton(std::string caption, std::function<void()> handler, bool isDefault = false);
  void SetPosition(int left, int top) {
    left_ = left;
    top_ = top;
  }

 private:
  friend class GroupBox;
  template <typename Element>
  Element& Own(std::unique_ptr<Element> element) {
    Element& owned = *element;
    Register(std::move(element));
    return owned;
  }
  void Register(std::unique_ptr<DialogElement> element);
  GroupBox& AddToColumn(size_t column, std::unique_ptr<GroupBox> group);

  OperatorServices& operator_;
  std::string caption_;
  int clientWidth_;
  int clientHeight_;
  bool desktopBackground_;
  std::vector<std::unique_ptr<DialogElement>> elements_;
  std::vector<std::vector<GroupBox*>> columns_;
  std::vector<PushButton*> buttons_;
  std::optional<int> left_;
  std::optional<int> top_;
  bool shown_ = false;
  ChangeListener changeListener_;
  std::function<void()> closeListener_;
};

template <typename Element, typename... Args>
Element& GroupBox::Add(Args&&... args) {
  Element& element = Dialog().Own(std::make_unique<Element>(Dialog(), std::forward<Args>(args)...));
  children_.push_back(&element);
  return element;
}

}  // namespace mirel
