// Lines typed at the emulator's console between commands from the host: neither the console nor
// the modules crash, whatever is typed and whatever the host left them in; the reply to a line
// with a word ends in a line end, and only "quit" stops. The input is a row of pieces, each a tag
// byte and what follows it: a console line of the console's words, a line of raw bytes, raw bytes
// from the host, or a frame of the host around bytes, so that commands reach the module.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "link/frame_codec.h"
#include "operator_console.h"
#include "pelta_module.h"

namespace {

constexpr std::string_view kWords[] = {
    "a",      "b",      "A",   "power", "on",      "off",  "lift", "hangup",
    "dial",   "1234*#", "aD",  "x9",    "timeout", "pull", "plug", "mute",
    "unmute", "state",  "log", "help",  "quit",    "QUIT", "\t",   "c",
};

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return position_ >= size_; }
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  std::vector<uint8_t> Bytes() {
    std::vector<uint8_t> bytes;
    for (uint8_t length = Byte(); length > 0 && !AtEnd(); --length) bytes.push_back(Byte());
    return bytes;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

std::string Trimmed(std::string_view line) {
  std::string text;
  for (const char c : line) {
    if (!std::isspace(static_cast<unsigned char>(c))) {
      text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
  }
  return text;
}

void Type(mirel::emu::OperatorConsole& console, const std::string& line) {
  const mirel::emu::OperatorConsole::Reply reply = console.Execute(line);
  const bool blank = Trimmed(line).empty();
  if (blank != reply.text.empty()) std::abort();
  if (!blank && reply.text.back() != '\n') std::abort();
  if (reply.quit && Trimmed(line) != "quit") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mirel::ManualClock clock;
  mirel::emu::PeltaModule moduleA(clock, mirel::emu::Pacing::Unpaced);
  mirel::emu::PeltaModule moduleB(clock, mirel::emu::Pacing::Unpaced);
  mirel::emu::PeltaModule* const modules[] = {&moduleA, &moduleB};
  mirel::emu::OperatorConsole console(moduleA, moduleB);
  Input input(data, size);
  while (!input.AtEnd()) {
    const uint8_t tag = input.Byte();
    mirel::emu::PeltaModule& module = *modules[(tag >> 2) & 1];
    switch (tag % 4) {
      case 0: {
        std::string line;
        for (int words = input.Byte() % 5; words > 0; --words) {
          line += std::string(kWords[input.Byte() % std::size(kWords)]) + " ";
        }
        Type(console, line);
        break;
      }
      case 1: {
        const std::vector<uint8_t> bytes = input.Bytes();
        Type(console, std::string(bytes.begin(), bytes.end()));
        break;
      }
      default: {
        std::vector<uint8_t> bytes = input.Bytes();
        if (tag % 4 == 3) bytes = mirel::EncodeFrame(bytes);
        const uint32_t rate = module.State().bitRate;
        for (const uint8_t byte : bytes) module.HostWrite(byte, rate);
        break;
      }
    }
    clock.Advance(tag >> 3);
    uint8_t byte = 0;
    for (mirel::emu::PeltaModule* each : modules) {
      while (each->HostRead(byte, each->State().bitRate)) {
      }
    }
  }
  return 0;
}
