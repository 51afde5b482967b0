// Arbitrary bytes as a characteristic file: the reader and the spline over what it accepted must
// never crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "commands/characteristic_file.h"
#include "commands/spline.h"

namespace {

// One file per process, removed at exit. The name lives in a plain array, which no destructor
// ends before the exit handlers run, and the handler is registered once the name is complete.
const char* FilePath() {
  static char path[] = "/tmp/mirel-fuzz-characteristic-XXXXXX";
  static const bool created = [] {
    const int descriptor = ::mkstemp(path);
    if (descriptor < 0) return false;
    ::close(descriptor);
    std::atexit([] { std::remove(path); });
    return true;
  }();
  return created ? path : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = FilePath();
  std::FILE* file = path != nullptr ? std::fopen(path, "wb") : nullptr;
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  mirel::CharacteristicTable table;
  if (mirel::ReadCharacteristicFile(path, table) == mirel::kReadOk) {
    const mirel::CubicSpline spline(table.frequency_Hz.data(), table.value.data(), table.count);
    for (float x : {-100.0f, 0.0f, 300.0f, 1995.0f, 3990.0f, 1e9f}) static_cast<void>(spline(x));
  }
  return 0;
}
