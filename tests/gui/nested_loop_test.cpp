// The program's windows and services as it runs them, against two emulated modules: a close
// request that arrives inside a nested event loop — a message box, a file dialog, a modal
// dialog, a wait of the start-up — waits until the operation that opened it has returned, and
// then ends the program through the whole shut-down. While an operation waits, the windows
// repaint, the busy cursor shows, and hand-overs from other threads are held.
#include <gtest/gtest.h>
#include <signal.h>

#include <QAbstractScrollArea>
#include <QCursor>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "emulator_serial.h"
#include "gui/dialog_view.h"
#include "gui/main_window.h"
#include "gui/protocol_view.h"
#include "gui/protocol_window.h"
#include "gui/qt_operator_services.h"
#include "gui/qt_ui_clock.h"
#include "gui/qt_ui_dispatcher.h"
#include "gui/re_reception_plot_window.h"
#include "gui/termination_signals.h"
#include "gui_test_support.h"
#include "mainwindow/tform1.h"
#include "pelta_module.h"
#include "support/temp_dir.h"
#include "support/working_configuration.h"

namespace mirel {
namespace {

using Lines = std::vector<std::string>;
using test::OnShow;

const std::string kEndLine = "Завершение работы программы Mirel";
const Lines kShutDownOfBoth = {"COM1: Канал деинициализирован", "COM2: Канал деинициализирован",
                               kEndLine};

// A module's port whose next reading of the modem lines fails when the test says so; everything
// else goes to the emulated module.
class FailingLines final : public SerialBackend {
 public:
  FailingLines(std::unique_ptr<SerialBackend> port, std::atomic<bool>& failNext)
      : port_(std::move(port)), failNext_(failNext) {}

  void SetWakeSignal(WakeSignal* signal) override { port_->SetWakeSignal(signal); }
  int32_t MsToUnsignalledInput() override { return port_->MsToUnsignalledInput(); }
  bool Open() override { return port_->Open(); }
  bool IsOpen() const override { return port_->IsOpen(); }
  bool Configure(const LineSettings& settings) override { return port_->Configure(settings); }
  bool GetModemLines(ModemLines& lines) override {
    return !failNext_.exchange(false) && port_->GetModemLines(lines);
  }
  DsrReport TakeDsrChange(DsrChange& change) override { return port_->TakeDsrChange(change); }
  bool QueuedInput(int& count) override { return port_->QueuedInput(count); }
  bool ReadByte(uint8_t& byte) override { return port_->ReadByte(byte); }
  bool WriteByte(uint8_t byte) override { return port_->WriteByte(byte); }
  bool Purge() override { return port_->Purge(); }
  bool ClearError() override { return port_->ClearError(); }
  void Close() override { port_->Close(); }
  std::string LastErrorText() const override { return "Ошибка ввода-вывода"; }

 private:
  std::unique_ptr<SerialBackend> port_;
  std::atomic<bool>& failNext_;
};

class FailingLinesFactory final : public SerialPortFactory {
 public:
  explicit FailingLinesFactory(SerialPortFactory& ports) : ports_(ports) {}
  std::unique_ptr<SerialBackend> Create(const std::string& comName) override {
    return std::make_unique<FailingLines>(ports_.Create(comName), failNextLineRead);
  }
  std::atomic<bool> failNextLineRead{false};

 private:
  SerialPortFactory& ports_;
};

class NestedLoopTest : public ::testing::Test {
 protected:
  // The manual clock runs a module's waits in no wall time; the watchers need the real one.
  explicit NestedLoopTest(std::unique_ptr<Clock> base = std::make_unique<ManualClock>())
      : base_(std::move(base)) {
    modules.Connect("COM1", module[0]);
    modules.Connect("COM2", module[1]);
    test::WriteFileBytes("mirel.ini", test::WorkingConfiguration());
  }

  // The windows and the core in the order of the program's entry; the module start-up is the
  // test's to run.
  void CreateWindows() {
    core = std::make_unique<TForm1>(services);
    core->ProtocolFormCreate();
    protocolWindow = std::make_unique<ProtocolWindow>(protocol, core->ProtocolPlacement);
    protocolWindow->show();
    core->FormCreate();
    mainWindow = std::make_unique<MainWindow>(core->Form);
    mainWindow->onCloseRequested = [this] { core->CloseByOperator(); };
    mainWindow->AddShowProtocolCommand(*protocolWindow);
  }

