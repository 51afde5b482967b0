// Bytes on a module's line, coded by the tests themselves: frames as the program and as a module
// send them, command words as payload, the host's end of an emulated module (writing, reading),
// and a module's output split into frames and the runs of bytes between them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "pelta_module.h"

namespace mirel::test {

inline constexpr uint32_t kPowerUpRate = 9600;

inline std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Command words as little-endian payload bytes.
inline std::vector<uint8_t> Payload(const std::vector<uint16_t>& words) {
  std::vector<uint8_t> bytes;
  for (const uint16_t word : words) {
    bytes.push_back(static_cast<uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<uint8_t>(word >> 8));
  }
  return bytes;
}

// A frame whose payload bytes among `coded` go as 0x10 and the byte XOR 0x20.
inline std::vector<uint8_t> CodedFrame(const std::vector<uint8_t>& payload,
                                       std::initializer_list<uint8_t> coded) {
  std::vector<uint8_t> wire = {0x02};
  for (const uint8_t byte : payload) {
    if (std::find(coded.begin(), coded.end(), byte) != coded.end()) {
      wire.push_back(0x10);
      wire.push_back(static_cast<uint8_t>(byte ^ 0x20));
    } else {
      wire.push_back(byte);
    }
  }
  wire.push_back(0x0D);
  return wire;
}

// A frame as the program sends it: five byte values coded.
inline std::vector<uint8_t> HostFrame(const std::vector<uint8_t>& payload) {
  return CodedFrame(payload, {0x02, 0x0A, 0x0D, 0x10, 0x1B});
}

// A frame as a module sends it: the ready byte 0x06 goes coded too, as every byte that would read
// as a signal.
inline std::vector<uint8_t> ModuleFrame(const std::vector<uint8_t>& payload) {
  return CodedFrame(payload, {0x02, 0x06, 0x0A, 0x0D, 0x10, 0x1B});
}

inline std::vector<uint8_t> CommandFrame(const std::vector<uint16_t>& words) {
  return HostFrame(Payload(words));
}

inline void Write(emu::PeltaModule& module, const std::vector<uint8_t>& bytes,
                  uint32_t rate = kPowerUpRate) {
  for (const uint8_t byte : bytes) module.HostWrite(byte, rate);
}

// Everything that is due for the host now.
inline std::vector<uint8_t> ReadAll(emu::PeltaModule& module, uint32_t rate = kPowerUpRate) {
  std::vector<uint8_t> bytes;
  uint8_t byte = 0;
  while (module.HostRead(byte, rate)) bytes.push_back(byte);
  return bytes;
}

// The module's output split into runs of bytes outside frames and unstuffed frame payloads.
struct OutputItem {
  bool frame = false;
  std::vector<uint8_t> bytes;
  bool operator==(const OutputItem&) const = default;
};

inline OutputItem Outside(const std::string& text) {
  return {false, std::vector<uint8_t>(text.begin(), text.end())};
}
inline OutputItem InFrame(std::vector<uint8_t> payload) { return {true, std::move(payload)}; }

inline std::vector<OutputItem> SplitOutput(const std::vector<uint8_t>& wire) {
  std::vector<OutputItem> items;
  bool inFrame = false;
  bool unstuff = false;
  for (const uint8_t byte : wire) {
    if (!inFrame && byte == 0x02) {
      items.push_back({true, {}});
      inFrame = true;
    } else if (inFrame && byte == 0x0D) {
      inFrame = false;
    } else if (inFrame && byte == 0x10) {
      unstuff = true;
    } else if (inFrame) {
      items.back().bytes.push_back(unstuff ? static_cast<uint8_t>(byte ^ 0x20) : byte);
      unstuff = false;
    } else {
      if (items.empty() || items.back().frame) items.push_back({false, {}});
      items.back().bytes.push_back(byte);
    }
  }
  return items;
}

}  // namespace mirel::test
