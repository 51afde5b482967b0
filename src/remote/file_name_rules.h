// The file names a remote client may give: plain names of regular files in the working folder,
// opened without following a symbolic link (OpenRegularFile with Links::kRefuse), so that no
// command reaches a file anywhere else.
//
// Thread safety: plain functions; any thread (WorkingFolderPath reads the process's current
// folder).
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"
#include "remote/scpi_error.h"

namespace mirel::remote {

// True when name is a plain file name ending in extension (".ini"; letter case aside) with
// something before it: no folder part ('/' or '\'), no "..", no control character.
bool IsPlainFileName(std::string_view name, std::string_view extension);

// How a client is told that its file name could not be opened (fault): kNoError for none; -256
// "File name not found" with the name when nothing stands there, -224 "Illegal parameter value"
// for a symbolic link or anything but a regular file, -200 "Execution error" for another failure.
// detail: the name, and the problem after ": ".
ScpiError FileFaultError(const std::string& name, FileFault fault, const std::string& problem,
                         std::string& detail);

// The full name of a file of the working folder, as a file dialog gives it; the name alone when
// the folder cannot be told.
std::string WorkingFolderPath(const std::string& name);

}  // namespace mirel::remote