  // Both modules opened and identified, without the watchers (they do not mix with the manual
  // clock), and the main window shown.
  void BringUpWithoutWatchers() {
    CreateWindows();
    for (int channel = 0; channel < 2; ++channel) {
      core->Link.Port[channel] = std::make_unique<SIM>(services.link, channel + 1, 19200);
      ASSERT_EQ(core->Link.IdentifyModule(channel), 1);
    }
    mainWindow->show();
    for (emu::PeltaModule& m : module) m.ClearLogs();
  }

  // Runs operation from the event loop, as a menu or block handler runs, and serves events until
  // the program asked to end.
  void RunOperationUntilTheEnd(const std::function<void()>& operation) {
    QTimer::singleShot(0, [this, operation] {
      operation();
      protocol.WriteProtocol(kOperationReturned);
    });
    ASSERT_TRUE(test::RunEventsUntil([this] { return !exitCodes.empty(); }, 60000));
  }

  Lines Texts() const {
    Lines texts;
    for (const std::string_view line : protocol.Lines()) texts.emplace_back(line.substr(21));
    return texts;
  }
  Lines Tail(size_t count) const {
    const Lines all = Texts();
    return Lines(all.end() - static_cast<std::ptrdiff_t>(std::min(count, all.size())), all.end());
  }
  // The command codes a module received, in order.
  std::vector<int> Codes(int channel) const {
    std::vector<int> codes;
    for (const emu::CommandRecord& command : module[channel].Commands())
      codes.push_back(command.code);
    return codes;
  }

  static constexpr const char* kOperationReturned = "операция завершена";

