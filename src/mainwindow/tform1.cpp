#include "mainwindow/tform1.h"

namespace mirel {

TForm1::TForm1(ProgramServices& services)
    : Link(services.link, Records, services.identificationText),
      Commands(Records, Link),
      Exchange(Records, Commands),
      Poller(Link, Exchange),
      services_(services) {
  // Every close request, from the core or from the window (close box, signals), comes here.
  Form.SetCloseHandler([this] { RequestClose(); });
  if (MenuItem* exit = Form.FindMenuItem("Exit1")) exit->SetClickHandler([this] { Form.Close(); });
  WireConfigurationMenu();
}

// Both watchers are told to stop before either is awaited: a running one polls both ports, so no
// port object may go while the other watcher still runs.
TForm1::~TForm1() {
  for (auto& port : Link.Port) {
    if (port != nullptr) port->Terminate();
  }
  for (auto& port : Link.Port) {
    if (port != nullptr) port->WaitFor();
  }
  for (auto& port : Link.Port) port.reset();
}

}  // namespace mirel
