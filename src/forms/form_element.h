// The elements every form model is made of, and the one way a renderer learns of their changes.
//
// Thread safety: form models belong to the user-interface thread. Other threads change them only
// through UiDispatcher::Send; listeners therefore run on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mirel {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kBlue{0, 0, 255};

// Position and size in pixels, relative to the element's parent.
struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

class FormElement;

// Calls one listener after each change of an element of a form (the renderer refreshes that
// element) and counts the changes.
class ChangeNotifier {
 public:
  using Listener = std::function<void(const FormElement&)>;
  void SetListener(Listener listener) { listener_ = std::move(listener); }
  void Notify(const FormElement& element);
  uint64_t Revision() const { return revision_; }

 private:
  Listener listener_;
  uint64_t revision_ = 0;
};

enum class ElementKind { Label, Button, ProgressBar, Panel, MenuItem };

class FormElement {
 public:
  virtual ~FormElement() = default;
  FormElement(const FormElement&) = delete;
  FormElement& operator=(const FormElement&) = delete;

  ElementKind Kind() const { return kind_; }
  // The component name ("Label15", "nPSTN").
  const std::string& Name() const { return name_; }

 protected:
  FormElement(ElementKind kind, std::string name, ChangeNotifier* notifier)
      : kind_(kind), name_(std::move(name)), notifier_(notifier) {}
  ChangeNotifier* Notifier() const { return notifier_; }
  void Changed() const {
    if (notifier_ != nullptr) notifier_->Notify(*this);
  }

 private:
  ElementKind kind_;
  std::string name_;
  ChangeNotifier* notifier_;
};

// A child of a panel: a label, a button or a progress bar at a fixed place.
class Control : public FormElement {
 public:
  const Geometry& Bounds() const { return bounds_; }
  // What the control shows: a label's text, a button's caption; empty for a progress bar.
  virtual const std::string& Caption() const = 0;

 protected:
  Control(ElementKind kind, std::string name, Geometry bounds, ChangeNotifier* notifier)
      : FormElement(kind, std::move(name), notifier), bounds_(bounds) {}

 private:
  Geometry bounds_;
};

}  // namespace mirel
