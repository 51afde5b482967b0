// The test points of the control menus as data: for each point item its caption and submenu, the
// modes it is allowed in, the relay codes that route its points to the test instrument, the
// settings it changes for the time of the connection, the connection points it marks, the
// instrument's switch channel and the end of its protocol report. One handler
// (TForm1::ControlPointClick) runs every row.
//
// Thread safety: constant data.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "mainwindow/control_state.h"
#include "mainwindow/operating_mode.h"

namespace mirel {

// A set of operating modes, one bit per mode.
using ModeSet = uint8_t;
inline constexpr ModeSet kNowhere = 0;
inline constexpr ModeSet kInPstn = 1 << static_cast<int>(OperatingMode::PSTN);
inline constexpr ModeSet kInVf2 = 1 << static_cast<int>(OperatingMode::VF2);
inline constexpr ModeSet kInVf24 = 1 << static_cast<int>(OperatingMode::VF24);
inline constexpr ModeSet kInVf4 = 1 << static_cast<int>(OperatingMode::VF4);

// Settings of one channel that a connection changes while it lasts.
using TemporarySettings = uint8_t;
inline constexpr TemporarySettings kLineOff = 1;           // Line_km 0 km
inline constexpr TemporarySettings kOutAttenuation60 = 2;  // OutAttValue_dB 60 dB
inline constexpr TemporarySettings kFeed15 = 4;            // DC_V 15 V

// The four kinds of point: the equipment under test (both channels), the blocks of channel A or
// of channel B, and the cross connections of both channels.
enum class PointGroup { kEquipment, kChannelA, kChannelB, kCross };

// code = fixed | (the channel's relay code in force & keptFromCurrent).
struct RelayCodeRule {
  int16_t fixed = 0;
  int16_t keptFromCurrent = 0;
  int16_t For(int16_t current) const {
    return static_cast<int16_t>(fixed | (current & keptFromCurrent));
  }
};

struct ControlPoint {
  std::string_view item;     // the menu item's component name
  std::string_view caption;  // the menu item's caption
  std::string_view menu;     // the submenu that holds the item
  ModeSet modes;
  PointGroup group;
  RelayCodeRule codes[2];  // per channel, A and B
  TemporarySettings temporary[2] = {};
  int numberFor = -1;  // the channel given the number 1 while its number is empty, or -1
  std::string_view blue = kNoPoint;
  std::string_view red = kNoPoint;
  int switchChannel = 0;
  // The first relay report: "РЛ-A: Код реле = 0X28. " followed by the lead and the report.
  std::string_view reportLead = "Коммутатор Krato в режим: ";
  std::string_view report = {};

  bool AllowedIn(OperatingMode mode) const { return (modes & (1 << static_cast<int>(mode))) != 0; }
  // ControlState.Side of the connection: 0 = A, 1 = B, 2 = both.
  int16_t Side() const;
  // The channel whose relays are switched first: B for channel B's blocks, else A.
  int FirstChannel() const { return group == PointGroup::kChannelB ? 1 : 0; }
};

// A submenu of the control menus: its component name, caption and the item that holds it.
struct ControlSubmenu {
  std::string_view name;
  std::string_view caption;
  std::string_view parent;
};

// The 52 point items in menu order.
std::span<const ControlPoint> ControlPoints();
// The point item of that name, or nullptr.
const ControlPoint* FindControlPoint(std::string_view item);
// The submenus that hold the points.
std::span<const ControlSubmenu> ControlSubmenus();

}  // namespace mirel
