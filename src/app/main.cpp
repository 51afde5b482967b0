// The program's entry: the services, the protocol window, the main window, the event loop. The
// module start-up runs at the main window's first paint; its close box and the menu " В&ыход "
// (after asking to save changed settings), SIGTERM and SIGINT all run the shut-down, which ends
// the process with its exit code (mainwindow/exit_codes.h).
#include <QApplication>
#include <QMessageBox>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/command_line.h"
#include "gui/application.h"
#include "gui/main_window.h"
#include "gui/protocol_window.h"
#include "gui/qt_operator_services.h"
#include "gui/qt_ui_clock.h"
#include "gui/qt_ui_dispatcher.h"
#include "gui/qt_ui_timer.h"
#include "gui/termination_signals.h"
#include "mainwindow/exit_codes.h"
#include "mainwindow/tform1.h"
#include "platform/clock.h"
#include "platform/errno_text.h"
#include "platform/serial_ports.h"
#include "platform/tcp_stream_server.h"
#include "platform/ui_activity.h"
#include "protocol/protocol_log.h"
#include "remote/device_status.h"
#include "remote/program_campaign.h"
#include "remote/program_commands.h"
#include "remote/remote_server.h"
#include "remote/remote_settings.h"
#include "settings/device_settings.h"

namespace {

int Run(const mirel::CommandLine& commandLine) {
  const mirel::DeviceSettings devices = mirel::LoadDeviceSettings(mirel::kConfigurationFile);
  for (const std::string& problem : devices.problems)
    std::fprintf(stderr, "mirel: %s: [%s] %s\n", mirel::kConfigurationFile, mirel::kDeviceSection,
                 problem.c_str());
  const mirel::remote::RemoteSettings remote = mirel::remote::WithCommandLine(
      mirel::remote::LoadRemoteSettings(mirel::kConfigurationFile), commandLine.remote);
  for (const std::string& problem : remote.problems)
    std::fprintf(stderr, "mirel: %s: [%s] %s\n", mirel::kConfigurationFile,
                 mirel::remote::kRemoteSection, problem.c_str());

  mirel::UiActivity activity;
  mirel::SteadyClock steadyClock;
  mirel::QtUiClock clock(steadyClock, activity);
  mirel::ProtocolLog log(clock);
  mirel::QtUiDispatcher ui(activity);
  mirel::QtOperatorServices desk(ui, activity);
  mirel::DevicePortFactory ports(devices.devices);
  // The shut-down has closed the protocol file when it ends the process, and nothing else needs
  // tearing down. The process ends at once, without destructors: a watcher thread may be blocked
  // handing a protocol line to this thread, which never serves it again, and the port objects'
  // destructors would wait for that thread for ever.
  const auto endProcess = [](int code) {
    std::fflush(nullptr);
    std::_Exit(code);
  };
  mirel::ProgramServices services{.link = {clock, ports, desk, ui, log},
                                  .identificationText = devices.identificationText.value_or(
                                      std::string(mirel::kIdentificationText)),
                                  .endProcess = endProcess,
                                  .activity = &activity};

  // The conditions the remote clients' status registers report.
  mirel::remote::DeviceStatus deviceStatus;
  mirel::TForm1 core(services);
  core.moduleLost = [&deviceStatus](int channel) {
    deviceStatus.Set(mirel::remote::ModuleLost(channel));
  };
  core.powerFailed = [&deviceStatus] {
    deviceStatus.Set(mirel::remote::DeviceCondition::kPowerFailed);
  };
  core.ProtocolFormCreate();
  mirel::ProtocolWindow protocolWindow(log, core.ProtocolPlacement);
  protocolWindow.show();
  core.FormCreate();  // an invalid configuration ends the process here
  core.CreateDialogs();

  // A campaign's command lines wait while the user-interface thread is inside a modal show or an
  // operation's wait.
  mirel::QtUiTimer campaignTimer;
  mirel::remote::ProgramCampaign campaign(
      {.window = core,
       .device = deviceStatus,
       .timer = campaignTimer,
       .mayRunCommand = [&activity] { return !activity.Busy(); }});

  // Remote commands that act wait as well, and while a campaign's step applies; lines of queries
  // only run inside a modal show. The server starts after the module start-up, so that its
  // clients find the modules identified.
  mirel::TcpStreamServer network;
  const mirel::remote::CommandTable commands(mirel::remote::ProgramCommandRows(core, campaign));
  mirel::remote::RemoteServer server(
      {network, ui, steadyClock, log, desk,
       [&activity, &campaign] { return !activity.Busy() && !campaign.Applying(); }},
      commands, deviceStatus);

  mirel::MainWindow mainWindow(core.Form);
  desk.CreateDialogWindows(*core.Dialogs, mainWindow);
  mainWindow.onFirstPaint = [&core, &server, &remote, &campaign, &commandLine] {
    core.FormPaint();
    if (remote.enabled) server.Start(remote);
    if (commandLine.campaign && !core.Closing())
      campaign.StartFromCommandLine(*commandLine.campaign);
  };
  mainWindow.onCloseRequested = [&core] { core.CloseByOperator(); };
  mainWindow.AddShowProtocolCommand(protocolWindow);
  if (!mirel::InstallTerminationSignals(mainWindow, [&core] { core.Form.Close(); }))
    std::fprintf(stderr, "mirel: SIGTERM and SIGINT keep their default action: %s\n",
                 mirel::ErrnoText(errno).c_str());
  mainWindow.show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  const mirel::CommandLine commandLine = mirel::ParseCommandLine(argc, argv);
  if (commandLine.exitCode) return mirel::EndProgram(commandLine);
  QApplication app(argc, argv);
  mirel::InitApplication(app);
  try {
    return Run(commandLine);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "mirel: internal error: %s\n", error.what());
    QMessageBox::critical(nullptr, QStringLiteral("Mirel"), QString::fromUtf8(error.what()));
    return mirel::kExitInternalError;
  }
}
