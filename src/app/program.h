// What every run of mirel puts together, at the operator's desk and without one (--headless): the
// working configuration's devices and remote settings, the user-interface thread's services on
// the Qt event loop, the window's core on the configured ports, and the remote-control server on
// the core's commands. Everything here lives on the thread of the Q(Core)Application and is
// constructed after it.
#pragma once

#include <string>

#include "app/command_line.h"
#include "gui/qt_ui_clock.h"
#include "gui/qt_ui_dispatcher.h"
#include "mainwindow/tform1.h"
#include "platform/clock.h"
#include "platform/operator_services.h"
#include "platform/serial_ports.h"
#include "platform/tcp_stream_server.h"
#include "platform/ui_activity.h"
#include "protocol/protocol_log.h"
#include "remote/command_table.h"
#include "remote/device_status.h"
#include "remote/remote_server.h"
#include "remote/remote_settings.h"
#include "settings/device_settings.h"

class QObject;

namespace mirel {

// The sections [COMPortDevices] and [RemoteControl] of the working configuration, the command
// line's address over the section's.
struct StartSettings {
  DeviceSettings devices;
  remote::RemoteSettings remote;
};

// Reads them, and writes what was wrong in them on standard error, one line each.
StartSettings ReadStartSettings(const CommandLine& commandLine);

// The user-interface thread's activity, the clock that keeps the thread serving its events while
// it waits, the protocol and the hand-over to the thread.
struct UiThread {
  UiActivity activity;
  SteadyClock steadyClock;
  QtUiClock clock{steadyClock, activity};
  ProtocolLog log{clock};
  QtUiDispatcher ui{activity};
};

class Program {
 public:
  // desk: the operator's services, or what stands in for them without an operator (headless:
  // closing never asks whether to save). thread and desk must outlive the program.
  Program(const StartSettings& settings, UiThread& thread, OperatorServices& desk, bool headless);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // From now on SIGTERM and SIGINT close the program from the event loop (the shut-down and exit
  // code 0); where they cannot be taken, a line on standard error says so.
  void CloseOnTerminationSignals(QObject& parent);
  // The module start-up of the main window's first paint, then the remote-control server where
  // the settings ask for it, so that its clients find the modules identified. False when the
  // server was asked for and did not start (a protocol line says why; ServerFailure too).
  bool StartUp();
  // "127.0.0.1:5025: Address already in use": where the server did not start, and why.
  std::string ServerFailure() const;

  // The parts, in the order they are made.
  const remote::RemoteSettings remoteSettings;
  DevicePortFactory ports;
  ProgramServices services;
  remote::DeviceStatus deviceStatus;  // the conditions the remote clients' status registers report
  TForm1 core;
  TcpStreamServer network;
  const remote::CommandTable commands;
  remote::RemoteServer server;
};

}  // namespace mirel
