// The program's objects on test doubles, put together by options: one clock (manual or steady),
// the serial ports (scripted far ends, emulated modules on COM1 and COM2, real devices), the
// recording operator, the user-interface hand-over (pumped by the test, or the test's own; the
// GUI suites give the Qt services and clock of the program's entry too), the protocol, and either
// the core objects on their own (records, link, command set, settings context) or the main window
// `TForm1`, optionally in a fresh working folder with a mirel.ini.
// tests/support/README.md shows which options the suites use.
//
// Thread safety: built, changed and destroyed on the test's thread, which is the user-interface
// thread of the pumped dispatcher; the members state their own contracts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commands/channel_settings.h"
#include "commands/module_commands.h"
#include "emulator_serial.h"
#include "link/identification.h"
#include "link/link_services.h"
#include "link/module_link.h"
#include "link/sim.h"
#include "mainwindow/main_form.h"
#include "mainwindow/tform1.h"
#include "pelta_module.h"
#include "platform/clock.h"
#include "platform/operator_services.h"
#include "platform/serial_ports.h"
#include "platform/ui_activity.h"
#include "protocol/protocol_log.h"
#include "settings/settings_context.h"
#include "support/recording_operator.h"
#include "support/recording_sender.h"
#include "support/scripted_serial.h"
#include "support/skip_ahead_clock.h"
#include "support/temp_dir.h"
#include "support/test_dispatcher.h"

namespace mirel::test {

enum class RigClock {
  kManual,     // time moves only when somebody sleeps on it or advances it
  kSteady,     // real time: needed where watcher threads and the test wait for each other
  kSkipAhead,  // real time, but the constructing thread skips its own waits (SkipAheadClock)
};

enum class RigFolder {
  kCurrent,        // the test's own current folder
  kFresh,          // a fresh empty folder, the current one while the rig lives
  kConfiguration,  // a fresh folder holding a working mirel.ini (mode and speed of the options)
};

// What the command set sends through.
enum class RigSender {
  kLink,       // the module link, to whatever the ports lead to
  kRecording,  // a recording sender: every frame kept, both modules present
};

// How far the rig brings the program in its constructor.
enum class RigStart {
  kNothing,
  kLinkIdentified,    // the rig's own link: COM1 and COM2 opened at the speed, modules identified
  kWindow,            // the main window created, nothing run
  kWindowIdentified,  // the main window, its link's ports opened and identified directly
  kWindowStartedUp,   // the main window through the program's start-up (StartProgram)
};

struct RigOptions {
  RigClock clock = RigClock::kManual;
  // An emulated module answers on COM1 (channel A), on COM2 (channel B).
  bool moduleA = false;
  bool moduleB = false;
  // The identification text the emulated modules send.
  std::string moduleText = std::string(kIdentificationText);
  // Unpaced, bytes cross the emulated lines in no time: the tests are about what goes over the
  // line; at line speed they take their 10 bits' time each.
  emu::Pacing pacing = emu::Pacing::Unpaced;
  // Port names ("COM1") that lead to real devices or "rfc2217://host:port".
  std::map<std::string, std::string> devices = {};
  RigFolder folder = RigFolder::kCurrent;
  std::string mode = "PSTN";  // of the working mirel.ini
  int32_t speed = 19200;      // of the working mirel.ini and of the ports the rig opens
  // The identification text the program expects.
  std::string identificationText = std::string(kIdentificationText);
  // The user-interface hand-over the program uses (a Qt one in the GUI suites); null: `ui`.
  UiDispatcher* dispatcher = nullptr;
  // The program as its entry wires it on Qt (the GUI suites): the operator it uses (null: the
  // recording `operatorServices`), the clock of its link and protocol (null: `clock`), and the
  // user-interface thread's modal shows and waits (null: none).
  OperatorServices* operatorServices = nullptr;
  Clock* programClock = nullptr;
  UiActivity* activity = nullptr;
  std::string protocolFile = {};  // empty: the protocol goes to its window model only
  RigSender sender = RigSender::kLink;
  RigStart start = RigStart::kNothing;
  // The emulated modules send their ready byte at once (so that HostQueued() counts every byte
  // the watchers have still to read); once the window's modules are identified, both lines are
  // put in the exchange's initial state and B's number "2A0" is stored (every digit code,
  // 2, 13 and 10, goes coded on the wire).
  bool readyForCalls = false;
};

// The main window against two emulated modules, ready for calls, the watchers on the real clock
// (two watcher threads and a manual clock do not mix) and the test's thread skipping its own
// waits; a start-up gets a working mirel.ini.
RigOptions WatcherOptions(RigStart start = RigStart::kWindowIdentified);

// The ports the program opens: a name connected to an emulated module leads to it, a name with a
// device to the device, and every other name to its scripted far end (Add), or to a port that
// does not exist. Names are compared without letter case, except the scripted ones.
class RigPorts final : public SerialPortFactory {
 public:
  RigPorts(Clock& clock, const std::map<std::string, std::string>& devices);

