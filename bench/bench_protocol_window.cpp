// The protocol window holding many lines: what a line costs in resident memory and in processor
// time once the protocol is long, with the window shown (offscreen unless QT_QPA_PLATFORM says
// otherwise).
//
// BM_ProtocolWindow/<lines>: the window is shown, then the protocol is filled with that many lines
// of 80 characters (109 bytes of UTF-8, Cyrillic mostly), the event loop running every 100 lines
// as it does between the lines of an apply. Then lines go on arriving the same way for one second.
// Counters:
//   bytes_per_line     growth of the process's resident memory over the fill, per line;
//   fill_us_per_line   processor time of the fill, per line;
//   append_us_per_line processor time per line of the second after the fill, everything the
//                      window does for them included (layout, scroll bars, paint);
//   paints_per_s       how often the window painted its text in that second;
//   paint_us           processor time of one full repaint of the window at that length;
//   first_read_ms      processor time of a screen reader's first question (the length of the
//                      text) to the window at that length: the offsets of every line are computed;
//   read_bytes_per_line growth of the resident memory by that first question, per line.
// BM_ProtocolWindowReadAloud/<lines>: the burst with a screen reader present from the start:
// Qt's accessibility is active, the window announces each refresh's new lines, and after every
// 100 lines the reader asks for the length of the text and the newest line, as Orca does.
// The protocol file is closed throughout: the window and its lines are measured, not the disk.
#include <QtGui/private/qguiapplication_p.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cpu_time.h"
#include "forms/window_geometry.h"
#include "gui/application.h"
#include "gui/protocol_view.h"
#include "gui/protocol_window.h"
#include "platform/clock.h"
#include "protocol/protocol_log.h"

