// Everything an operator can do to the simulator, one method each, taking values and returning one
// closed result (actions/action_result.h). The window's handlers show their dialog and call these;
// the remote commands call them with a client's values. An action never shows a window: where the
// operator's action would warn, it is refused with the warning's text, and the caller shows it.
// The protocol lines, block-diagram labels and module commands are those of the operator's menu
// items and block buttons.
//
// Changed settings: SettingsChanged() tells whether the settings in force may differ from those
// the working configuration mirel.ini holds. Every action that changes what is in force sets it
// (a mode entered, a group applied with something to send, a test point connected or released, a
// direct relay control sent), also when a module command failed meanwhile (the records hold what
// was meant to be in force); a refused action or one with nothing to do leaves it. A whole load of
// what mirel.ini holds and a whole save into it clear it; a whole load of another file, or of a
// text that mirel.ini no longer holds (the start-up's after a save), sets it (the settings in
// force are then that text's), a save into another file leaves it, and so do the partial saves
// (one channel's sections, the window positions) and a save that failed. At start it is clear.
//
// Thread safety: user-interface thread only, like the window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "actions/action_result.h"
#include "commands/channel_settings.h"
#include "mainwindow/main_form.h"
#include "mainwindow/operating_mode.h"
#include "platform/files.h"
#include "settings/config_values.h"

namespace mirel {

class TForm1;
struct ControlPoint;

// How a whole load treats a value that fails its check.
enum class CheckFailure {
  // The operator's load: each value is checked as it is read, and the first that fails refuses
  // the file and ends the program.
  kEndsProgram,
  // A load a remote client asked for: every check is made before anything is read into the
  // program or sent, and a file that fails one is refused with its message; the program goes on.
  kRefusesFile,
};

class Actions {
 public:
  explicit Actions(TForm1& window) : window_(window) {}
  Actions(const Actions&) = delete;
  Actions& operator=(const Actions&) = delete;

  // ---- What is in force ----
  // The channel's record, as the impairment, line and hybrid dialogs open with it.
  ChannelSettings SettingsInForce(int channel) const;
  // The record of the station dialog of subscriber channel: the channel's ringing, feed and
  // number, and the tones the subscriber hears, which the other channel's record keeps.
  ChannelSettings StationSettingsInForce(int channel) const;
  // The connection of control mode in force: the point connected, or none (control mode off, a
  // direct relay control, or a connection that failed half-way).
  const ControlPoint* ConnectedPoint() const;
  // True while a direct relay control is in force.
  bool DirectControlInForce() const;
  // The same records as control mode off would leave them: while a test point's connection is in
  // force, with the line length, output attenuation, feed voltage and number that it saved in
  // place of its temporary ones.
  ChannelSettings SettingsToRestore(int channel) const;
  ChannelSettings StationSettingsToRestore(int channel) const;
  // The current mode's block diagram has a block of that kind for channel, so that its settings
  // apply.
  bool HasBlock(BlockKind kind, int channel) const;
  bool SettingsChanged() const { return changed_; }

  // Told after every action that sent module commands whether one failed (true) or all went out
  // (false); an action refused or with nothing to send tells nothing. May be empty. For the
  // remote clients' status registers.
  std::function<void(bool failed)> commandsSent;

  // ---- The operating modes ----
  // Nothing when mode is in force; refused while control mode is on.
  ActionResult EnterMode(OperatingMode mode);

  // ---- A channel's settings, as its block's dialog sets them ----
  // Each is refused when the current mode's block diagram has no such block for the channel, and
  // sends nothing when the settings do not differ from those in force. settings is the record as
  // the group's dialog left it (SettingsInForce or StationSettingsInForce with the changes).
  ActionResult ApplyImpairments(int channel, const ChannelSettings& settings);
  // The attenuators У1, У2 and the line, then the relays that switch the line in or out.
  ActionResult ApplyLine(int channel, const ChannelSettings& settings);
  // Ringing and feed, the tones the subscriber hears and the number, each when it changed.
  ActionResult ApplyStation(int channel, const ChannelSettings& settings);
  ActionResult ApplyHybrid(int channel, int16_t Reflect_Code);

  // ---- Control mode ----
  // Refused outside the point's modes; else the connection in force is ended (or continued),
  // the settings the point changes are saved and set, both channels' relays are switched and the
  // points marked.
  ActionResult ConnectTestPoint(const ControlPoint& point);
  // Ends control mode (done at once when it is off): channel A's, then B's saved settings back
  // and the operating mode's relay code. A failed relay command stops it with control mode still
  // on; a second call resumes, channel A first.
  ActionResult ControlOff();
  // Control mode off, then the codes that differ from those in force sent, as the direct relay
  // control's dialog does when the operator changed and confirmed them.
  ActionResult ControlRelaysDirectly(int16_t codeA, int16_t codeB);

  // ---- The configuration ----
  // Takes the windows' positions, the mode and every section the mode uses from file and applies
  // them, as onFailedCheck says. A file that was not there as a regular file when it was read is
  // refused as missing before anything is done.
  ActionResult LoadConfiguration(const ConfigurationText& file, CheckFailure onFailedCheck);
  // Saves everything into file (replaced as a whole, or kept as it was); links: whether a link at
  // the name is written through or refuses the save.
  ActionResult SaveConfiguration(const std::string& file, Links links = Links::kFollow);
  // The sections of the channel that the mode uses, into mirel.ini.
  ActionResult SaveChannelSettings(int channel);
  // Both windows' positions and sizes, into mirel.ini.
  ActionResult SaveWindowPositions();

 private:
  // The direct relay control's codes (SavedRelayCode) sent where they differ from those in force,
  // then the warning and the check mark.
  ActionResult SendDirectRelayCodes();
  // Marks MarkBlue and MarkRed on the current panel, writes the warning with the instrument's
  // switch channel (" 6") and turns control mode on; the unmarking clears all three.
  void MarkControlPoints(const std::string& channelText);
  void UnmarkControlPoints();
  // The result of an action that sent module commands, told to commandsSent.
  ActionResult Sent(ActionResult result);

  TForm1& window_;
  bool changed_ = false;
};

}  // namespace mirel
