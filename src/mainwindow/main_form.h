// The main window's components (`TForm1`) as a toolkit-free model: the port strip `Panel0` (which
// also shows a campaign's progress), the five block-diagram panels `Panel1` … `Panel5` with their
// block buttons, connection-point labels, value labels and warning labels, and the main menu
// `MainMenu1` (with the campaign menu " &Сценарий "). The core writes this model; the
// GUI renders it and forwards clicks to the handlers set on its buttons and menu items.
//
// Thread safety: user-interface thread only (see forms/form_element.h).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/controls.h"
#include "forms/form_element.h"
#include "forms/menu_item.h"
#include "forms/panel.h"
#include "forms/window_geometry.h"
#include "link/sim.h"
#include "mainwindow/exit_codes.h"
#include "mainwindow/operating_mode.h"

namespace mirel {

// What a block of the block diagram stands for. The blocks with settings open their dialog; the
// connectors RJ12 and RJ45 do nothing.
enum class BlockKind {
  VoiceChannel,   // ТЧ
  Hybrid,         // ДФ
  Station,        // ТС
  Line,           // АЛ
  InAttenuator,   // У1
  OutAttenuator,  // У2
  Rj12,
  Rj45
};

class MainForm {
 public:
  static constexpr int kClientWidth = 792;
  static constexpr int kClientHeight = 353;
  static constexpr int kStripHeight = 17;
  // The radio group of the mode items and of every control-menu item among its siblings.
  static constexpr int kRadioGroup = 1;

  // A block button of a mode's panel and what it stands for.
  struct Block {
    Button* button;
    BlockKind kind;
    int channel;  // 0 = A, 1 = B
  };

  // Builds every component. The mode shown at first is PSTN (its item checked, Panel1 current);
  // the start-up chooses the configured mode with ShowModePanel.
  MainForm();
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;

  const std::string& Caption() const { return caption_; }
  // Every change of a label, panel or menu item of this form is reported here.
  ChangeNotifier& Notifier() { return notifier_; }
  // The window's outer bounds (MainLeft, MainTop, MainWidth, MainHeight).
  WindowGeometry& WindowPlacement() { return placement_; }

  Panel& StatusStrip() { return *statusStrip_; }
  // The campaign's part of the strip (empty and hidden while there is no campaign).
  Label& CampaignStep() { return *campaignStep_; }
  ProgressBar& CampaignProgress() { return *campaignProgress_; }
  Label& CampaignLeft() { return *campaignLeft_; }
  Panel& ModePanel(OperatingMode mode) { return *modePanels_[static_cast<size_t>(mode)]; }
  Panel& CurrentPanel() { return *currentPanel_; }
  // The title and body warning labels of the mode's panel.
  Label& WarningTitle(OperatingMode mode) { return *warningTitles_[static_cast<size_t>(mode)]; }
  Label& WarningBody(OperatingMode mode) { return *warningBodies_[static_cast<size_t>(mode)]; }
  // The block buttons of the mode's panel, in the panel's child order.
  const std::vector<Block>& Blocks(OperatingMode mode) const {
    return blocks_[static_cast<size_t>(mode)];
  }

  // The root of the main menu (MainMenu1); its items are the menus of the menu bar.
  MenuItem& MainMenu() { return *mainMenu_; }
  MenuItem& ModeMenuItem(OperatingMode mode);
  // Any item of the main menu by its component name, or nullptr.
  MenuItem* FindMenuItem(std::string_view name) { return mainMenu_->Find(name); }

  // Any panel (Panel0 … Panel5), label or button of the form by component name, or nullptr.
  Panel* FindPanel(std::string_view name);
  Label* FindLabel(std::string_view name);
  Button* FindButton(std::string_view name);

  // Hides all five mode panels, checks the mode's menu item, makes the mode's panel the current
  // one and shows it.
  void ShowModePanel(OperatingMode mode);

  // Asks the main window to close (`Form1->Close()`): the handler (the program's close request)
  // runs the shut-down, which ends the program, so a caller must not count on going on after the
  // call. With no handler set nothing happens. code and reason tell why the program ends when it
  // ends by itself (the reason is printed for a terminal user); those of the first request stay.
  void Close(ExitCode code = kExitOperator, const std::string& reason = {});
  void SetCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }
  ExitCode CloseCode() const { return closeCode_; }
  const std::string& CloseReason() const { return closeReason_; }

  // Shows a channel's port parameters in the strip: Label1 … Label5 for channel 0 (A),
  // Label10 … Label14 for channel 1 (B).
  void SetPortStrip(int channel, const PortParams& params);
  // Shows in the same labels that the channel's port is not connected: its name, then
  // kPortNotConnected; portNumber 0, before any port is known, shows no name. The strip starts so.
  void SetPortNotConnected(int channel, int32_t portNumber);

 private:
  void BuildStatusStrip();
  void BuildModePanels();
  void BuildMainMenu();
  void SetStripTexts(int channel, const std::array<std::string, 5>& texts);

  std::string caption_ = "Mirel";
  ChangeNotifier notifier_;
  WindowGeometry placement_;
  std::unique_ptr<Panel> statusStrip_;
  Label* campaignStep_ = nullptr;
  ProgressBar* campaignProgress_ = nullptr;
  Label* campaignLeft_ = nullptr;
  std::array<std::unique_ptr<Panel>, kOperatingModeCount> modePanels_;
  std::array<std::vector<Block>, kOperatingModeCount> blocks_;
  std::array<Label*, kOperatingModeCount> warningTitles_{};
  std::array<Label*, kOperatingModeCount> warningBodies_{};
  Panel* currentPanel_ = nullptr;
  std::unique_ptr<MenuItem> mainMenu_;
  std::function<void()> closeHandler_;
  bool closeRequested_ = false;
  ExitCode closeCode_ = kExitOperator;
  std::string closeReason_;
};

// The port strip's text for a port that did not open or was not tried.
inline constexpr const char* kPortNotConnected = "не подключён";
// The port strip's texts: "None" for port 0 (or below), "COM<n>" above.
std::string PortNameText(int32_t portNumber);
// Parity 0 … 4 as "N", "O", "E", "M", "S"; any other value "?".
std::string ParityText(uint8_t parity);
// Stop bits 0 … 2 as "1", "5", "2"; any other value "?".
std::string StopBitsText(uint8_t stopBits);

}  // namespace mirel
