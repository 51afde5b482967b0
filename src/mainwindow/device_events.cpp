// The watcher threads' messages to the main window: a lost module and a new exchange state.
#include "mainwindow/tform1.h"

namespace mirel {

void TForm1::StartWatchers() {
  for (auto& port : Link.Port) {
    if (port != nullptr) port->Resume();
  }
}

}  // namespace mirel