namespace mirel {
namespace {

using bench::ProcessCpuSeconds;
using bench::WallSeconds;

constexpr int kBatch = 100;  // lines between two runs of the event loop

// 51 characters; with an 8-digit number and the 21-character stamp a line is 80 characters.
constexpr char kTextPrefix[] = "ТЧ-A: Включён шум: уровень -40.0дБм, всплеск 1.5с, ";

std::string Text(long number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08ld", number % 100000000);
  return kTextPrefix + std::string(digits);
}

double ResidentBytes() {
  long total = 0;
  long resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (std::fscanf(statm, "%ld %ld", &total, &resident) != 2) resident = 0;
  std::fclose(statm);
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Counts the paints of the widget it watches.
struct PaintCounter : QObject {
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  long paints = 0;
};

// Qt's accessibility active while it lives, as when a screen reader runs.
class ScreenReaderPresent {
 public:
  ScreenReaderPresent() { Platform().setActive(true); }
  ~ScreenReaderPresent() { Platform().setActive(false); }
  ScreenReaderPresent(const ScreenReaderPresent&) = delete;
  ScreenReaderPresent& operator=(const ScreenReaderPresent&) = delete;

 private:
  static QPlatformAccessibility& Platform() {
    return *QGuiApplicationPrivate::platformIntegration()->accessibility();
  }
};

// The protocol and its window, shown and filled with a number of lines, 100 lines between two
// passes of the event loop; with a screen reader, it reads the newest line after each pass.
class FilledWindow {
 public:
  explicit FilledWindow(long lines, bool readAloud = false) : readAloud_(readAloud) {
    clock_.SetNow({2000, 3, 5, 14, 7, 9});
    window_.show();
    QApplication::processEvents();
    malloc_trim(0);  // so that an earlier run's freed memory does not hide this one's growth
    const double residentStart = ResidentBytes();
    const double cpuStart = ProcessCpuSeconds();
    while (written_ < lines) AppendBatch();
    fillCpuPerLine_ = (ProcessCpuSeconds() - cpuStart) / static_cast<double>(lines);
    residentPerLine_ = (ResidentBytes() - residentStart) / static_cast<double>(lines);
    // The text's widget: the memo's or the view's viewport, whichever the window holds.
    text_ = window_.findChild<QAbstractScrollArea*>()->viewport();
    text_->installEventFilter(&paints_);
  }
  ~FilledWindow() { text_->removeEventFilter(&paints_); }

  void Append(int count) {
    for (int i = 0; i < count; ++i) log_.WriteProtocol(Text(written_++));
  }
  void AppendBatch() {
    Append(kBatch);
    QApplication::processEvents();
    if (readAloud_) ReadNewestLine();
  }
  void ReadNewestLine() {
    QAccessibleTextInterface& text = AccessibleText();
    int start = 0;
    int end = 0;
    benchmark::DoNotOptimize(
        text.textAtOffset(text.characterCount(), QAccessible::LineBoundary, &start, &end));
  }

  // The fill's figures, then those of the lines appended since and one full repaint.
  void Report(benchmark::State& state, long appendedFrom, double cpu, double wall) {
    state.counters["bytes_per_line"] = residentPerLine_;
    state.counters["fill_us_per_line"] = 1e6 * fillCpuPerLine_;
    state.counters["append_us_per_line"] = 1e6 * cpu / static_cast<double>(written_ - appendedFrom);
    state.counters["paints_per_s"] = static_cast<double>(paints_.paints) / wall;
    const double paintStart = ProcessCpuSeconds();
    window_.repaint();
    state.counters["paint_us"] = 1e6 * (ProcessCpuSeconds() - paintStart);
    if (readAloud_) return;
    malloc_trim(0);
    const double residentStart = ResidentBytes();
    const double readStart = ProcessCpuSeconds();
    benchmark::DoNotOptimize(AccessibleText().characterCount());
    state.counters["first_read_ms"] = 1e3 * (ProcessCpuSeconds() - readStart);
    state.counters["read_bytes_per_line"] =
        (ResidentBytes() - residentStart) / static_cast<double>(written_);
  }

  long Written() const { return written_; }

 private:
  QAccessibleTextInterface& AccessibleText() {
    return *QAccessible::queryAccessibleInterface(window_.View())->textInterface();
  }

  const bool readAloud_;
  ManualClock clock_;
  ProtocolLog log_{clock_, "/nonexistent/Protocol.txt"};
  WindowGeometry placement_{WindowBounds{0, 408, 800, 167}};
  ProtocolWindow window_{log_, placement_};
  long written_ = 0;
  double fillCpuPerLine_ = 0;
  double residentPerLine_ = 0;
  QWidget* text_ = nullptr;
  PaintCounter paints_;
};

// A burst: after the fill, lines go on arriving as fast as the program writes them, 100 between
// two passes of the event loop, for one second.
void RunBurst(benchmark::State& state, bool readAloud) {
  FilledWindow window(state.range(0), readAloud);
  const long from = window.Written();
  const double cpuStart = ProcessCpuSeconds();
  const double wallStart = WallSeconds();
  for (auto _ : state) {
    while (WallSeconds() - wallStart < 1.0) window.AppendBatch();
  }
  window.Report(state, from, ProcessCpuSeconds() - cpuStart, WallSeconds() - wallStart);
}

void BM_ProtocolWindowBurst(benchmark::State& state) { RunBurst(state, false); }
BENCHMARK(BM_ProtocolWindowBurst)
    ->Arg(10000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A steady stream: after the fill, one line a millisecond for one second, the event loop idle in
// between, as while the program applies a configuration line by line.
void BM_ProtocolWindowSteady(benchmark::State& state) {
  FilledWindow window(state.range(0));
  const long from = window.Written();
  const double cpuStart = ProcessCpuSeconds();
  const double wallStart = WallSeconds();
  for (auto _ : state) {
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    int lines = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      window.Append(1);
      if (++lines == 1000) loop.quit();
    });
    tick.start(1);
    loop.exec();
  }
  window.Report(state, from, ProcessCpuSeconds() - cpuStart, WallSeconds() - wallStart);
}
BENCHMARK(BM_ProtocolWindowSteady)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The burst with a screen reader reading along.
void BM_ProtocolWindowReadAloud(benchmark::State& state) {
  const ScreenReaderPresent reader;
  RunBurst(state, true);
}
BENCHMARK(BM_ProtocolWindowReadAloud)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirel

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  mirel::InitApplication(app);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
