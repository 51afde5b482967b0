// Recorded pairs of any content through the channel's meter: the input a generated test signal of
// short sections that the bytes choose (or the bytes themselves), the output that input moved,
// scaled, turned in frequency, cut or lengthened, with bytes spliced in as samples. The meter
// measures or refuses with a reason, and its report is valid JSON with no number that is not
// finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "channel/meters/meter_report.h"
#include "channel/meters/pair_meter.h"
#include "channel/meters/test_signals.h"

namespace {

using mirel::meters::BodyKind;
using mirel::meters::SectionSpec;

void Check(bool condition) {
  if (!condition) std::abort();
}

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Next() { return position_ < size_ ? data_[position_++] : 0; }
  // A value in [low, high] from the next byte.
  double Range(double low, double high) { return low + (high - low) * Next() / 255.0; }
  size_t Left() const { return size_ - position_; }
  const uint8_t* Rest() const { return data_ + position_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

std::vector<float> Input(Bytes& bytes) {
  const uint8_t choice = bytes.Next();
  if (choice < 16) {  // the bytes themselves, repeated to half a second and more
    std::vector<float> samples;
    const size_t count = bytes.Left();
    for (size_t i = 0; count > 0 && i < 5000 + 7 * count; ++i) {
      samples.push_back((bytes.Rest()[i % count] - 128) / 128.0f);
    }
    return samples;
  }
  std::vector<SectionSpec> sections;
  for (int i = 0; i < 1 + choice % 3; ++i) {
    sections.push_back({.kind = static_cast<BodyKind>(bytes.Next() % 4),
                        .seconds = bytes.Range(0.05, 1.2),
                        .level_dBm0 = bytes.Range(-70, 3),
                        .frequency_Hz = bytes.Range(100, 3400)});
  }
  return mirel::meters::TestSignal(sections);
}

std::vector<float> Output(const std::vector<float>& input, Bytes& bytes) {
  const auto delay = static_cast<ptrdiff_t>(bytes.Range(-3000, 12000));
  const double gain = std::pow(10.0, bytes.Range(-80, 10) / 20.0);
  const double offset_Hz = bytes.Range(-60, 60) * (bytes.Next() % 2);
  const auto length = static_cast<size_t>(input.size() * bytes.Range(0.0, 1.5));
  std::vector<float> output(length, 0.0f);
  for (size_t n = 0; n < length; ++n) {
    const ptrdiff_t source = static_cast<ptrdiff_t>(n) - delay;
    if (source < 0 || source >= static_cast<ptrdiff_t>(input.size())) continue;
    // A crude frequency offset: a product with a tone makes both sidebands, which is fine here.
    const double turn =
        offset_Hz != 0.0 ? 2.0 * std::cos(2.0 * 3.14159265 * offset_Hz * n / 1e4) : 1.0;
    output[n] = static_cast<float>(gain * turn * input[static_cast<size_t>(source)]);
  }
  while (bytes.Left() >= 3 && length > 0) {
    const size_t at = (bytes.Next() * 256u + bytes.Next()) * length / 65536;
    output[at] += (bytes.Next() - 128) / 64.0f;
  }
  return output;
}

// Every number in the report is finite (JSON has no other).
void CheckNumbers(const nlohmann::json& value) {
  if (value.is_number_float()) Check(std::isfinite(value.get<double>()));
  if (value.is_structured()) {
    for (const auto& item : value) CheckNumbers(item);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes bytes(data, size);
  const std::vector<float> input = Input(bytes);
  const std::vector<float> output = Output(input, bytes);
  const mirel::meters::PairResult result = mirel::meters::MeasurePair(input, output);
  Check(result.measurement.has_value() != !result.error.empty());
  if (!result.measurement) return 0;
  const nlohmann::json report =
      nlohmann::json::parse(mirel::meters::ReportJson(*result.measurement));
  CheckNumbers(report);
  Check(!mirel::meters::ReportTable(*result.measurement).empty());
  return 0;
}
