// The main window `TForm1` without its toolkit: the program's state (channel records, module
// link, command set, exchange emulation, operating mode, the form's components) and the
// handlers of the window's events. The Qt window renders `Form` and forwards its events here.
//
// Thread safety: user-interface thread only, except where a member says otherwise. The watcher
// threads reach the window only through its WatcherHooks: PollLineState and StationChangeFinished
// on the watcher threads, and the handlers of the messages 1424 (DeviceLost) and 1425
// (StationChanged), which the port objects hand to the user-interface thread through UiDispatcher.
//
// Teardown: the destructor (user-interface thread) tells both watchers to stop before it waits
// for either, then destroys the port objects. A watcher waiting in the 1425 hand-over gives up
// once told to stop, and one inside a poll finishes it (its commands wait at most the ready time
// of the module), so the destructor needs no running event loop; messages still queued then are
// dropped. Message boxes of failed port calls that a watcher shows are queued for the
// user-interface thread, never waited for (OperatorServices' contract on other threads).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "actions/actions.h"
#include "commands/channel_settings.h"
#include "commands/module_commands.h"
#include "dialogs/dialogs.h"
#include "forms/window_geometry.h"
#include "link/exchange.h"
#include "link/line_poller.h"
#include "link/link_services.h"
#include "link/module_link.h"
#include "link/watcher_hooks.h"
#include "mainwindow/control_points.h"
#include "mainwindow/control_state.h"
#include "mainwindow/main_form.h"
#include "mainwindow/operating_mode.h"
#include "platform/ini_file.h"
#include "platform/ui_activity.h"
#include "settings/config_values.h"
#include "settings/settings_context.h"

namespace mirel {

// The working copy of the configuration, in the current folder.
inline constexpr const char* kConfigurationFile = "mirel.ini";

struct ProgramServices {
  LinkServices link;
  // The identification text the modules must send (a configuration key may override it).
  std::string identificationText = std::string(kIdentificationText);
  // Ends the process with the exit code; the real program does not return from it. Tests record.
  std::function<void(int)> endProcess;
  // No operator at a desk: closing never asks whether to save the settings.
  bool headless = false;
  // The user-interface thread's modal shows and waits, which hold a close request until they are
  // over; null where there are none (the core's tests), and a close request is carried out at once.
  UiActivity* activity = nullptr;
};

class TForm1 final : public WatcherHooks {
 public:
  explicit TForm1(ProgramServices& services);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Creation of the protocol window's state: its geometry from the configuration, then the
  // protocol file opened with the run separator. Runs before FormCreate.
  void ProtocolFormCreate();
  // Creation of the main window: first-paint flag, window settings and mode from the
  // configuration (an invalid file closes the window at once).
  void FormCreate();
  // Creates the dialogs, hidden, after the main window's creation; they are reused for the run.
  void CreateDialogs();
  // Every paint; only the first one runs the module start-up.
  void FormPaint();
  // The shut-down: runs for every close request of Form (at once, or once the modal shows and
  // waits open at the request are over) and ends the process with the request's exit code. A
  // second call does nothing.
  void FormClose();
  // True from the close request on; every operation that asked the window to close, or that may
  // see a request arrive while it waits, checks it and returns at once.
  bool Closing() const { return closing_; }

  // Window settings and the mode of the configuration file. A main window height of 0 (also a
  // file that could not be read) refuses the file and closes the window.
  ActionResult LoadMainWindowSettings(const ConfigurationText& file);
  void LoadProtocolWindowSettings(const IniFile& file);
  // Sets both windows' geometry in file, which the caller commits.
  bool StoreWindowSettings(IniFileEdit& file);

  // Reads every channel section the current mode uses and sends it to the modules. A value that
  // failed its check refuses the file: the window was asked to close and nothing after it was
  // applied.
  ActionResult ApplyConfigurationFile(const IniFile& file);
  // Every check that LoadMainWindowSettings and then ApplyConfigurationFile make of file, in the
  // mode it names, without their effects: the first failed check's message (also in the protocol),
  // or nothing.
  std::optional<std::string> CheckConfigurationFile(const ConfigurationText& file);
  // The configuration menu: read all from a chosen file; save the windows, channel A's or
  // channel B's sections into the working configuration; save all into a chosen file.
  void ReadClick();
  void N1Click();
  void A1Click();
  void B1Click();
  void N4Click();

