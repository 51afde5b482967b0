#include "app/headless_run.h"

#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "app/program.h"
#include "headless/headless_operator.h"
#include "mainwindow/exit_codes.h"

namespace mirel {

int RunHeadless(const CommandLine& commandLine, QCoreApplication& app) {
  StartSettings settings = ReadStartSettings(commandLine);
  settings.remote = remote::ForHeadless(settings.remote);
  if (!settings.remote.enabled) {
    std::fputs(
        "mirel: --headless needs the remote-control server, which has no address to "
        "listen on\n",
        stderr);
    return kExitRemoteServerFailed;
  }
  // A reader of standard output that went away loses its copy of the protocol, nothing else.
  std::signal(SIGPIPE, SIG_IGN);

  UiThread thread;
  thread.log.CopyLinesTo(stdout);
  HeadlessOperatorServices desk;
  Program program(settings, thread, desk, /*headless=*/true);
  TForm1& core = program.core;
  core.ProtocolFormCreate();
  core.FormCreate();  // an invalid configuration ends the process here
  core.CreateDialogs();
  program.CloseOnTerminationSignals(app);
  // The start-up runs from the event loop, as the desk's does at its first paint, so that a
  // signal during it is taken in its waits.
  QTimer::singleShot(0, &app, [&program, &core] {
    if (!program.StartUp()) {
      core.Form.Close(kExitRemoteServerFailed,
                      "the remote-control server did not start on " + program.ServerFailure());
    }
  });
  return QCoreApplication::exec();
}

}  // namespace mirel
