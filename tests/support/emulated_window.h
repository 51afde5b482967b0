// The main window's core against two emulated modules, the watcher threads on the real clock (two
// watcher threads and a manual clock do not mix) and the constructing thread skipping its own
// waits (SkipAheadClock): both port objects opened and identified, both lines in the exchange's
// initial state, and B's number "2A0" stored. The modules run unpaced, so that applying a
// configuration takes no wall time at line speed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "emulator_serial.h"
#include "mainwindow/tform1.h"
#include "pelta_module.h"
#include "platform/clock.h"
#include "protocol/protocol_log.h"
#include "support/recording_operator.h"
#include "support/skip_ahead_clock.h"
#include "support/test_dispatcher.h"

namespace mirel::test {

// B's number "2A0": every digit code (2, 13, 10) goes coded on the wire.
inline const std::vector<int16_t> kNumberOfB = {2, 13, 10};

class EmulatedWindow {
 public:
  enum class Bring {
    kByFixture,  // the ports opened and identified directly; the watchers not started
    // FormCreate and the first paint with a working mirel.ini, which the constructor writes into
    // the current folder (enter a TempDir first); the watchers run.
    kByStartUp,
  };
  explicit EmulatedWindow(Bring bring = Bring::kByFixture);
  ~EmulatedWindow();
  EmulatedWindow(const EmulatedWindow&) = delete;
  EmulatedWindow& operator=(const EmulatedWindow&) = delete;

  bool Identified() const;
  // Runs the hand-overs the watchers queue (on the calling, user-interface thread) until count of
  // them ran or a generous bound passed; returns how many ran.
  int Serve(int count, int seconds = 20);
  // The protocol lines' texts without their time stamps, from line `from` on.
  std::vector<std::string> Lines(size_t from = 0) const;
  // The station states a module was commanded, in order.
  std::vector<int> StationStates(int channel) const;
  // The pair of station states in the records (A, B).
  std::pair<int, int> States();

  SkipAheadClock clock;
  emu::PeltaModule module[2]{emu::PeltaModule(clock, emu::Pacing::Unpaced),
                             emu::PeltaModule(clock, emu::Pacing::Unpaced)};
  emu::EmulatorPortFactory ports;
  RecordingOperator operatorServices;
  TestDispatcher ui;  // the constructing thread is the user-interface thread
  ProtocolLog protocol{clock, ""};
  std::vector<int> exitCodes;  // of every process end the shut-down asked for (UI thread)
  ProgramServices services{{clock, ports, operatorServices, ui, protocol},
                           std::string(kIdentificationText),
                           [this](int code) { exitCodes.push_back(code); }};
  std::unique_ptr<TForm1> window;
};

}  // namespace mirel::test
