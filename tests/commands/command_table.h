// Rows of command cases shared by the command suites: what an operation is called with, the frame
// it must send and the values it must leave in the channel's record.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "commands/channel_settings.h"
#include "commands/module_commands.h"
#include "support/recording_sender.h"
#include "support/rig.h"

namespace mirel::test {

inline constexpr int kChannel = 1;  // B, so that a mix-up with A shows

struct Stored {
  std::variant<float ChannelSettings::*, int16_t ChannelSettings::*> field;
  float expected;
  const char* name;
};

struct CommandCase {
  std::string name;
  std::function<int16_t(ModuleCommands&)> call;
  Words words;
  std::vector<Stored> stored;
  std::function<void(ChannelRecords&)> setup = nullptr;
};

inline std::ostream& operator<<(std::ostream& out, const CommandCase& c) { return out << c.name; }

inline std::string CaseName(const testing::TestParamInfo<std::tuple<CommandCase, bool>>& info) {
  return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_Present" : "_Absent");
}

// Runs a case with the module present or absent. Absent, the operation returns 0 and sends
// nothing, but the record holds the same values: they are stored before the send.
class CommandTableTest : public testing::TestWithParam<std::tuple<CommandCase, bool>> {
 protected:
  void Run() {
    const auto& [c, present] = GetParam();
    if (c.setup) c.setup(records_);
    records_.CurrentSettings[kChannel].ModulePresent = present ? 1 : 0;
    sender_.SetPresent(kChannel, present);
    const int16_t result = c.call(commands_);
    if (present) {
      EXPECT_EQ(result, static_cast<int16_t>(2 * c.words.size()));
      EXPECT_EQ(sender_.Frames(), (std::vector<SentFrame>{{kChannel, c.words}}));
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(sender_.Frames().empty());
    }
    const ChannelSettings& record = records_.CurrentSettings[kChannel];
    for (const Stored& s : c.stored) {
      const float actual =
          std::visit([&](auto field) { return static_cast<float>(record.*field); }, s.field);
      EXPECT_FLOAT_EQ(actual, s.expected) << s.name;
    }
  }

  ChannelRecords records_;
  RecordingSender sender_;
  ModuleCommands commands_{records_, sender_};
};

// Runs a case through the real module link to an emulated module: the module receives exactly the
// case's words, after the frame coding and the ready handshake, and the record holds the same
// values as with any other sender.
class CommandOnTheWireTest : public testing::TestWithParam<CommandCase> {
 protected:
  void Run() {
    const CommandCase& c = GetParam();
    if (c.setup) c.setup(records_);
    const int16_t result = c.call(wire_.commands);
    EXPECT_EQ(result, static_cast<int16_t>(2 * c.words.size()));
    EXPECT_EQ(wire_.ReceivedCommands(kChannel), std::vector<Words>{c.words});
    EXPECT_TRUE(wire_.ReceivedCommands(1 - kChannel).empty());
    const ChannelSettings& record = records_.CurrentSettings[kChannel];
    for (const Stored& s : c.stored) {
      const float actual =
          std::visit([&](auto field) { return static_cast<float>(record.*field); }, s.field);
      EXPECT_FLOAT_EQ(actual, s.expected) << s.name;
    }
  }

  Rig wire_{{.moduleA = true, .moduleB = true, .start = RigStart::kLinkIdentified}};
  ChannelRecords& records_ = wire_.records;
};

inline std::string WireCaseName(const testing::TestParamInfo<CommandCase>& info) {
  return info.param.name;
}

}  // namespace mirel::test
