#include "gui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/panel_view.h"
#include "gui/protocol_window.h"

namespace mirel {
namespace {

constexpr int kFontPixels = 11;
// The seven menus, whose captions carry their own blanks, fit the window's width side by side at
// this size (DejaVu Sans), the largest at which they do.
constexpr int kMenuFontPixels = 10;

QString ToQt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

MainWindow::MainWindow(MainForm& form, QWidget* parent) : QMainWindow(parent), form_(form) {
  setWindowTitle(ToQt(form_.Caption()));
  BuildMenuBar();
  setCentralWidget(BuildClientArea());

  form_.Notifier().SetListener([this](const FormElement& element) { OnFormChanged(element); });
  WindowGeometry& placement = form_.WindowPlacement();
  placement.SetListener([this](const WindowBounds& bounds) { ApplyWindowBounds(*this, bounds); });
  if (placement.IsSet()) {
    ApplyWindowBounds(*this, placement.Bounds());
  } else {
    resize(sizeHint());
  }
}

MainWindow::~MainWindow() {
  form_.Notifier().SetListener({});
  form_.WindowPlacement().SetListener({});
}

QWidget* MainWindow::BuildClientArea() {
  auto* client = new QWidget;
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* strip = new PanelView(form_.StatusStrip(), kFontPixels);
  strip->setFixedHeight(MainForm::kStripHeight);
  views_[&form_.StatusStrip()] = strip;
  column->addWidget(strip);

  // The five diagrams share one place; the model shows one of them.
  auto* diagrams = new QWidget;
  auto* stack = new QGridLayout(diagrams);
  stack->setContentsMargins(0, 0, 0, 0);
  for (OperatingMode mode : {OperatingMode::PSTN, OperatingMode::VF2, OperatingMode::VF24,
                             OperatingMode::VF4, OperatingMode::LL4}) {
    auto* view = new PanelView(form_.ModePanel(mode), kFontPixels);
    views_[&form_.ModePanel(mode)] = view;
    stack->addWidget(view, 0, 0);
  }
  column->addWidget(diagrams, 1);

  for (const auto& [panel, view] : views_) {
    for (int i = 0; i < panel->ChildCount(); ++i) viewOfChild_[&panel->Child(i)] = view;
    // The panels cover the client area, so the first paint reaches one of them.
    view->installEventFilter(this);
  }
  return client;
}

void MainWindow::BuildMenuBar() {
  QFont menuFont = menuBar()->font();
  menuFont.setPixelSize(kMenuFontPixels);
  menuBar()->setFont(menuFont);
  menuBar()->setStyleSheet(QStringLiteral("QMenuBar::item { padding: 2px 1px; }"));
  const MenuItem& root = form_.MainMenu();
  for (int i = 0; i < root.ItemCount(); ++i) {
    const MenuItem& item = root.Item(i);
    if (item.ItemCount() > 0) {
      QMenu* menu = menuBar()->addMenu(ToQt(item.Caption()));
      Register(item, menu->menuAction());
      AddMenuItems(*menu, item);
    } else {
      Register(item, menuBar()->addAction(ToQt(item.Caption())));
    }
  }
}

void MainWindow::AddMenuItems(QMenu& menu, const MenuItem& parent) {
  // Radio items look like radio items only inside an exclusive group; the model decides the marks.
  std::unordered_map<int, QActionGroup*> groups;
  for (int i = 0; i < parent.ItemCount(); ++i) {
    const MenuItem& item = parent.Item(i);
    if (item.IsSeparator()) {
      menu.addSeparator();
      continue;
    }
    QAction* action = nullptr;
    if (item.ItemCount() > 0) {
      QMenu* submenu = menu.addMenu(ToQt(item.Caption()));
      action = submenu->menuAction();
      AddMenuItems(*submenu, item);
    } else {
      action = menu.addAction(ToQt(item.Caption()));
    }
    if (item.IsRadio()) {
      QActionGroup*& group = groups[item.RadioGroup()];
      if (group == nullptr) {
        group = new QActionGroup(&menu);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
      }
      group->addAction(action);
    }
    Register(item, action);
  }
}

void MainWindow::Register(const MenuItem& item, QAction* action) {
  action->setObjectName(ToQt(item.Name()));
  action->setCheckable(item.IsRadio() || item.Checked());
  action->setChecked(item.Checked());
  action->setEnabled(item.Enabled());
  actions_[&item] = action;
  if (item.ItemCount() == 0) {
    connect(action, &QAction::triggered, this, [this, &item] { OnTriggered(item); });
  }
}

void MainWindow::OnTriggered(const MenuItem& item) {
  item.Click();
  // Qt moved the mark on the click; only the handler may, so show the model's marks again.
  if (item.Parent() != nullptr) SyncChecks(*item.Parent());
}

void MainWindow::SyncChecks(const MenuItem& parent) {
  for (int i = 0; i < parent.ItemCount(); ++i) {
    const MenuItem& item = parent.Item(i);
    auto found = actions_.find(&item);
    if (found != actions_.end()) found->second->setChecked(item.Checked());
  }
}

QAction* MainWindow::ActionFor(std::string_view itemName) const {
  const MenuItem* item = form_.MainMenu().Find(itemName);
  if (item == nullptr) return nullptr;
  auto found = actions_.find(item);
  return found != actions_.end() ? found->second : nullptr;
}

PanelView* MainWindow::ViewFor(const Panel& panel) const {
  auto found = views_.find(&panel);
  return found != views_.end() ? found->second : nullptr;
}

void MainWindow::OnFormChanged(const FormElement& element) {
  switch (element.Kind()) {
    case ElementKind::Label:
    case ElementKind::Button:
    case ElementKind::ProgressBar: {
      const auto& control = static_cast<const Control&>(element);
      auto found = viewOfChild_.find(&control);
      if (found != viewOfChild_.end()) found->second->Refresh(control);
      break;
    }
    case ElementKind::Panel:
      if (PanelView* view = ViewFor(static_cast<const Panel&>(element))) view->RefreshVisibility();
      break;
    case ElementKind::MenuItem: {
      const auto& item = static_cast<const MenuItem&>(element);
      auto found = actions_.find(&item);
      if (found == actions_.end()) break;
      found->second->setCheckable(found->second->isCheckable() || item.Checked());
      found->second->setChecked(item.Checked());
      found->second->setEnabled(item.Enabled());
      break;
    }
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (auto request = onCloseRequested) request();
}

void MainWindow::AddShowProtocolCommand(QWidget& window) {
  QAction* menu = ActionFor("ConfigurationFile");
  if (menu == nullptr || menu->menu() == nullptr) return;
  menu->menu()->addSeparator();
  QAction* show = menu->menu()->addAction(QStringLiteral("Показать окно протокола"));
  show->setObjectName(QStringLiteral("ShowProtocol"));
  show->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  connect(show, &QAction::triggered, &window, [&window] {
    window.show();
    window.raise();
    window.activateWindow();
  });
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  form_.WindowPlacement().Track(OuterBounds(*this));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  form_.WindowPlacement().Track(OuterBounds(*this));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && !painted_) {
    painted_ = true;
    // After the paint has finished: the start-up may show modal boxes or close the window,
    // which must not happen inside a paint event.
    QTimer::singleShot(0, this, [this] {
      if (auto startUp = onFirstPaint) startUp();
    });
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace mirel
