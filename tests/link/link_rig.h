// The services a port object needs, all test doubles on one manual clock, and helpers that open a
// port object against a scripted module.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "link/link_services.h"
#include "link/sim.h"
#include "platform/clock.h"
#include "protocol/protocol_log.h"
#include "support/recording_operator.h"
#include "support/scripted_serial.h"
#include "support/test_dispatcher.h"

namespace mirel::test {

// The texts of the protocol lines, without their time stamps "dd.mm.yyyy hh:nn:ss  ".
inline std::vector<std::string> ProtocolTexts(const ProtocolLog& log) {
  constexpr std::size_t kStampLength = 21;
  std::vector<std::string> texts;
  for (const std::string& line : log.Lines())
    texts.push_back(line.size() >= kStampLength ? line.substr(kStampLength) : line);
  return texts;
}

// A frame as a module sends it: payload bytes that would read as signals go coded.
inline std::vector<uint8_t> ModuleFrame(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> wire = {0x02};
  for (const uint8_t byte : payload) {
    const bool signal = byte == 0x02 || byte == 0x06 || byte == 0x0A || byte == 0x0D ||
                        byte == 0x10 || byte == 0x1B;
    if (signal) {
      wire.push_back(0x10);
      wire.push_back(static_cast<uint8_t>(byte ^ 0x20));
    } else {
      wire.push_back(byte);
    }
  }
  wire.push_back(0x0D);
  return wire;
}

inline std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct LinkRig {
  ManualClock clock;
  ScriptedPortFactory ports{&clock};
  RecordingOperator operatorServices;
  TestDispatcher ui;  // the constructing thread is the user-interface thread
  ProtocolLog protocol{clock, ""};
  LinkServices services{clock, ports, operatorServices, ui, protocol};

  // A port whose module is powered and answers the link check, and the speed request of speed.
  ScriptedSerial& AnsweringPort(int port, int32_t speed = 9600) {
    ScriptedSerial& serial = ports.Add(ComPortName(port));
    if (speed != 9600) {
      const std::vector<uint8_t> request = {'$', 'S', SpeedCode(speed)};
      serial.Reply(request, request);
    }
    serial.Reply({kEndOfFrame}, {kEndOfFrame});
    return serial;
  }

  // A port object that opened and negotiated (ready); what its port recorded so far is cleared.
  std::unique_ptr<SIM> OpenSim(int port, int32_t speed = 9600) {
    ScriptedSerial& serial = AnsweringPort(port, speed);
    auto sim = std::make_unique<SIM>(services, port, speed);
    serial.ClearWritten();
    return sim;
  }

  std::vector<std::string> Captions() const { return operatorServices.Captions(); }

  static uint8_t SpeedCode(int32_t speed) {
    switch (speed) {
      case 2400:
        return '1';
      case 4800:
        return '2';
      case 19200:
        return '4';
      case 38400:
        return '5';
      case 57600:
        return '6';
      default:
        return '7';
    }
  }
};

}  // namespace mirel::test
