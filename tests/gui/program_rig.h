// The program as the operator sees it: the demo's working folder (its mirel.ini and
// characteristic files) in a fresh folder, both modules emulated, and the program's objects wired
// as its entry wires them — the Qt services and clock, the protocol window, the main window, the
// dialogs and their windows — brought up through the real start-up at the first paint, which
// loads the whole configuration. Pictures go to the build's pictures/ folder.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "gui/main_window.h"
#include "gui/protocol_window.h"
#include "gui/qt_operator_services.h"
#include "gui/qt_ui_clock.h"
#include "gui/qt_ui_dispatcher.h"
#include "mainwindow/tform1.h"
#include "platform/clock.h"
#include "platform/ui_activity.h"
#include "support/rig.h"

namespace mirel::test {

class ProgramRig {
 public:
  // Brings the program up; Started() tells whether both modules were identified.
  ProgramRig();
  ~ProgramRig();
  ProgramRig(const ProgramRig&) = delete;
  ProgramRig& operator=(const ProgramRig&) = delete;

  bool Started() const { return started_; }
  // Switches to mode from its menu item, as the operator does: the mode sends what it uses of
  // the whole configuration that the start-up loaded (in PSTN, which uses every section) and
  // shows its panel. The mode in force stays as it is.
  void EnterMode(OperatingMode mode);
  // The widget that shows a button or label of the panel, or nullptr.
  QWidget* WidgetOf(const Panel& panel, const std::string& controlName) const;
  // Saves a picture of the widget as pictures/<name>.png and returns whether it was written.
  static bool Save(QWidget& widget, const std::string& name);

  UiActivity activity;
  QtUiDispatcher ui{activity};
  QtOperatorServices operatorServices{ui, activity};
  SteadyClock steadyClock;  // the watchers run: a manual clock would race them
  QtUiClock clock{steadyClock, activity};
  // Unpaced: a module has taken every byte of a command when the command returns.
  Rig rig{{.clock = RigClock::kSteady,
           .moduleA = true,
           .moduleB = true,
           .pacing = emu::Pacing::Unpaced,
           .folder = RigFolder::kFresh,
           .dispatcher = &ui,
           .operatorServices = &operatorServices,
           .programClock = &clock,
           .activity = &activity,
           .protocolFile = "Protocol.txt",
           .start = RigStart::kWindow}};
  TForm1& core = *rig.window;
  std::unique_ptr<ProtocolWindow> protocolWindow;
  std::unique_ptr<MainWindow> mainWindow;

 private:
  bool started_ = false;
};

}  // namespace mirel::test
