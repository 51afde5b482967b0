// Number formatting and parsing that always uses the "C" conventions (a decimal point), whatever
// locale the process runs in: the quantiser and the characteristic files depend on it.
//
// Thread safety: the guard changes only the calling thread's locale.
#pragma once

#include <locale.h>

namespace mirel {

// Makes the calling thread use the "C" locale for its lifetime; restores the previous one after.
class ScopedCLocale {
 public:
  ScopedCLocale();
  ~ScopedCLocale();
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t previous_;
};

}  // namespace mirel
