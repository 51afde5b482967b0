// The program's entry: the services, the protocol window, the main window, the event loop. The
// module start-up runs at the main window's first paint; its close box, the menu " В&ыход ",
// SIGTERM and SIGINT all run the shut-down, which ends the process.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/command_line.h"
#include "app/termination_signals.h"
#include "gui/application.h"
#include "gui/main_window.h"
#include "gui/protocol_window.h"
#include "gui/qt_operator_services.h"
#include "gui/qt_ui_dispatcher.h"
#include "mainwindow/tform1.h"
#include "platform/clock.h"
#include "platform/serial_ports.h"
#include "protocol/protocol_log.h"
#include "settings/device_settings.h"

namespace {

int Run() {
  const mirel::DeviceSettings devices = mirel::LoadDeviceSettings(mirel::kConfigurationFile);
  for (const std::string& problem : devices.problems)
    std::fprintf(stderr, "mirel: %s: [%s] %s\n", mirel::kConfigurationFile, mirel::kDeviceSection,
                 problem.c_str());

  mirel::SteadyClock clock;
  mirel::ProtocolLog log(clock);
  mirel::QtUiDispatcher ui;
  mirel::QtOperatorServices operatorServices(ui);
  mirel::DevicePortFactory ports(devices.devices);
  // The shut-down has closed the protocol file when it ends the process, and nothing else needs
  // tearing down. The process ends at once, without destructors: a watcher thread may be blocked
  // handing a protocol line to this thread, which never serves it again, and the port objects'
  // destructors would wait for that thread for ever.
  const auto endProcess = [](int code) {
    std::fflush(nullptr);
    std::_Exit(code);
  };
  mirel::ProgramServices services{.link = {clock, ports, operatorServices, ui, log},
                                  .identificationText = devices.identificationText.value_or(
                                      std::string(mirel::kIdentificationText)),
                                  .endProcess = endProcess};

  mirel::TForm1 core(services);
  core.ProtocolFormCreate();
  mirel::ProtocolWindow protocolWindow(log, core.ProtocolPlacement);
  protocolWindow.show();
  core.FormCreate();  // an invalid configuration ends the process here
  core.CreateDialogs();

  mirel::MainWindow mainWindow(core.Form);
  operatorServices.CreateDialogWindows(*core.Dialogs, mainWindow);
  mainWindow.onFirstPaint = [&core] { core.FormPaint(); };
  mainWindow.onCloseRequested = [&core] { core.FormClose(); };
  if (!mirel::InstallTerminationSignals(mainWindow, [&core] { core.Form.Close(); }))
    std::perror("mirel: SIGTERM and SIGINT keep their default action");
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
    return Run();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QStringLiteral("Mirel"), QString::fromUtf8(error.what()));
    return EXIT_FAILURE;
  }
}
