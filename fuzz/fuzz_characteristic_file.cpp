// Arbitrary bytes as a characteristic file: the reader and the spline over what it accepted must
// never crash.
#include <cstddef>
#include <cstdint>

#include "commands/characteristic_file.h"
#include "commands/spline.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = mirel::fuzz::InputFile(data, size);
  if (path == nullptr) return 0;
  mirel::CharacteristicTable table;
  if (mirel::ReadCharacteristicFile(path, table) == mirel::kReadOk) {
    const mirel::CubicSpline spline(table.frequency_Hz.data(), table.value.data(), table.count);
    for (float x : {-100.0f, 0.0f, 300.0f, 1995.0f, 3990.0f, 1e9f}) static_cast<void>(spline(x));
  }
  return 0;
}
