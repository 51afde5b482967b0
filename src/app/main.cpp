// The program's entry: the protocol window, then the main window, then the event loop. The
// module start-up and the shut-down hook into the main window's first paint and close request.
#include <QApplication>

#include "gui/application.h"
#include "gui/main_window.h"
#include "gui/protocol_window.h"
#include "mainwindow/main_form.h"
#include "platform/clock.h"
#include "protocol/protocol_log.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  mirel::InitApplication(app);

  mirel::SteadyClock clock;
  mirel::ProtocolLog log(clock);
  mirel::WindowGeometry protocolPlacement({0, 330, 800, 167});
  mirel::ProtocolWindow protocolWindow(log, protocolPlacement);
  log.OpenFile();
  protocolWindow.show();

  mirel::MainForm form;
  mirel::MainWindow mainWindow(form);
  mainWindow.onCloseRequested = [&] { protocolWindow.close(); };
  mainWindow.show();
  return QApplication::exec();
}
