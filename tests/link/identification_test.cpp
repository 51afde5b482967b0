// The identification of a module in the second after its port opened.
#include "link/identification.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "commands/channel_settings.h"
#include "link/module_link.h"
#include "support/module_wire.h"
#include "support/rig.h"

namespace mirel {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ModuleFrame;
using test::Rig;
using test::operator+;

// A block whose values 1, 2, ... include every byte that has to be coded on the wire.
Bytes Block(int size) {
  // The values start at 1, so a copied block cannot be mistaken for one that is still zeroed.
  Bytes block;
  for (int i = 1; i <= size; ++i) block.push_back(static_cast<uint8_t>(i));
  return block;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

const std::string kText(kIdentificationText);

struct IdentifyCase {
  const char* name;
  Bytes received;
  int16_t present;
  Bytes info;  // expected ModuleInfo; empty = still all zero
  std::string identificationText = kText;
};
void PrintTo(const IdentifyCase& c, std::ostream* os) { *os << c.name; }

class IdentifyModuleTest : public ::testing::TestWithParam<IdentifyCase> {};

TEST_P(IdentifyModuleTest, AcceptsOnlyTheTextAndAFullBlock) {
  const IdentifyCase& c = GetParam();
  // The rig is given the text to accept separately from the bytes that arrive, so the length cases
  // can use texts of their own.
  Rig rig({.identificationText = c.identificationText});
  ChannelRecords& records = rig.records;
  ModuleLink& link = rig.link;
  link.Port[0] = rig.OpenSim(1);
  // The whole answer is there before the identification starts, yet the last check expects the
  // full 1000 ticks: an early answer does not shorten the wait.
  rig.ports.Port("COM1").Deliver(c.received);
  const uint32_t start = rig.clock.Ticks();

  EXPECT_EQ(link.IdentifyModule(0), c.present);
  EXPECT_EQ(records.CurrentSettings[0].ModulePresent, c.present);
  const Bytes info = c.info.empty() ? Bytes(kModuleInfoSize, 0) : c.info;
  EXPECT_EQ(Bytes(link.ModuleInfo[0].begin(), link.ModuleInfo[0].end()), info);
  EXPECT_EQ(rig.clock.Ticks() - start, 1000u);  // always the whole second
}

// The text must match from the first character received outside a frame, so a leading line feed
// spoils it, while characters after it do no harm. The frame may come before or after the text,
// and of a 60-byte frame the first 50 bytes are kept. A 49-byte frame sets present to 0 even after
// a good one, but the block stored earlier stays. The text alone is enough for present, with the
// block left at zero. A text of 79 characters is accepted; at 80 even an exact match fails.
INSTANTIATE_TEST_SUITE_P(
    Answers, IdentifyModuleTest,
    ::testing::Values(
        IdentifyCase{"TextThenLongFrame", Text(kText) + ModuleFrame(Block(60)), 1, Block(50)},
        IdentifyCase{"TextThenExactFrame", Text(kText) + ModuleFrame(Block(50)), 1, Block(50)},
        IdentifyCase{"FrameBeforeText", ModuleFrame(Block(60)) + Text(kText), 1, Block(50)},
        IdentifyCase{"CharactersAfterTheText",
                     Text(kText) + Text("\r\nready") + ModuleFrame(Block(50)), 1, Block(50)},
        IdentifyCase{"TextWithoutFrame", Text(kText), 1, {}},
        IdentifyCase{"ShortFrame", Text(kText) + ModuleFrame(Block(49)), 0, {}},
        IdentifyCase{"LaterShortFrameUndoesIt",
                     Text(kText) + ModuleFrame(Block(50)) + ModuleFrame(Block(49)), 0, Block(50)},
        IdentifyCase{"LineEndBeforeText", Text("\n" + kText) + ModuleFrame(Block(60)), 0, {}},
        IdentifyCase{"FrameWithoutText", ModuleFrame(Block(60)), 0, {}},
        IdentifyCase{
            "OtherText", Text("Orbex Pelta SIM module, fw 1.30") + ModuleFrame(Block(50)), 0, {}},
        IdentifyCase{"TruncatedText", Text(kText.substr(0, 30)) + ModuleFrame(Block(50)), 0, {}},
        IdentifyCase{"LongestTextThatFits", Text(std::string(79, 'x')) + ModuleFrame(Block(50)), 1,
                     Block(50), std::string(79, 'x')},
        IdentifyCase{"TextTooLongForTheBuffer",
                     Text(std::string(80, 'x')) + ModuleFrame(Block(50)),
                     0,
                     {},
                     std::string(80, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IdentifyModuleChannelTest, ChannelBUsesItsOwnPortAndBlock) {
  Rig rig;
  ChannelRecords& records = rig.records;
  ModuleLink& link = rig.link;
  link.Port[1] = rig.OpenSim(2);
  rig.ports.Port("COM2").Deliver(Text(kText) + ModuleFrame(Block(50)));

  // Index 1 must touch channel B alone: its flag is set and its block filled, starting with the
  // value 1, while A's flag and block stay zero.
  EXPECT_EQ(link.IdentifyModule(1), 1);
  EXPECT_EQ(records.CurrentSettings[1].ModulePresent, 1);
  EXPECT_EQ(records.CurrentSettings[0].ModulePresent, 0);
  EXPECT_EQ(link.ModuleInfo[1][0], 1);
  EXPECT_EQ(link.ModuleInfo[0], ModuleInfoBlock{});
  EXPECT_EQ(link.IdentifyModule(0), 0);  // no port object for A
}

}  // namespace
}  // namespace mirel
