#include "program_rig.h"

#include <QAction>
#include <QDir>
#include <QPixmap>
#include <cstdio>
#include <filesystem>

#include "gui/panel_view.h"
#include "gui_test_support.h"

namespace mirel::test {

ProgramRig::ProgramRig() {
  for (const char* file : {"mirel.ini", "sip4.cma", "sip4.cmd"}) {
    std::filesystem::copy_file(std::filesystem::path(MIREL_DEMO_FILES) / file, file);
  }
  core.ProtocolFormCreate();
  protocolWindow = std::make_unique<ProtocolWindow>(rig.protocol, core.ProtocolPlacement);
  protocolWindow->show();
  core.FormCreate();
  core.CreateDialogs();
  mainWindow = std::make_unique<MainWindow>(core.Form);
  operatorServices.CreateDialogWindows(*core.Dialogs, *mainWindow);
  mainWindow->onCloseRequested = [this] { core.CloseByOperator(); };
  mainWindow->AddShowProtocolCommand(*protocolWindow);
  bool painted = false;
  mainWindow->onFirstPaint = [this, &painted] {
    core.FormPaint();
    painted = true;
  };
  mainWindow->show();
  started_ = RunEventsUntil([&] { return painted; }) && core.Link.IsModulePresent(0) != 0 &&
             core.Link.IsModulePresent(1) != 0;
  mainWindow->onFirstPaint = {};
}

// The windows let go of the form and the dialogs before the core goes.
ProgramRig::~ProgramRig() {
  mainWindow.reset();
  protocolWindow.reset();
}

void ProgramRig::EnterMode(OperatingMode mode) {
  QAction* item = mainWindow->ActionFor(core.Form.ModeMenuItem(mode).Name());
  if (item != nullptr) item->trigger();
}

QWidget* ProgramRig::WidgetOf(const Panel& panel, const std::string& controlName) const {
  PanelView* view = mainWindow->ViewFor(panel);
  return view != nullptr ? view->findChild<QWidget*>(QString::fromStdString(controlName)) : nullptr;
}

bool ProgramRig::Save(QWidget& widget, const std::string& name) {
  const QDir folder(QStringLiteral(MIREL_PICTURES_DIR));
  if (!folder.mkpath(QStringLiteral("."))) return false;
  const QString path =
      folder.absoluteFilePath(QString::fromStdString(name) + QStringLiteral(".png"));
  const bool saved = widget.grab().save(path);
  std::printf("picture %s: %s\n", saved ? "saved" : "NOT saved", path.toStdString().c_str());
  return saved;
}

}  // namespace mirel::test