  void Connect(const std::string& comName, emu::ModuleEndpoint& module);
  // A fresh scripted far end for the name (replacing an earlier one).
  ScriptedSerial& Add(const std::string& comName) { return scripted_.Add(comName); }
  ScriptedSerial& Port(const std::string& comName) { return scripted_.Port(comName); }
  // The names that went to the scripted far ends.
  std::vector<std::string> Requested() const { return scripted_.Requested(); }

  std::unique_ptr<SerialBackend> Create(const std::string& comName) override;

 private:
  ScriptedPortFactory scripted_;
  emu::EmulatorPortFactory emulated_;
  DevicePortFactory devices_;
  std::set<std::string> emulatedNames_;  // upper case
  std::set<std::string> deviceNames_;    // upper case
};

class Rig {
 public:
  explicit Rig(RigOptions options = {});
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // A fresh main window on the rig's services (`window` is the rig's own one).
  std::unique_ptr<TForm1> NewWindow();
  // Creates `window` and runs the program's start-up as its entry and the window system do:
  // ProtocolFormCreate, FormCreate, the first paint.
  void StartProgram();

  // ---- the scripted far ends ----
  // A port whose module is powered and answers the link check, and the speed request of speed.
  ScriptedSerial& AnsweringPort(int port, int32_t speed = 9600);
  // A port object that opened and negotiated (ready); what its port recorded so far is cleared.
  std::unique_ptr<SIM> OpenSim(int port, int32_t speed = 9600);

  // ---- what happened ----
  // Both modules present in the link in use: the window's, else the rig's own.
  bool Identified();
  // The protocol lines' texts without their time stamps, from line `from` on.
  std::vector<std::string> Lines(size_t from = 0) const;
  std::vector<std::string> Captions() const { return operatorServices.Captions(); }
  // The command words an emulated module received and took, in order.
  std::vector<std::vector<uint16_t>> ReceivedCommands(int channel) const;
  // The station states an emulated module was commanded, in order.
  std::vector<int> StationStates(int channel) const;
  // The pair of station states in the window's records (A, B).
  std::pair<int, int> States();
  // Runs the hand-overs the watchers queue (on the calling, user-interface thread) until count of
  // them ran or a generous bound passed; returns how many ran.
  int Serve(int count, int seconds = 20);

  const RigOptions options;
  std::optional<TempDir> folder;  // first: the current folder while everything below lives
  ManualClock manualClock;
  SteadyClock steadyClock;
  SkipAheadClock skipAheadClock;
  Clock& clock;  // the one of the three the options chose
  emu::PeltaModule module[2]{emu::PeltaModule(clock, options.pacing),
                             emu::PeltaModule(clock, options.pacing)};
  RigPorts ports;
  RecordingOperator operatorServices;
  TestDispatcher ui;  // the constructing thread is the user-interface thread
  ProtocolLog protocol;
  std::vector<int> exitCodes;  // of every process end the shut-down asked for (UI thread)
  ProgramServices program;
  LinkServices& services = program.link;

  // The core objects without the window (the window has its own).
  ChannelRecords records;
  RecordingSender sender;
  ModuleLink link;
  ModuleCommands commands;
  MainForm form;          // its panels for the settings operations that write labels
  int closeRequests = 0;  // that `context` made
  SettingsContext context{records, commands, protocol, operatorServices,
                          [this](const std::string&) { ++closeRequests; }};

  std::unique_ptr<TForm1> window;

 private:
  Clock& ChosenClock();
  Clock& ProgramClock() { return options.programClock != nullptr ? *options.programClock : clock; }
  OperatorServices& ProgramOperator() {
    if (options.operatorServices != nullptr) return *options.operatorServices;
    return operatorServices;
  }
  void Identify(ModuleLink& link);
  void ReadyForCalls();
};

// The texts of a protocol's lines, without their time stamps "dd.mm.yyyy hh:nn:ss  ".
std::vector<std::string> ProtocolTexts(const ProtocolLog& log, size_t from = 0);

}  // namespace mirel::test
