/*
 * Switches the calling thread to a shared "C" locale, created on first use, and back again.
 */
#include "commands/c_locale.h"

namespace mirel {
namespace {

locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

ScopedCLocale::ScopedCLocale() : previous_(uselocale(CLocale())) {}

ScopedCLocale::~ScopedCLocale() { uselocale(previous_); }

}  // namespace mirel
