// Renders one panel of a form model: background, title, signal-path lines, and one widget per
// child at the child's place. Button clicks go to the model's buttons.
//
// Thread safety: user-interface thread only.
#pragma once

#include <QWidget>
#include <unordered_map>

#include "forms/panel.h"

namespace mirel {

class PanelView final : public QWidget {
  Q_OBJECT

 public:
  // The panel's text font is fontPixels high; labels may ask for another size.
  PanelView(const Panel& panel, int fontPixels, QWidget* parent = nullptr);

  const Panel& Model() const { return panel_; }
  // Shows the model's current state of a child of this panel.
  void Refresh(const Control& child);
  // Shows or hides the view as the model says.
  void RefreshVisibility() { setVisible(panel_.Visible()); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void AddChild(const Control& child);

  const Panel& panel_;
  int fontPixels_;
  std::unordered_map<const Control*, QWidget*> widgets_;
};

}  // namespace mirel
