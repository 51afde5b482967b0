// The program's entry. At the operator's desk: the protocol window, the main window and the event
// loop; the module start-up runs at the main window's first paint, and its close box and the menu
// " В&ыход " (after asking to save changed settings), SIGTERM and SIGINT all run the shut-down,
// which ends the process with its exit code (mainwindow/exit_codes.h). With --headless the same
// program runs without a display (app/headless_run.h).
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "app/command_line.h"
#include "app/headless_run.h"
#include "app/program.h"
#include "gui/application.h"
#include "gui/main_window.h"
#include "gui/protocol_window.h"
#include "gui/qt_operator_services.h"
#include "mainwindow/exit_codes.h"

namespace {

int RunDesk(const mirel::CommandLine& commandLine) {
  const mirel::StartSettings settings = mirel::ReadStartSettings(commandLine);
  mirel::UiThread thread;
  mirel::QtOperatorServices desk(thread.ui, thread.activity);
  mirel::Program program(settings, thread, desk, /*headless=*/false);
  mirel::TForm1& core = program.core;
  core.ProtocolFormCreate();
  mirel::ProtocolWindow protocolWindow(thread.log, core.ProtocolPlacement);
  protocolWindow.show();
  core.FormCreate();  // an invalid configuration ends the process here
  core.CreateDialogs();

  mirel::MainWindow mainWindow(core.Form);
  desk.CreateDialogWindows(*core.Dialogs, mainWindow);
  mainWindow.onFirstPaint = [&program] { program.StartUp(); };
  mainWindow.onCloseRequested = [&core] { core.CloseByOperator(); };
  mainWindow.AddShowProtocolCommand(protocolWindow);
  program.CloseOnTerminationSignals(mainWindow);
  mainWindow.show();
  return QApplication::exec();
}

int InternalError(const std::exception& error) {
  std::fprintf(stderr, "mirel: internal error: %s\n", error.what());
  return mirel::kExitInternalError;
}

}  // namespace

int main(int argc, char** argv) {
  const mirel::CommandLine commandLine = mirel::ParseCommandLine(argc, argv);
  if (commandLine.exitCode) return mirel::EndProgram(commandLine);
  if (commandLine.headless) {
    QCoreApplication app(argc, argv);
    mirel::InitCoreApplication();
    try {
      return mirel::RunHeadless(commandLine, app);
    } catch (const std::exception& error) {
      return InternalError(error);
    }
  }
  QApplication app(argc, argv);
  mirel::InitApplication(app);
  try {
    return RunDesk(commandLine);
  } catch (const std::exception& error) {
    const int code = InternalError(error);
    QMessageBox::critical(nullptr, QStringLiteral("Mirel"), QString::fromUtf8(error.what()));
    return code;
  }
}
