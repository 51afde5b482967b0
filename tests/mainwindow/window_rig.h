// The main window's core against two emulated modules on the real clock (two watcher threads and
// a manual clock do not mix): both port objects opened and identified as the module start-up
// leaves them, the exchange in its initial state, and B's number "2A0" stored.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulator_serial.h"
#include "mainwindow/tform1.h"
#include "pelta_module.h"
#include "platform/clock.h"
#include "protocol/protocol_log.h"
#include "support/recording_operator.h"
#include "support/test_dispatcher.h"

namespace mirel::test {

inline constexpr uint16_t kStationStateCode = 22;
// B's number "2A0": every digit code (2, 13, 10) goes coded on the wire.
inline const std::vector<int16_t> kNumberOfB = {2, 13, 10};

class WindowRig {
 public:
  explicit WindowRig(int32_t speed = 19200) {
    for (int channel = 0; channel < 2; ++channel) {
      ports.Connect(ComPortName(channel + 1), module[channel]);
      // Ready bytes due at once: a byte a test injects is then due at once too, so HostQueued()
      // counts every byte the watchers have still to read.
      module[channel].SetReadyDelay(0);
    }
    window = std::make_unique<TForm1>(services);
    for (int channel = 0; channel < 2; ++channel)
      window->Link.Port[channel] = std::make_unique<SIM>(services.link, channel + 1, speed);
    // The two identifications take a second each; they share nothing, so they run side by side.
    std::thread identifyB([&] { window->Link.IdentifyModule(1); });
    window->Link.IdentifyModule(0);
    identifyB.join();
    for (int channel = 0; channel < 2; ++channel)
      window->Commands.SetStationState(kStationIdle, channel);
    window->Commands.StorePhoneNumber(kNumberOfB.data(), static_cast<int16_t>(kNumberOfB.size()),
                                      1);
    for (auto& m : module) m.ClearLogs();
  }
  ~WindowRig() { window.reset(); }

  bool Identified() const {
    return window->Link.IsModulePresent(0) != 0 && window->Link.IsModulePresent(1) != 0;
  }

  // Runs the hand-overs the watchers queue, until count of them ran or a generous bound passed;
  // returns how many ran.
  int Serve(int count, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int ran = 0;
    while (ran < count && std::chrono::steady_clock::now() < end) {
      const int now = ui.Pump();
      ran += now;
      if (now == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ran;
  }

  // The protocol lines' texts without their time stamps, from line `from` on.
  std::vector<std::string> Lines(size_t from = 0) const {
    constexpr size_t kStampLength = 21;
    std::vector<std::string> texts;
    const std::vector<std::string>& lines = protocol.Lines();
    for (size_t i = from; i < lines.size(); ++i) texts.push_back(lines[i].substr(kStampLength));
    return texts;
  }

  // The station states a module was commanded, in order.
  std::vector<int> StationStates(int channel) const {
    std::vector<int> states;
    for (const emu::CommandRecord& command : module[channel].Commands()) {
      if (command.code == kStationStateCode && command.words.size() == 2)
        states.push_back(command.words[1]);
    }
    return states;
  }

  // The pair of station states in the records.
  std::pair<int, int> States() {
    std::lock_guard<std::recursive_mutex> guard(window->Records.stationLock);
    return {window->Records.CurrentSettings[0].StationState,
            window->Records.CurrentSettings[1].StationState};
  }

  SteadyClock clock;
  emu::PeltaModule module[2]{emu::PeltaModule(clock), emu::PeltaModule(clock)};
  emu::EmulatorPortFactory ports;
  RecordingOperator operatorServices;
  TestDispatcher ui;  // the constructing thread is the user-interface thread
  ProtocolLog protocol{clock, ""};
  std::vector<int> exitCodes;  // of every process end the shut-down asked for
  ProgramServices services{{clock, ports, operatorServices, ui, protocol},
                           std::string(kIdentificationText),
                           [this](int code) { exitCodes.push_back(code); }};
  std::unique_ptr<TForm1> window;
};

}  // namespace mirel::test
