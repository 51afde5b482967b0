// The protocol window (`TProtForm`): a read-only, fixed-pitch view of every line of the protocol,
// the lines written before it opened and each new one. Closing it only hides it: the view and the
// protocol file keep receiving every line, and the main window's command shows it again.
//
// Thread safety: user-interface thread only.
#pragma once

#include <QWidget>

#include "forms/window_geometry.h"
#include "protocol/protocol_log.h"

namespace mirel {

class ProtocolView;

class ProtocolWindow final : public QWidget {
  Q_OBJECT

 public:
  // Takes the log's line listener. The window starts at placement's bounds and follows every
  // later Set of them; it reports its own moves back through Track.
  ProtocolWindow(ProtocolLog& log, WindowGeometry& placement, QWidget* parent = nullptr);
  ~ProtocolWindow() override;

  ProtocolView* View() const { return view_; }

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ProtocolLog& log_;
  WindowGeometry& placement_;
  ProtocolView* view_;
};

// Moves and sizes a top-level window to outer bounds (frame included), fitted onto the screens
// (FitOntoScreens), and reads them back.
void ApplyWindowBounds(QWidget& window, const WindowBounds& bounds);
WindowBounds OuterBounds(const QWidget& window);

}  // namespace mirel
