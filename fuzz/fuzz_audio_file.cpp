// Arbitrary bytes as an audio file for the channel's tools: the reader and the conversion of what
// it accepted to the channel's rate must never crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "channel/audio/audio_file.h"

namespace {

// One file per process, removed at exit. The name lives in a plain array, which no destructor
// ends before the exit handlers run, and the handler is registered once the name is complete.
const char* FilePath() {
  static char path[] = "/tmp/mirel-fuzz-audio-XXXXXX";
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

  mirel::channel::AudioRead read = mirel::channel::ReadAudioFile(path, 60.0);
  if (read.error.empty()) {
    static_cast<void>(mirel::channel::Resample(read.file.samples, read.file.rate, 10000.0));
  }
  return 0;
}
