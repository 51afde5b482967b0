/*
 * Copies the demo configuration into the working folder, creates the core's forms, then shows the
 * main window and runs the event loop until its first paint has called FormPaint. Modes are then
 * entered through menu actions, and widgets are grabbed into PNG files.
 */
#include "picture_rig.h"

#include <QAction>
#include <QDir>
#include <QPixmap>
#include <cstdio>
#include <filesystem>

#include "gui_test_support.h"

namespace mirel::test {

PictureRig::PictureRig() {
  for (const char* file : {"mirel.ini", "sip4.cma", "sip4.cmd"}) {
    // The relative target lands in the current folder, and copy_file throws if the file already
    // exists there.
    std::filesystem::copy_file(std::filesystem::path(MIREL_DEMO_FILES) / file, file);
  }
  core.ProtocolFormCreate();
  core.FormCreate();
  mainWindow = std::make_unique<MainWindow>(core.Form);
  bool painted = false;
  mainWindow->onFirstPaint = [this, &painted] {
    core.FormPaint();
    painted = true;
  };
  mainWindow->show();
  started_ = RunEventsUntil([&] { return painted; }) && core.Link.IsModulePresent(0) != 0 &&
             core.Link.IsModulePresent(1) != 0;
  // The callback refers to the local painted, so it must not outlive this constructor.
  mainWindow->onFirstPaint = {};
}

PictureRig::~PictureRig() { mainWindow.reset(); }

void PictureRig::EnterMode(OperatingMode mode) {
  QAction* item = mainWindow->ActionFor(core.Form.ModeMenuItem(mode).Name());
  if (item != nullptr) item->trigger();
}

bool PictureRig::Save(QWidget& widget, const std::string& name) {
  const QDir folder(QStringLiteral(MIREL_PICTURES_DIR));
  if (!folder.mkpath(QStringLiteral("."))) return false;
  const QString path =
      folder.absoluteFilePath(QString::fromStdString(name) + QStringLiteral(".png"));
  const bool saved = widget.grab().save(path);
  std::printf("picture %s: %s\n", saved ? "saved" : "NOT saved", path.toStdString().c_str());
  return saved;
}

}  // namespace mirel::test