  // The operating-mode menu: each item enters its mode (nothing when it is the mode in force; the
  // warning and nothing else while control mode is on).
  void nPSTNClick() { ModeClick(OperatingMode::PSTN); }
  void nTF2Click() { ModeClick(OperatingMode::VF2); }
  void nTF24Click() { ModeClick(OperatingMode::VF24); }
  void nTF4Click() { ModeClick(OperatingMode::VF4); }
  void nLL4Click() { ModeClick(OperatingMode::LL4); }

  // A block button with settings (the handlers Button1Click … of the window's design): shows the
  // block's dialog for its channel until the operator closes it, and applies what the operator
  // set each time it is asked to. The In- and output attenuators of a channel share its line's
  // handler (kind Line). Needs the dialogs.
  void BlockClick(BlockKind kind, int channel);

  // The control menus. Every point item connects its point (the warning where it is refused).
  // Needs the dialogs.
  void ControlPointClick(const ControlPoint& point);
  // "Режим контроля выключен", both items.
  void Krato2Click() { Actions.ControlOff(); }
  // "Нестандартное подключение": control mode off, then both relay codes edited in TCRel; the
  // codes the operator changed and confirmed are sent.
  void ManClick();

  // " &О продукте ": the about box, modally.
  void About1Click();
  // " В&ыход ": CloseByOperator.
  void Exit1Click() { CloseByOperator(); }
  // The operator closes the program (" В&ыход ", the close box). While the settings in force
  // differ from those mirel.ini holds (Actions::SettingsChanged), he is asked first whether to
  // save them there: "Отмена" keeps the program running, and so does a save that failed. The
  // other close requests (signals, the power failure, a refused start-up) never ask, nor does a
  // headless program. Asked while an operation waits, the question comes once it has returned.
  void CloseByOperator();

  // What the configuration-group operations of this window work on; its close request is the
  // main window's.
  SettingsContext Context();

  // Resumes the watcher thread of each present module, A first (end of the module start-up).
  void StartWatchers();
  // One line-state poll over both modules (watcher threads).
  int16_t PollLineState() override;
  void StationChangeFinished() override;
  // Message 1425: writes the protocol lines of the present pair of station states.
  void StationChanged() override;
  // Message 1424: the module on port lost its DSR line. A powered-off simulator (DCD on) closes
  // both channels and the window, which ends the program; a pulled cable closes that channel.
  void DeviceLost(int32_t port) override;
  // Told by DeviceLost, before it reacts, of a lost module (its channel, 0 for A) and of the
  // power failure; either may be empty. For the remote clients' status registers.
  std::function<void(int)> moduleLost;
  std::function<void()> powerFailed;

  ProgramServices& Services() { return services_; }
  ProtocolLog& Protocol() { return services_.link.protocol; }

  MainForm Form;
  WindowGeometry ProtocolPlacement;  // the protocol window's bounds
  // The working configuration as FormCreate read it: what the start-up applies, kept as it was
  // however the file changes later.
  ConfigurationText StartupConfiguration;
  ChannelRecords Records;
  ModuleLink Link;
  ModuleCommands Commands;
  ExchangeEmulation Exchange;
  LinePoller Poller;
  mirel::OperatingMode OperatingMode = mirel::OperatingMode::PSTN;
  mirel::ControlState ControlState;
  std::unique_ptr<mirel::Dialogs> Dialogs;  // from CreateDialogs on
  mirel::Actions Actions{*this};

 private:
  // The common entry of the five mode handlers.
  void ModeClick(mirel::OperatingMode mode);
  // Connect the menu items and the block buttons of every panel to their handlers (called by the
  // constructor).
  void WireMenus();
  void WireBlockButtons();
  // Form's close request: stops every operation and runs the shut-down when nothing it must not
  // interrupt is open.
  void RequestClose();

  ProgramServices& services_;
  bool firstPaint_ = false;
  bool closing_ = false;
  bool shutDown_ = false;
  bool askingToSave_ = false;
};

}  // namespace mirel
