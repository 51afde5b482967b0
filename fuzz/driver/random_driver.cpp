// Feeds a fuzz target seeded pseudo-random inputs when libFuzzer is not available.
// Usage: fuzz_<name> [iterations]. Deterministic: the same build runs the same inputs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
  std::mt19937 random(20261218);
  std::vector<uint8_t> input;
  for (long i = 0; i < iterations; ++i) {
    const size_t size = random() % (i % 16 == 0 ? 4096 : 256);
    input.resize(size);
    // Mostly small byte values and protocol specials, so that decoders get past their first checks.
    for (auto& byte : input) {
      const uint32_t r = random();
      byte = (r & 3) == 0 ? static_cast<uint8_t>(r >> 8) : static_cast<uint8_t>((r >> 8) % 64);
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  return 0;
}
