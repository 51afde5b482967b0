// For fuzz targets of readers that take a file name: the input written to a temporary file.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace mirel::fuzz {

// Writes the input into the process's one temporary file, removed at exit, and returns its path;
// nullptr when it cannot be written. The name lives in a plain array, which no destructor ends
// before the exit handlers run, and the handler is registered once the name is complete.
inline const char* InputFile(const uint8_t* data, size_t size) {
  static char path[] = "/tmp/mirel-fuzz-input-XXXXXX";
  static const bool created = [] {
    const int descriptor = ::mkstemp(path);
    if (descriptor < 0) return false;
    ::close(descriptor);
    std::atexit([] { std::remove(path); });
    return true;
  }();
  std::FILE* file = created ? std::fopen(path, "wb") : nullptr;
  if (file == nullptr) return nullptr;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written ? path : nullptr;
}

}  // namespace mirel::fuzz