  test::TempDir folder;
  std::unique_ptr<Clock> base_;
  emu::PeltaModule module[2]{emu::PeltaModule(*base_), emu::PeltaModule(*base_)};
  emu::EmulatorPortFactory modules;
  FailingLinesFactory ports{modules};
  UiActivity activity;
  QtUiClock clock{*base_, activity};
  QtUiDispatcher ui{activity};
  QtOperatorServices operatorServices{ui, activity};
  ProtocolLog protocol{clock};
  std::vector<int> exitCodes;
  ProgramServices services{.link = {clock, ports, operatorServices, ui, protocol},
                           .identificationText = std::string(kIdentificationText),
                           .endProcess = [this](int code) { exitCodes.push_back(code); },
                           .activity = &activity};
  std::unique_ptr<TForm1> core;
  std::unique_ptr<ProtocolWindow> protocolWindow;
  std::unique_ptr<MainWindow> mainWindow;
};

constexpr int kNonLinearityCode = static_cast<int>(emu::CommandCode::NonLinearity);
constexpr int kShutdownCode = static_cast<int>(emu::CommandCode::Shutdown);

// The box comes while the command holds its channel's command lock (in its ready wait), which
// the shut-down's command 11 to the same channel needs too.
TEST_F(NestedLoopTest, TheCloseBoxInsideTheBoxOfAModuleCommandEndsTheProgramAfterTheCommand) {
  BringUpWithoutWatchers();
  QStringList boxes;
  OnShow<QMessageBox> closeBox([&](QMessageBox& box) {
    boxes << box.windowTitle();
    mainWindow->close();
  });
  RunOperationUntilTheEnd([&] {
    ports.failNextLineRead = true;
    EXPECT_NE(core->Commands.SetNonLinearity(1.0f, 0), 0);
  });
  EXPECT_EQ(boxes, QStringList{"LastError - SIOGetch"});
  Lines expected = {kOperationReturned};
  expected.insert(expected.end(), kShutDownOfBoth.begin(), kShutDownOfBoth.end());
  EXPECT_EQ(Tail(4), expected);
  EXPECT_EQ(Codes(0), (std::vector<int>{kNonLinearityCode, kShutdownCode}));
  EXPECT_EQ(Codes(1), std::vector<int>{kShutdownCode});
  EXPECT_EQ(exitCodes, std::vector<int>{kExitOperator});
}

TEST_F(NestedLoopTest, ASignalInsideAFileDialogCancelsItAndEndsTheProgramAfterTheMenuCommand) {
  BringUpWithoutWatchers();
  ASSERT_TRUE(InstallTerminationSignals(*mainWindow, [this] { core->Form.Close(); }));
  int dialogs = 0;
  OnShow<QFileDialog> signal([&](QFileDialog&) {
    ++dialogs;
    raise(SIGTERM);
  });
  RunOperationUntilTheEnd([&] { mainWindow->ActionFor("Read")->trigger(); });
  EXPECT_EQ(dialogs, 1);
  Lines expected = {kOperationReturned};
  expected.insert(expected.end(), kShutDownOfBoth.begin(), kShutDownOfBoth.end());
  EXPECT_EQ(Tail(4), expected) << "nothing was read";
  EXPECT_EQ(Codes(0), std::vector<int>{kShutdownCode});
  EXPECT_EQ(Codes(1), std::vector<int>{kShutdownCode});
  EXPECT_EQ(exitCodes, std::vector<int>{kExitOperator});
}

// The close box of the main window while the relay dialog asks for its confirmation: both
// dialogs close as by their title bars (nothing is confirmed), and the program ends once the
// operation that showed them has returned.
TEST_F(NestedLoopTest, TheCloseBoxInsideNestedDialogsEndsTheProgramAfterThem) {
  BringUpWithoutWatchers();
  core->CreateDialogs();
  operatorServices.CreateDialogWindows(*core->Dialogs, *mainWindow);
  std::vector<std::string> shown;
  OnShow<DialogView> operatorActs([&](DialogView& window) {
    shown.push_back(window.windowTitle().toStdString());
    if (shown.size() > 1) {
      mainWindow->close();
      return;
    }
    auto* code = window.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    code->selectAll();
    QTest::keyClicks(code, QStringLiteral("20"));
    window.findChild<QPushButton*>(QStringLiteral("OK"))->click();
  });
  bool openAfterwards = true;
  RunOperationUntilTheEnd([&] {
    operatorServices.ShowModal(core->Dialogs->CRel);
    openAfterwards = core->Dialogs->CRel.Shown() || core->Dialogs->Quest.Shown();
  });
  EXPECT_EQ(shown, (std::vector<std::string>{"Непосредственное управление реле", "Подтверждение"}));
  EXPECT_FALSE(openAfterwards);
  EXPECT_FALSE(core->ControlState.Active);
  Lines expected = {kOperationReturned};
  expected.insert(expected.end(), kShutDownOfBoth.begin(), kShutDownOfBoth.end());
  EXPECT_EQ(Tail(4), expected);
  EXPECT_EQ(exitCodes, std::vector<int>{kExitOperator});
}

// The close box of the main window while the plot of the re-reception sections is open over the
// impairment dialog: the plot and the dialog close (nothing is applied), and the program ends once
// the block handler that showed them has returned.
TEST_F(NestedLoopTest, TheCloseBoxWhileThePlotIsOpenEndsTheProgramAfterTheBlockHandler) {
  BringUpWithoutWatchers();
  core->CreateDialogs();
  operatorServices.CreateDialogWindows(*core->Dialogs, *mainWindow);
  OnShow<DialogView> operatorActs([&](DialogView& window) {
    window.findChild<QPushButton*>(QStringLiteral("График…"))->click();
  });
  int plots = 0;
  bool plotCancelled = false;
  OnShow<ReReceptionPlotWindow> closeBox([&](ReReceptionPlotWindow& plot) {
    ++plots;
    mainWindow->close();
    plotCancelled = !plot.isVisible();
  });
  bool openAfterwards = true;
  RunOperationUntilTheEnd([&] {
    core->BlockClick(BlockKind::VoiceChannel, 0);
    openAfterwards = core->Dialogs->CSetSimParm.Shown();
  });
  EXPECT_EQ(plots, 1);
  EXPECT_TRUE(plotCancelled);
  EXPECT_FALSE(openAfterwards);
  Lines expected = {kOperationReturned};
  expected.insert(expected.end(), kShutDownOfBoth.begin(), kShutDownOfBoth.end());
  EXPECT_EQ(Tail(4), expected);
  EXPECT_EQ(Codes(0), std::vector<int>{kShutdownCode});
  EXPECT_EQ(Codes(1), std::vector<int>{kShutdownCode});
  EXPECT_EQ(exitCodes, std::vector<int>{kExitOperator});
}

// The signal comes in channel A's first wait: the start-up ends after A, B is never opened.
TEST_F(NestedLoopTest, ASignalDuringTheStartUpsWaitsEndsTheProgramAfterTheFirstChannel) {
  CreateWindows();
  ASSERT_TRUE(InstallTerminationSignals(*mainWindow, [this] { core->Form.Close(); }));
  mainWindow->onFirstPaint = [this] {
    raise(SIGINT);
    core->FormPaint();
  };
  mainWindow->show();
  ASSERT_TRUE(test::RunEventsUntil([this] { return !exitCodes.empty(); }, 30000));
  EXPECT_EQ(Texts(), (Lines{"Запуск программы Mirel", "COM1 / 19200: Канал A инициализирован",
                            "COM1: Канал деинициализирован", kEndLine}));
  EXPECT_EQ(Codes(0), std::vector<int>{kShutdownCode});
  EXPECT_TRUE(module[1].Receipts().empty());
  EXPECT_EQ(exitCodes, std::vector<int>{kExitOperator});
}

// Against modules watched in real time: a module's power fails while a dialog is open; the
// watcher's message is served by the dialog's event loop, and its close request ends the program
// with the power failure's code once the operation that showed the dialog has returned.
class WatchedNestedLoopTest : public NestedLoopTest {
 protected:
  WatchedNestedLoopTest() : NestedLoopTest(std::make_unique<SteadyClock>()) {}
};

TEST_F(WatchedNestedLoopTest, APowerFailureInsideAModalDialogEndsTheProgramAfterTheDialog) {
  CreateWindows();
  bool started = false;
  mainWindow->onFirstPaint = [&] {
    core->FormPaint();
    started = true;
  };
  mainWindow->show();
  ASSERT_TRUE(test::RunEventsUntil([&] { return started; }, 30000));
  ASSERT_EQ(core->Link.IsModulePresent(1), 1);
  QDialog dialog;
  OnShow<QDialog> powerFails([&](QDialog& shown) {
    if (&shown == &dialog) module[0].FailPower();
  });
  int result = -1;
  RunOperationUntilTheEnd([&] { result = operatorServices.RunModal(dialog); });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(Tail(5), (Lines{"Авария: Выключено питание имитатора", "COM1: Канал деинициализирован",
                            "COM2: Канал деинициализирован", kOperationReturned, kEndLine}));
  EXPECT_EQ(exitCodes, std::vector<int>{kExitPowerFailure});
  // Nothing is shown any more once the shut-down has run.
  QDialog later;
  OnShow<QDialog> answer([](QDialog& shown) { shown.accept(); });
  EXPECT_EQ(operatorServices.RunModal(later), QDialog::Accepted);
}

// The start-up with B's module silent (so no watchers start), on the real clock: while it waits
// for B, the protocol window paints the line written before, under the busy cursor; a hand-over
// queued meanwhile runs once the start-up has returned.
TEST_F(WatchedNestedLoopTest, TheWindowsPaintWhileTheStartUpWaitsAndHandOversWaitForItsEnd) {
  module[1].SetEchoMode(emu::EchoMode::Silent);
  CreateWindows();
  struct PaintWatch : QObject {
    PaintWatch(UiActivity& activity, ProtocolView& view) : activity(activity), view(view) {}
    qsizetype LastLineInSight() const {
      return std::min(view.LineCount(),
                      view.FirstVisibleLine() + view.verticalScrollBar()->pageStep()) -
             1;
    }
    bool eventFilter(QObject*, QEvent* event) override {
      const QCursor* cursor = QGuiApplication::overrideCursor();
      if (event->type() == QEvent::Paint && activity.Waiting() && cursor != nullptr &&
          cursor->shape() == Qt::WaitCursor && view.LineCount() > 0)
        texts << view.LineText(LastLineInSight());
      return false;
    }
    UiActivity& activity;
    ProtocolView& view;
    QStringList
        texts;  // the lowest line in sight at each paint during a wait, under the busy cursor
  } watch(activity, *protocolWindow->View());
  protocolWindow->View()->viewport()->installEventFilter(&watch);
  bool startUpRunning = false;
  bool handOverRan = false;
  bool handOverRanInside = false;
  mainWindow->onFirstPaint = [&] {
    startUpRunning = true;
    ui.Post([&] {
      handOverRan = true;
      handOverRanInside = startUpRunning;
    });
    core->FormPaint();
    startUpRunning = false;
  };
  mainWindow->show();
  ASSERT_TRUE(test::RunEventsUntil([&] { return handOverRan; }));
  protocolWindow->View()->viewport()->removeEventFilter(&watch);
  EXPECT_FALSE(handOverRanInside);
  EXPECT_TRUE(std::any_of(watch.texts.begin(), watch.texts.end(), [](const QString& text) {
    return text.endsWith(QString::fromUtf8("Канал A инициализирован"));
  })) << watch.texts.join('|').toStdString();
  EXPECT_TRUE(test::RunEventsUntil([] { return QGuiApplication::overrideCursor() == nullptr; }));
  EXPECT_TRUE(exitCodes.empty());
}

}  // namespace
}  // namespace mirel
