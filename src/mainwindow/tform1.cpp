#include "mainwindow/tform1.h"

namespace mirel {

TForm1::TForm1(ProgramServices& services)
    : Link(services.link, Records, services.identificationText),
      Commands(Records, Link),
      Exchange(Records, Commands),
      services_(services) {
  // Without a window, a close request runs the shut-down directly; the Qt window replaces this
  // handler by its own close, whose close event runs the shut-down.
  Form.SetCloseHandler([this] { FormClose(); });
  if (MenuItem* exit = Form.FindMenuItem("Exit1")) exit->SetClickHandler([this] { Form.Close(); });
  WireConfigurationMenu();
}

// The port objects' destructors stop and join their watcher threads before anything else of the
// window goes away.
TForm1::~TForm1() {
  for (auto& port : Link.Port) port.reset();
}

}  // namespace mirel
