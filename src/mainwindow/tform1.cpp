#include "mainwindow/tform1.h"

#include <utility>

namespace mirel {

TForm1::TForm1(ProgramServices& services)
    : Link(services.link, Records, services.identificationText),
      Commands(Records, Link),
      Exchange(Records, Commands),
      Poller(Link, Exchange),
      services_(services) {
  // Every close request, from the core or from the window (close box, signals), comes here.
  Form.SetCloseHandler([this] { RequestClose(); });
  WireMenus();
  WireBlockButtons();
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

void TForm1::WireMenus() {
  const std::pair<const char*, void (TForm1::*)()> items[] = {
      {"Read", &TForm1::ReadClick},     {"N1", &TForm1::N1Click},
      {"A1", &TForm1::A1Click},         {"B1", &TForm1::B1Click},
      {"N4", &TForm1::N4Click},         {"nPSTN", &TForm1::nPSTNClick},
      {"nTF2", &TForm1::nTF2Click},     {"nTF24", &TForm1::nTF24Click},
      {"nTF4", &TForm1::nTF4Click},     {"nLL4", &TForm1::nLL4Click},
      {"Krato2", &TForm1::Krato2Click}, {"N15", &TForm1::Krato2Click},
      {"Man", &TForm1::ManClick},       {"About1", &TForm1::About1Click},
      {"Exit1", &TForm1::Exit1Click}};
  for (const auto& [name, handler] : items) {
    if (MenuItem* item = Form.FindMenuItem(name)) {
      item->SetClickHandler(
          [this, handler = handler] { OperatorClick([this, handler] { (this->*handler)(); }); });
    }
  }
  for (const ControlPoint& point : ControlPoints()) {
    Form.FindMenuItem(point.item)->SetClickHandler([this, &point] {
      OperatorClick([this, &point] { ControlPointClick(point); });
    });
  }
}

SettingsContext TForm1::Context() {
  return {Records, Commands, Protocol(), services_.link.operatorServices,
          [this](const std::string& reason) {
            Form.Close(kExitConfigurationRefused, "configuration refused: " + reason);
          }};
}

void TForm1::OperatorClick(std::function<void()> click) {
  if (holdClicks && holdClicks()) {
    heldClicks_.push_back(std::move(click));
    return;
  }
  click();
}

void TForm1::ReleaseHeldClicks() {
  if (heldClicks_.empty() || releasePosted_) return;
  releasePosted_ = true;
  services_.link.ui.Post([this] {
    releasePosted_ = false;
    RunHeldClicks();
  });
}

// Each click is taken off the queue before it runs: it may open a modal show, from whose event
// loop a campaign may hold the clicks again.
void TForm1::RunHeldClicks() {
  while (!heldClicks_.empty() && !Closing() && !(holdClicks && holdClicks())) {
    const std::function<void()> click = std::move(heldClicks_.front());
    heldClicks_.pop_front();
    click();
  }
}

}  // namespace mirel
