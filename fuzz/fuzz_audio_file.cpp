// Arbitrary bytes as an audio file for the channel's tools: the reader and the conversion of what
// it accepted to the channel's rate must never crash.
#include <cstddef>
#include <cstdint>

#include "channel/audio/audio_file.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = mirel::fuzz::InputFile(data, size);
  if (path == nullptr) return 0;
  mirel::channel::AudioRead read = mirel::channel::ReadAudioFile(path, 60.0);
  if (read.error.empty()) {
    static_cast<void>(mirel::channel::Resample(read.file.samples, read.file.rate, 10000.0));
  }
  return 0;
}
