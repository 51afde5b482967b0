// The shut-down: runs inside the main window's close request, whoever asked for it, and ends the
// process.
#include "mainwindow/tform1.h"
#include "platform/clock.h"

namespace mirel {
namespace {

constexpr uint32_t kWatcherStopMs = 100;
constexpr uint32_t kShutdownCommandMs = 1000;
constexpr uint32_t kLastLineMs = 1000;

}  // namespace

void TForm1::FormClose() {
  if (closing_) return;
  closing_ = true;
  Clock& clock = services_.link.clock;

  // The watchers are only asked to stop; the commands below share the exchange's locks with a
  // poll that may still be under way.
  for (int channel = 0; channel < 2; ++channel) {
    if (Link.IsModulePresent(channel) && Link.Port[channel] != nullptr)
      Link.Port[channel]->Terminate();
  }
  Delay(clock, kWatcherStopMs);
  for (int channel = 0; channel < 2; ++channel) {
    if (!Link.IsModulePresent(channel) || Link.Port[channel] == nullptr) continue;
    Commands.SendShutdownCommand(channel);
    Delay(clock, kShutdownCommandMs);
    Link.Port[channel]->ClosePort();
  }
  Protocol().WriteProtocol("Завершение работы программы Mirel");
  Delay(clock, kLastLineMs);
  Protocol().CloseFile();
  if (services_.endProcess) services_.endProcess(0);
}

}  // namespace mirel
