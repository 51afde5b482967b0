// Arbitrary bytes as a characteristic file: the reader and the spline over what it accepted must
// never crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/characteristic_file.h"
#include "commands/spline.h"

namespace {

// One file per process, removed at exit.
const std::string& FilePath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/mirel-fuzz-XXXXXX";
    const int descriptor = ::mkstemp(pattern);
    if (descriptor >= 0) ::close(descriptor);
    std::atexit([] { std::remove(FilePath().c_str()); });
    return std::string(pattern);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(FilePath().c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  mirel::CharacteristicTable table;
  if (mirel::ReadCharacteristicFile(FilePath().c_str(), table) == mirel::kReadOk) {
    const mirel::CubicSpline spline(table.frequency_Hz.data(), table.value.data(), table.count);
    for (float x : {-100.0f, 0.0f, 300.0f, 1995.0f, 3990.0f, 1e9f}) static_cast<void>(spline(x));
  }
  return 0;
}
