// The file-system questions of the core: does a file exist, which files match a wildcard.
#pragma once

#include <string>
#include <vector>

namespace mirel {

// True when path names a regular file (a link is followed).
bool FileExists(const std::string& path);

// The regular files of the current folder whose names match pattern ("*" any run of characters,
// "?" one character), letters compared without case as the original platform did, so that
// "*.cma" also finds "AFC1.CMA". Sorted without regard to case; names that differ only in case keep
// byte order. An unreadable folder gives an empty list.
std::vector<std::string> ListFiles(const std::string& pattern);

}  // namespace mirel
