// Characteristic files with any values at all (NaN, infinities, the largest and the smallest
// floats) at ascending frequencies: the plot of the re-reception sections computes the spline,
// the synthesis and the taps' response from them, and no value that is not a finite number may
// reach a series or a range.
#include <stdlib.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "dialogs/re_reception_plot.h"

namespace {

constexpr size_t kBytesPerPoint = 5;  // a frequency step and a value
constexpr size_t kMaxPoints = 24;

// One folder per process, removed at exit.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    char pattern[] = "/tmp/mirel-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    path_ = made != nullptr ? made : "/nonexistent";
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

const std::string& Folder() {
  static const TemporaryFolder folder;
  return folder.Path();
}

// Writes points from the bytes: frequencies ascend by 1 ... 2551 Hz, values are raw floats.
std::string WriteFile(const char* name, const uint8_t* data, size_t size) {
  const std::string path = Folder() + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return path;
  std::fputs("! fuzz\n", file);
  double frequency = 0;
  for (size_t i = 0; i + kBytesPerPoint <= size && i / kBytesPerPoint < kMaxPoints;
       i += kBytesPerPoint) {
    frequency += 1 + 10 * data[i];
    float value;
    std::memcpy(&value, data + i + 1, sizeof value);
    std::fprintf(file, "%.9g %.9g\n", frequency, static_cast<double>(value));
  }
  std::fputs("=\n", file);
  std::fclose(file);
  return path;
}

bool Finite(const mirel::PlotSeries& series) {
  for (const mirel::PlotPoint& point : series) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
  }
  return true;
}

bool Finite(mirel::PlotRange range) {
  return std::isfinite(range.low) && std::isfinite(range.high) && range.low < range.high;
}

bool Finite(const std::optional<mirel::CharacteristicPlot>& plot) {
  return !plot || (Finite(plot->points) && Finite(plot->spline) && Finite(plot->synthesised) &&
                   Finite(plot->range));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t half = size / 2;
  const std::string amplitude = WriteFile("a.cma", data, half);
  const std::string groupDelay = WriteFile("a.cmd", data + half, size - half);
  const mirel::ReReceptionPlot plot = mirel::PlotReReception(-1, amplitude, groupDelay);
  if (!Finite(plot.attenuation) || !Finite(plot.groupDelay) || !Finite(plot.taps) ||
      (!plot.taps.empty() && !Finite(plot.tapRange))) {
    std::abort();
  }
  return 0;
}
