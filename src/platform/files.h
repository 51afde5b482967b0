// The file-system questions of the core: does a file exist, which files match a wildcard.
#pragma once

#include <string>
#include <vector>

namespace mirel {

// True when path names a regular file (a link is followed).
bool FileExists(const std::string& path);

// The regular files of the current folder whose names match pattern ("*" any run of characters,
// "?" one character). Letters compare without case, so that "*.cma" also finds "AFC1.CMA" copied
// from a case-blind file system. Sorted without regard to case, names that differ only in case in
// byte order. An unreadable folder gives an empty list.
std::vector<std::string> ListFiles(const std::string& pattern);

}  // namespace mirel
