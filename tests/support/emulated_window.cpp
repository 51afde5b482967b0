/*
 * Builds the program's main window over two emulated modules, either through its own start-up with
 * a configuration file or by creating and identifying the ports directly. Both ways then set the
 * stations idle, store a number for channel 1 and clear the logs, so a test sees only what it
 * causes itself. Serve runs the queued user interface work, and the other methods read back
 * protocol lines, station commands and states.
 */
#include "support/emulated_window.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "support/temp_dir.h"
#include "support/working_configuration.h"

namespace mirel::test {
namespace {

constexpr int kStationStateCode = static_cast<int>(emu::CommandCode::StationState);
constexpr size_t kStampLength = 21;  // "dd.mm.yyyy hh:nn:ss  "
constexpr int32_t kSpeed = 19200;    // as in the working configuration

}  // namespace

EmulatedWindow::EmulatedWindow(Bring bring) {
  for (int channel = 0; channel < 2; ++channel) {
    ports.Connect(ComPortName(channel + 1), module[channel]);
    // Ready bytes due at once: a byte a test injects is then due at once too, so HostQueued()
    // counts every byte the watchers have still to read.
    module[channel].SetReadyDelay(0);
  }
  window = std::make_unique<TForm1>(services);
  if (bring == Bring::kByStartUp) {
    WriteFileBytes(kConfigurationFile, WorkingConfiguration());
    window->FormCreate();
    window->FormPaint();
  } else {
    for (int channel = 0; channel < 2; ++channel) {
      window->Link.Port[channel] = std::make_unique<SIM>(services.link, channel + 1, kSpeed);
      window->Link.IdentifyModule(channel);
    }
  }
  // Without both modules the set-up stops here, with the logs uncleared; a test can ask
  // Identified() before going on.
  if (!Identified()) return;
  for (int channel = 0; channel < 2; ++channel)
    window->Commands.SetStationState(kStationIdle, channel);
  window->Commands.StorePhoneNumber(kNumberOfB.data(), static_cast<int16_t>(kNumberOfB.size()), 1);
  for (auto& m : module) m.ClearLogs();
}

// The window is built on services and the ports, so it goes before the members are destroyed.
EmulatedWindow::~EmulatedWindow() { window.reset(); }

bool EmulatedWindow::Identified() const {
  return window->Link.IsModulePresent(0) != 0 && window->Link.IsModulePresent(1) != 0;
}

// May return more than count, since a Pump is not cut short: with count 3 and two pumps of 2 it
// returns 4. A result below count means the time ran out.
int EmulatedWindow::Serve(int count, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int ran = 0;
  while (ran < count && std::chrono::steady_clock::now() < end) {
    const int now = ui.Pump();
    ran += now;
    if (now == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ran;
}

// Each line must have at least kStampLength characters, or substr throws.
std::vector<std::string> EmulatedWindow::Lines(size_t from) const {
  std::vector<std::string> texts;
  const std::vector<std::string>& lines = protocol.Lines();
  for (size_t i = from; i < lines.size(); ++i) texts.push_back(lines[i].substr(kStampLength));
  return texts;
}

std::vector<int> EmulatedWindow::StationStates(int channel) const {
  std::vector<int> states;
  for (const emu::CommandRecord& command : module[channel].Commands()) {
    if (command.code == kStationStateCode && command.words.size() == 2)
      states.push_back(command.words[1]);
  }
  return states;
}

// One lock covers both reads, so the pair belongs to the same moment.
std::pair<int, int> EmulatedWindow::States() {
  std::lock_guard<std::recursive_mutex> guard(window->Records.stationLock);
  return {window->Records.CurrentSettings[0].StationState,
          window->Records.CurrentSettings[1].StationState};
}

}  // namespace mirel::test
