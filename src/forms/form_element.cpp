#include "forms/form_element.h"

namespace mirel {

void ChangeNotifier::Notify(const FormElement& element) {
  ++revision_;
  if (listener_) listener_(element);
}

}  // namespace mirel
