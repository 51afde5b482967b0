// Which backend serves the port "COMn": the single place that decides.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/serial_backend.h"

namespace mirel {

// The device name of port number n: "COM%1d".
std::string ComPortName(int portNumber);

// Creates the (still closed) backend for a port name such as "COM1".
class SerialPortFactory {
 public:
  virtual ~SerialPortFactory() = default;
  virtual std::unique_ptr<SerialBackend> Create(const std::string& comName) = 0;
};

// The real ports: COMn resolves to a configured device ("/dev/ttyUSB0" or "rfc2217://host:port")
// or, without one, to /dev/ttyS<n-1>.
class DevicePortFactory final : public SerialPortFactory {
 public:
  explicit DevicePortFactory(std::map<std::string, std::string> devices = {})
      : devices_(std::move(devices)) {}
  // The device a port name resolves to; empty for a name other than "COMn" (n >= 1) that has no
  // configured device.
  std::string Resolve(const std::string& comName) const;
  std::unique_ptr<SerialBackend> Create(const std::string& comName) override;

 private:
  std::map<std::string, std::string> devices_;  // key "COMn", compared without letter case
};

}  // namespace mirel
