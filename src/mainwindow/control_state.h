// `ControlState`: the state of the control (test-point) mode. One instance, owned by the main
// window; at start control mode is off, nothing is saved and no point is marked.
//
// Thread safety: user-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirel {

// The caption of a connection point that is not marked.
inline constexpr std::string_view kNoPoint = "None";

struct ControlPoint;

struct ControlState {
  // Control mode on.
  bool Active = false;
  // The connection in force while Active: the point connected, or the direct relay control;
  // neither after a connection that failed half-way.
  const ControlPoint* Point = nullptr;
  bool DirectControl = false;
  // Channels of the current control connection: 0 = A, 1 = B, 2 = both.
  int16_t Side = 0;
  // The relay codes of the operating mode, sent back when control mode ends.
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
  // Captions of the connection-point labels to highlight; kNoPoint for no such point (an empty
  // caption would match the panel's empty labels).
  std::string MarkBlue{kNoPoint};
  std::string MarkRed{kNoPoint};
};

}  // namespace mirel
