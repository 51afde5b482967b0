#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "gui/qt_operator_services.h"
#include "gui/qt_ui_dispatcher.h"
#include "gui_test_support.h"

namespace mirel {
namespace {

TEST(QtUiDispatcherTest, SendOnTheUiThreadRunsAtOnce) {
  QtUiDispatcher dispatcher;
  bool ran = false;
  dispatcher.Send([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(QtUiDispatcherTest, SendFromAnotherThreadRunsOnTheUiThreadAndWaits) {
  QtUiDispatcher dispatcher;
  QThread* uiThread = QThread::currentThread();
  std::atomic<bool> ranOnUiThread{false};
  std::atomic<bool> sawResultAfterSend{false};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    int value = 0;
    dispatcher.Send([&] {
      ranOnUiThread = QThread::currentThread() == uiThread;
      value = 42;
    });
    sawResultAfterSend = value == 42;
    finished = true;
  });
  EXPECT_TRUE(test::RunEventsUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_TRUE(ranOnUiThread);
  EXPECT_TRUE(sawResultAfterSend);
}

TEST(QtUiDispatcherTest, PostQueuesInOrderAndReturnsAtOnce) {
  QtUiDispatcher dispatcher;
  std::vector<int> order;
  dispatcher.Post([&] { order.push_back(1); });
  std::thread worker([&] { dispatcher.Post([&] { order.push_back(2); }); });
  worker.join();
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(test::RunEventsUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// Answers every warning box as soon as it shows, remembering what it said.
class BoxAnswerer : public QObject {
 public:
  BoxAnswerer() { qApp->installEventFilter(this); }
  ~BoxAnswerer() override { qApp->removeEventFilter(this); }

  QStringList seen;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box != nullptr && event->type() == QEvent::Show) {
      seen << box->windowTitle() + QLatin1Char('|') + box->text();
      QTimer::singleShot(0, box, &QMessageBox::accept);
    }
    return false;
  }
};

TEST(QtOperatorServicesTest, MessageBoxFromAnyThreadShowsCaptionAndText) {
  QtUiDispatcher dispatcher;
  QtOperatorServices services(dispatcher);
  BoxAnswerer answerer;
  services.MessageBox("Init_bad_handle", "Не удаётся открыть порт");
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    services.Beep();
    services.MessageBox("COM2", "Отказано в доступе");
    finished = true;
  });
  EXPECT_TRUE(test::RunEventsUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_EQ(answerer.seen,
            (QStringList{QString::fromUtf8("Init_bad_handle|Не удаётся открыть порт"),
                         QString::fromUtf8("COM2|Отказано в доступе")}));
}

}  // namespace
}  // namespace mirel
