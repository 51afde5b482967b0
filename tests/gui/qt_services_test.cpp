#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "gui/qt_operator_services.h"
#include "gui/qt_ui_dispatcher.h"
#include "gui_test_support.h"
#include "support/temp_dir.h"

namespace mirel {
namespace {

TEST(QtUiDispatcherTest, SendOnTheUiThreadRunsAtOnce) {
  UiActivity activity;
  QtUiDispatcher dispatcher(activity);
  bool ran = false;
  dispatcher.Send([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(QtUiDispatcherTest, SendFromAnotherThreadRunsOnTheUiThreadAndWaits) {
  UiActivity activity;
  QtUiDispatcher dispatcher(activity);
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
  UiActivity activity;
  QtUiDispatcher dispatcher(activity);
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
  UiActivity activity;
  QtUiDispatcher dispatcher(activity);
  QtOperatorServices services(dispatcher, activity);
  BoxAnswerer answerer;
  services.MessageBox("Init_bad_handle", "Не удаётся открыть порт");
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    services.Beep();
    services.MessageBox("COM2", "Отказано в доступе");
    finished = true;
  });
  // The box from the worker is queued: the worker may finish before the box shows.
  EXPECT_TRUE(test::RunEventsUntil([&] { return finished.load() && answerer.seen.size() == 2; }));
  worker.join();
  EXPECT_EQ(answerer.seen,
            (QStringList{QString::fromUtf8("Init_bad_handle|Не удаётся открыть порт"),
                         QString::fromUtf8("COM2|Отказано в доступе")}));
}

TEST(QtNameFiltersTest, DescriptionsWithTheirPatternsAndStarDotStarForEveryFile) {
  EXPECT_EQ(QtNameFilters("Файлы конфигурации (*.ini)|*.ini|Все файлы (*.*)|*.*"),
            (QStringList{QString::fromUtf8("Файлы конфигурации (*.ini) (*.ini)"),
                         QString::fromUtf8("Все файлы (*.*) (*)")}));
  EXPECT_EQ(QtNameFilters("Tables|*.cma;*.cmd"), QStringList{"Tables (*.cma *.cmd)"});
  EXPECT_EQ(QtNameFilters(""), QStringList{});
}

constexpr char kConfigurationFilter[] = "Файлы конфигурации (*.ini)|*.ini|Все файлы (*.*)|*.*";

// Plays the operator of the file dialogs: each dialog that shows gets the next file name typed
// in and accepted (an empty name cancels); each question box the next answer.
class DialogOperator : public QObject {
 public:
  DialogOperator(QStringList names, QList<QMessageBox::StandardButton> answers)
      : names_(std::move(names)), answers_(std::move(answers)) {
    qApp->installEventFilter(this);
  }
  ~DialogOperator() override { qApp->removeEventFilter(this); }

  QStringList nameFilters;
  QStringList questions;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
      nameFilters = dialog->nameFilters();
      const QString name = names_.isEmpty() ? QString() : names_.takeFirst();
      QTimer::singleShot(0, dialog, [dialog, name] {
        if (name.isEmpty()) {
          dialog->reject();
        } else {
          dialog->selectFile(name);
          QMetaObject::invokeMethod(dialog, "accept");  // the operator's "Save" or "Open"
        }
      });
    } else if (auto* box = qobject_cast<QMessageBox*>(watched)) {
      questions << box->text();
      const QMessageBox::StandardButton answer =
          answers_.isEmpty() ? QMessageBox::No : answers_.takeFirst();
      QTimer::singleShot(0, box, [box, answer] { box->button(answer)->click(); });
    }
    return false;
  }

 private:
  QStringList names_;
  QList<QMessageBox::StandardButton> answers_;
};

class QtFileDialogTest : public testing::Test {
 protected:
  QString InFolder(const char* name) const {
    return QString::fromStdString(folder_.Path()) + QLatin1Char('/') + QLatin1String(name);
  }

  test::TempDir folder_;
  UiActivity activity_;
  QtUiDispatcher dispatcher_{activity_};
  QtOperatorServices services_{dispatcher_, activity_};
};

TEST_F(QtFileDialogTest, OpenReturnsTheFullNameOfTheChosenFile) {
  test::WriteFileBytes("saved.ini", "[WorkMode]\r\n");
  DialogOperator operatorPlays({InFolder("saved.ini")}, {});
  FileDialogOptions options;
  options.filter = kConfigurationFilter;
  EXPECT_EQ(services_.OpenFileDialog(options), InFolder("saved.ini").toStdString());
  EXPECT_EQ(operatorPlays.nameFilters, QtNameFilters(kConfigurationFilter));
}

TEST_F(QtFileDialogTest, CancelledDialogGivesNothing) {
  DialogOperator operatorPlays({QString()}, {});
  EXPECT_EQ(services_.OpenFileDialog({}), std::nullopt);
}

TEST_F(QtFileDialogTest, SaveAddsTheExtensionAndAsksBeforeCreating) {
  DialogOperator operatorPlays({InFolder("new"), InFolder("new")},
                               {QMessageBox::No, QMessageBox::Yes});
  const FileDialogOptions options{.filter = kConfigurationFilter,
                                  .defaultExtension = "ini",
                                  .promptOverwrite = true,
                                  .promptCreate = true,
                                  .hideReadOnly = true};
  // "No" to creating the file shows the dialog again; the second choice is confirmed.
  EXPECT_EQ(services_.SaveFileDialog(options), InFolder("new.ini").toStdString());
  ASSERT_EQ(operatorPlays.questions.size(), 2);
  EXPECT_TRUE(operatorPlays.questions[0].contains(InFolder("new.ini")));
}

TEST_F(QtFileDialogTest, SaveWithoutCreatePromptTakesANewFileAtOnce) {
  DialogOperator operatorPlays({InFolder("plain.ini")}, {});
  FileDialogOptions options;
  options.filter = kConfigurationFilter;
  EXPECT_EQ(services_.SaveFileDialog(options), InFolder("plain.ini").toStdString());
  EXPECT_TRUE(operatorPlays.questions.isEmpty());
}

}  // namespace
}  // namespace mirel
