// The file names a remote client may give: plain names of files in the working folder, so that no
// command reaches a file anywhere else.
//
// Thread safety: plain functions; any thread (WorkingFolderPath reads the process's current
// folder).
#pragma once

#include <string>
#include <string_view>

namespace mirel::remote {

// True when name is a plain file name ending in extension (".ini"; letter case aside) with
// something before it: no folder part ('/' or '\'), no "..", no control character.
bool IsPlainFileName(std::string_view name, std::string_view extension);

// The full name of a file of the working folder, as a file dialog gives it; the name alone when
// the folder cannot be told.
std::string WorkingFolderPath(const std::string& name);

}  // namespace mirel::remote
