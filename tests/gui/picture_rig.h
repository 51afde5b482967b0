// The program as the operator sees it, for pictures of its windows: the demo's working folder
// (its mirel.ini and characteristic files) in a fresh folder, both modules emulated, the main
// window brought up through the real start-up, which loads the whole configuration. Pictures go
// to the build's pictures/ folder.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "gui/main_window.h"
#include "gui/qt_ui_dispatcher.h"
#include "mainwindow/tform1.h"
#include "support/rig.h"

namespace mirel::test {

class PictureRig {
 public:
  // Brings the program up; Started() tells whether both modules were identified.
  PictureRig();
  ~PictureRig();
  PictureRig(const PictureRig&) = delete;
  PictureRig& operator=(const PictureRig&) = delete;

  bool Started() const { return started_; }
  // Switches to mode from its menu item, as the operator does: the mode sends what it uses of
  // the whole configuration that the start-up loaded (in PSTN, which uses every section) and
  // shows its panel. The mode in force stays as it is.
  void EnterMode(OperatingMode mode);
  // Saves a picture of the widget as pictures/<name>.png and returns whether it was written.
  static bool Save(QWidget& widget, const std::string& name);

  UiActivity activity;
  QtUiDispatcher ui{activity};
  // The steady clock: the watchers run, and a manual clock would race them.
  Rig rig{{.clock = RigClock::kSteady,
           .moduleA = true,
           .moduleB = true,
           .pacing = emu::Pacing::LineSpeed,
           .folder = RigFolder::kFresh,
           .dispatcher = &ui,
           .protocolFile = "Protocol.txt",
           .start = RigStart::kWindow}};
  TForm1& core = *rig.window;
  std::unique_ptr<MainWindow> mainWindow;

 private:
  bool started_ = false;
};

}  // namespace mirel::test
