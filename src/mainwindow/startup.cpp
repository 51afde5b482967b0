// The creation of the windows' state and the module start-up at the main window's first paint.
#include <memory>

#include "link/sim.h"
#include "mainwindow/tform1.h"
#include "platform/ini_file.h"
#include "platform/number_text.h"
#include "platform/serial_ports.h"

namespace mirel {
namespace {

constexpr const char* kPortSection = "COMPortParameters";
constexpr const char* kSpeedKey = "Speed";
constexpr int32_t kDefaultSpeed = 19200;

struct ChannelPortKey {
  const char* key;
  int32_t defaultPort;
};
constexpr ChannelPortKey kPortKeys[2] = {{"PortA", 1}, {"PortB", 2}};

enum class ChannelStart {
  kNoPort,      // the port did not open: reported by the port object, the program stays up
  kIdentified,  // the module is present
  kClosing,     // the module was not identified: the main window was closed
};

int32_t ConfiguredPort(int channel) {
  return ReadIniInt(kConfigurationFile, kPortSection, kPortKeys[channel].key,
                    kPortKeys[channel].defaultPort);
}

// Opens one channel's port from the configuration, shows its parameters in the port strip and
// identifies the module.
ChannelStart StartChannel(TForm1& window, int channel) {
  const int32_t speed = ReadIniInt(kConfigurationFile, kPortSection, kSpeedKey, kDefaultSpeed);
  std::unique_ptr<SIM>& sim = window.Link.Port[channel];
  sim = std::make_unique<SIM>(window.Services().link, ConfiguredPort(channel), speed);
  const PortParams params = sim->GetPortParams();
  if (!sim->IsOpen()) {
    window.Form.SetPortNotConnected(channel, params.portNumber);
    // The object already reported the failure and closed its port.
    sim.reset();
    return ChannelStart::kNoPort;
  }
  window.Form.SetPortStrip(channel, params);
  window.Protocol().WriteProtocol(
      FormatC("COM%u / %lu: Канал %c инициализирован", static_cast<unsigned>(params.portNumber),
              static_cast<unsigned long>(params.bitRate), ChannelLetter(channel)));
  if (window.Link.IdentifyModule(channel) != 0) return ChannelStart::kIdentified;

  window.Protocol().WriteProtocol(
      FormatC("ТЧ-%c: АВАРИЯ! Имитатор не готов к работе", ChannelLetter(channel)));
  sim->ClosePort();
  sim.reset();
  window.Form.Close(kExitIdentificationFailed,
                    FormatC("channel %c: the module on %s failed its identification",
                            ChannelLetter(channel), ComPortName(params.portNumber).c_str()));
  return ChannelStart::kClosing;
}

}  // namespace

void TForm1::ProtocolFormCreate() {
  LoadProtocolWindowSettings(ReadIniFile(kConfigurationFile));
  Protocol().OpenFile();
}

void TForm1::FormCreate() {
  firstPaint_ = true;
  StartupConfiguration = ReadConfiguration(kConfigurationFile);
  LoadMainWindowSettings(StartupConfiguration);
}

void TForm1::CreateDialogs() {
  Dialogs = std::make_unique<mirel::Dialogs>(services_.link.operatorServices, Records.WorkSettings,
                                             Link.ModuleInfo);
}

void TForm1::FormPaint() {
  // A window that is closing (an invalid configuration) never starts the modules.
  if (!firstPaint_ || Closing()) return;
  firstPaint_ = false;
  Protocol().WriteProtocol("Запуск программы Mirel");
  // Each configured port shows as not connected until it has opened; B stays so when it is not
  // tried.
  for (int channel = 0; channel < 2; ++channel) {
    Form.SetPortNotConnected(channel, ConfiguredPort(channel));
  }
  // Channel B is tried only after A's module was identified. A close request that arrived while
  // a channel was started (a signal, the close box) ends the start-up after that channel.
  for (int channel = 0; channel < 2; ++channel) {
    if (StartChannel(*this, channel) != ChannelStart::kIdentified || Closing()) return;
  }
  if (!Link.IsModulePresent(0) || !Link.IsModulePresent(1)) return;
  ApplyConfigurationFile(StartupConfiguration.content);
  if (Closing()) return;
  StartWatchers();
}

}  // namespace mirel
