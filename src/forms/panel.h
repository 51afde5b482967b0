// A panel of a form model: a titled area holding labels, buttons and progress bars in a fixed
// child order.
// Code that writes a group of labels gets the group's first label and takes the following
// children in this order.
//
// Thread safety: as every form element (form_element.h), user-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/controls.h"
#include "forms/form_element.h"

namespace mirel {

// A drawn line of the panel's picture (signal paths, dividers); not a child control. Lines run
// across or down; both ends are pixels the line covers, and a line of width w covers w pixels
// across it, from w / 2 before it on.
struct PathLine {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  bool dotted = false;
  Rgb color = kBlack;
  int width = 1;
  // A filled arrowhead ends the line at (x2, y2) and points away from (x1, y1); 0 for none. It
  // reaches this many pixels back along the line and kArrowheadHalfWidth to either side.
  int arrowheadLength = 0;
};

inline constexpr int kArrowheadLength = 6;
inline constexpr int kArrowheadHalfWidth = 3;

class Panel final : public FormElement {
 public:
  Panel(std::string name, std::string title, Geometry bounds, ChangeNotifier* notifier = nullptr)
      : FormElement(ElementKind::Panel, std::move(name), notifier),
        title_(std::move(title)),
        bounds_(bounds) {}

  // Shown in bold at the top; empty for a panel without a title.
  const std::string& Title() const { return title_; }
  const Geometry& Bounds() const { return bounds_; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  // Building: children are kept in the order they are added.
  Label& AddLabel(std::string name, std::string text, Geometry bounds);
  Button& AddButton(std::string name, std::string caption, std::string hint, Geometry bounds,
                    bool boldCaption);
  ProgressBar& AddProgressBar(std::string name, Geometry bounds);
  void AddLine(const PathLine& line) { lines_.push_back(line); }

  int ChildCount() const { return static_cast<int>(children_.size()); }
  Control& Child(int index) const { return *children_.at(static_cast<size_t>(index)); }
  // The child's place in the child order, or -1 when it is not a child of this panel.
  int IndexOf(const Control& child) const;
  // The child that follows, or nullptr after the last child or for a stranger.
  Control* NextChild(const Control& child) const;
  // The child that follows as a label, or nullptr when there is none or it is a button.
  Label* NextLabel(const Control& child) const;

  Control* Find(std::string_view name) const;
  Label* FindLabel(std::string_view name) const;
  Button* FindButton(std::string_view name) const;

  const std::vector<PathLine>& Lines() const { return lines_; }

 private:
  std::string title_;
  Geometry bounds_;
  bool visible_ = false;
  std::vector<std::unique_ptr<Control>> children_;
  std::vector<PathLine> lines_;
};

}  // namespace mirel
