// The one way the program turns an errno value into text.
//
// Thread safety: may be called from any thread (unlike strerror, which may share one buffer).
#pragma once

#include <string>

namespace mirel {

// The system's description of the errno value, in the language of the current locale's messages;
// "Unknown error N" for a value the system has no text for.
std::string ErrnoText(int error);

}  // namespace mirel
