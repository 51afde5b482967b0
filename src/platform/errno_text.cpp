#include "platform/errno_text.h"

#include <string.h>

namespace mirel {
namespace {

// strerror_r comes in two forms, chosen by the C library's feature macros: the GNU one returns the
// text (which may or may not be in the buffer), the XSI one fills the buffer and returns 0.
[[maybe_unused]] const char* TextOf(const char* gnuResult, const char*) { return gnuResult; }
[[maybe_unused]] const char* TextOf(int xsiResult, const char* buffer) {
  return xsiResult == 0 ? buffer : nullptr;
}

}  // namespace

std::string ErrnoText(int error) {
  char buffer[256] = {};
  const char* text = TextOf(strerror_r(error, buffer, sizeof(buffer)), buffer);
  return text != nullptr ? std::string(text) : "Unknown error " + std::to_string(error);
}

}  // namespace mirel
