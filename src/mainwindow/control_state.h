// `ControlState`: the state of the control (test-point) mode. One instance, owned by the main
// window, zeroed at start: control mode off, nothing saved.
//
// Thread safety: user-interface thread only.
#pragma once

#include <cstdint>
#include <string>

namespace mirel {

struct ControlState {
  // Control mode on; also the answer of the confirmation box of the direct relay control.
  bool Active = false;
  // Channels of the current control connection: 0 = A, 1 = B, 2 = both.
  int16_t Side = 0;
  // The relay codes of the operating mode, sent back when control mode ends; also what the
  // direct relay control edits.
  int16_t SavedRelayCode[2] = {};
  // Per channel: the setting has been changed for the connection, and its previous value.
  bool DcSaved[2] = {};
  float SavedDC_V[2] = {};
  bool OutAttSaved[2] = {};
  float SavedOutAttValue_dB[2] = {};
  bool LineSaved[2] = {};
  float SavedLine_km[2] = {};
  // Per channel: a one-digit number was given to a subscriber who had none.
  bool NumberAssigned[2] = {};
  // Captions of the connection-point labels to highlight; "None" for no such point.
  std::string MarkBlue;
  std::string MarkRed;
};

}  // namespace mirel
