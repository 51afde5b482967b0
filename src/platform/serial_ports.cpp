#include "platform/serial_ports.h"

#include <cctype>
#include <string_view>
#include <utility>

#include "platform/rfc2217_serial.h"
#include "platform/termios_serial.h"

namespace mirel {
namespace {

constexpr std::string_view kComPrefix = "COM";

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // The casts matter: std::tolower is undefined for negative values, which a plain char can
    // have.
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithIgnoringCase(a, b);
}

// The number n of "COMn" (n >= 1), or 0 for any other name.
int ComPortNumber(std::string_view name) {
  // At most six digits are let through, so the number stays within 999999 and cannot overflow an
  // int.
  if (!StartsWithIgnoringCase(name, kComPrefix) || name.size() == kComPrefix.size() ||
      name.size() > kComPrefix.size() + 6)
    return 0;
  int number = 0;
  for (const char c : name.substr(kComPrefix.size())) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    // "COM12" gives 1, then 12. "COM0" ends as 0 and so counts as no port number.
    number = number * 10 + (c - '0');
  }
  return number;
}

// A port that cannot be served: every call fails with one text.
class UnavailableSerial final : public SerialBackend {
 public:
  explicit UnavailableSerial(std::string text) : text_(std::move(text)) {}
  bool Open() override { return false; }
  bool IsOpen() const override { return false; }
  int32_t MsToUnsignalledInput() override { return kEverythingSignalled; }
  bool Configure(const LineSettings&) override { return false; }
  bool GetModemLines(ModemLines&) override { return false; }
  DsrReport TakeDsrChange(DsrChange&) override { return DsrReport::CannotTell; }
  bool QueuedInput(int&) override { return false; }
  bool ReadByte(uint8_t&) override { return false; }
  bool WriteByte(uint8_t) override { return false; }
  bool Purge() override { return false; }
  bool ClearError() override { return false; }
  void Close() override {}
  std::string LastErrorText() const override { return text_; }

 private:
  std::string text_;
};

}  // namespace

std::string ComPortName(int portNumber) {
  return std::string(kComPrefix) + std::to_string(portNumber);
}

std::string DevicePortFactory::Resolve(const std::string& comName) const {
  // A linear search, because the map orders its keys with regard to case and find would miss
  // "com1" for "COM1". If two keys differ only in case, the first in map order wins.
  for (const auto& [key, device] : devices_) {
    if (EqualsIgnoringCase(key, comName)) return device;
  }
  const int number = ComPortNumber(comName);
  // Counts from 0 where COM names count from 1: "COM3" becomes /dev/ttyS2.
  return number >= 1 ? "/dev/ttyS" + std::to_string(number - 1) : std::string();
}

std::unique_ptr<SerialBackend> DevicePortFactory::Create(const std::string& comName) {
  const std::string device = Resolve(comName);
  if (device.empty())
    return std::make_unique<UnavailableSerial>("No serial device for the port " + comName);
  // Only the scheme decides, so a malformed network address also goes to that backend, whose Open
  // then reports it.
  if (IsRfc2217Url(device)) return MakeRfc2217Serial(device);
  return std::make_unique<TermiosSerial>(device);
}

}  // namespace mirel
