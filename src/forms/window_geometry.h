// The outer bounds of a window (frame included, as the configuration file stores them), shared
// between the core, which sets and reads them, and the window that shows them.
//
// Thread safety: user-interface thread only.
#pragma once

#include <functional>
#include <vector>

namespace mirel {

struct WindowBounds {
  int left = 0;  // may be negative: a window may stand partly off the screen
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowBounds&, const WindowBounds&) = default;
};

// The bounds a window takes on screens whose available areas (without panels and docks) are
// given, the primary screen first. The window is placed on the screen it overlaps most, or on the
// primary one when it overlaps none: in each direction in which it is larger than that screen's
// area it is reduced to the area and moved to its start, and a window that still lies off every
// screen is moved onto that screen, as close to where it was as fits. A window that is partly on
// a screen stays where it is. Without screens the bounds are returned as they are.
WindowBounds FitOntoScreens(const WindowBounds& bounds, const std::vector<WindowBounds>& screens);

class WindowGeometry {
 public:
  explicit WindowGeometry(WindowBounds initial = {}) : bounds_(initial) {}

  const WindowBounds& Bounds() const { return bounds_; }
  // True once the core has set bounds; until then the window keeps its own default size.
  bool IsSet() const { return set_; }

  // The core moves the window: the listener (the window) applies the bounds. It gets a copy,
  // since the window's own Track calls overwrite the stored bounds while it moves.
  void Set(const WindowBounds& bounds) {
    bounds_ = bounds;
    set_ = true;
    if (listener_) listener_(WindowBounds(bounds_));
  }
  // The window reports where the operator or the window system put it; nobody is notified.
  void Track(const WindowBounds& bounds) { bounds_ = bounds; }

  void SetListener(std::function<void(const WindowBounds&)> listener) {
    listener_ = std::move(listener);
  }

 private:
  WindowBounds bounds_;
  bool set_ = false;
  std::function<void(const WindowBounds&)> listener_;
};

}  // namespace mirel
