// The main window (`TForm1`): renders a MainForm — the menu bar from its menu tree, the port
// strip, the block-diagram panels — and hands the operator's clicks to the model's handlers.
//
// Thread safety: user-interface thread only.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "mainwindow/main_form.h"

class QAction;
class QMenu;

namespace mirel {

class PanelView;

class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  // Takes the form's change listener; the form must outlive the window. The client area starts
  // at 792 × 353 unless the form's placement was set, which the window then follows.
  explicit MainWindow(MainForm& form, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Runs for every close event of the window (its close box, close()); the window itself stays
  // open: the program hands the request to the form, whose shut-down ends the process.
  std::function<void()> onCloseRequested;
  // Runs once, on the user-interface thread, right after the window was painted for the first
  // time (the module start-up hooks in here).
  std::function<void()> onFirstPaint;

  // Adds the command that shows window (the protocol window) again after the operator closed
  // it: the last item of the configuration menu, "Показать окно протокола", Ctrl+L.
  void AddShowProtocolCommand(QWidget& window);

  // The action that shows a menu item (for a submenu, its entry in the parent menu), or nullptr.
  QAction* ActionFor(std::string_view itemName) const;
  PanelView* ViewFor(const Panel& panel) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenuBar();
  void AddMenuItems(QMenu& menu, const MenuItem& parent);
  void Register(const MenuItem& item, QAction* action);
  void OnTriggered(const MenuItem& item);
  void SyncChecks(const MenuItem& parent);
  void OnFormChanged(const FormElement& element);
  QWidget* BuildClientArea();

  MainForm& form_;
  std::unordered_map<const MenuItem*, QAction*> actions_;
  std::unordered_map<const Panel*, PanelView*> views_;
  std::unordered_map<const Control*, PanelView*> viewOfChild_;
  bool painted_ = false;
};

}  // namespace mirel
