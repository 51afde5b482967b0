// Files written once under a name nobody uses yet, such as the report of a run: they appear whole
// or not at all, and never replace another file.
//
// Thread safety: may be called from any thread.
#pragma once

#include <string>
#include <string_view>

namespace mirel {

enum class NewFileResult { kWritten, kNameTaken, kFailed };

// Creates the file path with bytes, unless a file of that name exists (kNameTaken, nothing
// written). The bytes go to a synced temporary file in the same folder, which a hard link then
// puts under the name (a link never replaces a file) and which is removed after. On kFailed error
// holds "<path>: <the system's reason>", and no file is left behind.
NewFileResult WriteNewFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace mirel
