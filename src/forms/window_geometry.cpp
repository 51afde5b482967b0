#include "forms/window_geometry.h"

#include <algorithm>
#include <cstdint>

namespace mirel {
namespace {

// One direction of a rectangle, in 64 bits: configured values may be anything an int holds, and
// their sums must not overflow.
struct Span {
  int64_t start;
  int64_t length;
  int64_t End() const { return start + length; }
};

Span Horizontal(const WindowBounds& bounds) { return {bounds.left, bounds.width}; }
Span Vertical(const WindowBounds& bounds) { return {bounds.top, bounds.height}; }

int64_t Overlap(Span a, Span b) {
  return std::max<int64_t>(0, std::min(a.End(), b.End()) - std::max(a.start, b.start));
}

int64_t OverlapArea(const WindowBounds& a, const WindowBounds& b) {
  return Overlap(Horizontal(a), Horizontal(b)) * Overlap(Vertical(a), Vertical(b));
}

// A window is at least one pixel in each direction and at most as large as the area; a reduced
// one starts where the area starts.
Span FitInto(Span window, Span area) {
  window.length = std::max<int64_t>(window.length, 1);
  if (window.length > area.length) return area;
  return window;
}

Span MoveInto(Span window, Span area) {
  return {std::clamp(window.start, area.start, area.End() - window.length), window.length};
}

}  // namespace

WindowBounds FitOntoScreens(const WindowBounds& bounds, const std::vector<WindowBounds>& screens) {
  if (screens.empty()) return bounds;
  const WindowBounds* target = &screens.front();
  int64_t largest = 0;
  for (const WindowBounds& screen : screens) {
    const int64_t area = OverlapArea(bounds, screen);
    if (area > largest) {
      largest = area;
      target = &screen;
    }
  }
  Span horizontal = FitInto(Horizontal(bounds), Horizontal(*target));
  Span vertical = FitInto(Vertical(bounds), Vertical(*target));
  const auto place = [&] {
    return WindowBounds{static_cast<int>(horizontal.start), static_cast<int>(vertical.start),
                        static_cast<int>(horizontal.length), static_cast<int>(vertical.length)};
  };
  const bool onAScreen = std::any_of(screens.begin(), screens.end(), [&](const WindowBounds& s) {
    return OverlapArea(place(), s) > 0;
  });
  if (!onAScreen) {
    horizontal = MoveInto(horizontal, Horizontal(*target));
    vertical = MoveInto(vertical, Vertical(*target));
  }
  return place();
}

}  // namespace mirel
