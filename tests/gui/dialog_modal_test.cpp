// The modal show of the dialogs' windows: placed where the caller asks, reused from one show to the
// next, nested (TCRel asks TQuest), and closed by the operator inside the nested event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialogs.h"
#include "gui/dialog_view.h"
#include "gui/qt_operator_services.h"
#include "gui/qt_ui_dispatcher.h"
#include "platform/ui_activity.h"
#include "support/temp_dir.h"

namespace mirel {
namespace {

// Plays the operator: each dialog window that shows gets the next step, run from its own modal
// event loop.
class ModalOperator : public QObject {
 public:
  using Step = std::function<void(DialogView&)>;

  explicit ModalOperator(std::vector<Step> steps) : steps_(steps.begin(), steps.end()) {
    qApp->installEventFilter(this);
  }
  ~ModalOperator() override { qApp->removeEventFilter(this); }

  // Of each window as it showed: caption and position.
  std::vector<std::string> captions;
  std::vector<QPoint> positions;
  std::vector<DialogView*> windows;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<DialogView*>(watched);
    if (window == nullptr || event->type() != QEvent::Show) return false;
    captions.push_back(window->windowTitle().toStdString());
    positions.push_back(window->pos());
    windows.push_back(window);
    if (steps_.empty()) {
      ADD_FAILURE() << "no step for " << captions.back();
      QTimer::singleShot(0, window, &QWidget::close);
    } else {
      QTimer::singleShot(0, window, [window, step = steps_.front()] { step(*window); });
      steps_.pop_front();
    }
    return false;
  }

 private:
  std::deque<Step> steps_;
};

template <typename Widget>
Widget& Find(DialogView& window, const char* name) {
  auto* widget = window.findChild<Widget*>(QString::fromUtf8(name));
  if (widget == nullptr) throw std::logic_error(std::string("no widget ") + name);
  return *widget;
}

ModalOperator::Step Press(const char* button) {
  return [button](DialogView& window) { Find<QPushButton>(window, button).click(); };
}

class DialogModalTest : public testing::Test {
 protected:
  void SetUp() override {
    owner_.resize(792, 353);
    owner_.show();
    services_.CreateDialogWindows(dialogs_, owner_);
  }

  test::TempDir folder_;
  UiActivity activity_;
  QtUiDispatcher dispatcher_{activity_};
  QtOperatorServices services_{dispatcher_, activity_};
  ChannelSettings work_;
  ModuleInfoBlock moduleInfo_[2] = {};
  Dialogs dialogs_{services_, work_, moduleInfo_};
  QMainWindow owner_;
};

// Channel A's and then channel B's attenuator dialog: the same window, moved sideways only.
TEST_F(DialogModalTest, ShownAtTheCallersLeftAndReused) {
  TCSetRestParm& dialog = dialogs_.CSetRestParm;
  ModalOperator operatorPlays(
      {Press("Установить"), [](DialogView& window) { QTest::keyClick(&window, Qt::Key_Escape); }});
  dialog.MoveTo(42);
  services_.ShowModal(dialog);
  EXPECT_TRUE(dialogs_.Flags.ApplyRequested);
  EXPECT_FALSE(dialogs_.Flags.CloseRequested);
  dialog.MoveTo(246);
  services_.ShowModal(dialog);
  EXPECT_FALSE(dialogs_.Flags.ApplyRequested);
  EXPECT_TRUE(dialogs_.Flags.CloseRequested);

  ASSERT_EQ(operatorPlays.positions.size(), 2u);
  EXPECT_EQ(operatorPlays.positions[0].x(), 42);
  EXPECT_EQ(operatorPlays.positions[1].x(), 246);
  EXPECT_EQ(operatorPlays.positions[1].y(), operatorPlays.positions[0].y());
  EXPECT_EQ(operatorPlays.windows[0], operatorPlays.windows[1]);
  EXPECT_EQ(operatorPlays.windows[0]->parentWidget(), &owner_);
  EXPECT_FALSE(operatorPlays.windows[0]->isVisible());
}

// OK with a changed code asks for confirmation in a second modal window on top of the first.
TEST_F(DialogModalTest, RelayCodesConfirmedInANestedShow) {
  ModalOperator operatorPlays({[](DialogView& window) {
                                 QLineEdit& box = Find<QLineEdit>(window, "Edit2");
                                 box.selectAll();
                                 QTest::keyClicks(&box, "1ff");
                                 Find<QPushButton>(window, "OK").click();
                               },
                               Press("Да")});
  services_.ShowModal(dialogs_.CRel);
  EXPECT_EQ(operatorPlays.captions,
            (std::vector<std::string>{"Непосредственное управление реле", "Подтверждение"}));
  EXPECT_TRUE(dialogs_.RelayConfirmed);
  EXPECT_EQ(dialogs_.RelayCodes[1], 0x1FF);
  EXPECT_FALSE(dialogs_.CRel.Shown());
  EXPECT_FALSE(dialogs_.Quest.Shown());
}

// A dialog that was not given a window at start-up gets one for its show only.
TEST_F(DialogModalTest, DialogWithoutAWindowGetsOneForItsShow) {
  TCWarn warning(services_);
  ModalOperator operatorPlays({Press("OK")});
  services_.ShowModal(warning);
  EXPECT_FALSE(warning.Shown());
  ASSERT_EQ(operatorPlays.captions, std::vector<std::string>{" "});
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* view = qobject_cast<DialogView*>(window);
    EXPECT_TRUE(view == nullptr || &view->Model() != &warning);
  }
}

}  // namespace
}  // namespace mirel
