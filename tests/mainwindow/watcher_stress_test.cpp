// Both watchers polling while the user-interface thread sends a long burst of commands to both
// modules and the modules keep reporting handset events: every command arrives once and in
// order, the records end in the state last commanded, and nothing waits for ever. Run under
// ThreadSanitizer, this is also the data-race test of the watcher threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/eventually.h"
#include "support/rig.h"

namespace mirel {
namespace {

using test::Eventually;

constexpr int kEventsPerModule = 6;
constexpr int kMinCommandsPerModule = 300;
constexpr int kMaxCommandsPerModule = 3000;
constexpr int kHybridCodes = 128;

std::vector<int> HybridCodes(const emu::PeltaModule& module) {
  std::vector<int> codes;
  for (const emu::CommandRecord& command : module.Commands()) {
    if (command.code == static_cast<int>(emu::CommandCode::Hybrid))
      codes.push_back(command.words[1]);
  }
  return codes;
}

TEST(WatcherStressTest, CommandsAndEventsFromThreeThreadsStayIntact) {
  test::Rig rig{test::WatcherOptions()};
  ASSERT_TRUE(rig.Identified());
  TForm1& window = *rig.window;
  window.StartWatchers();

  // The modules' subscribers lift and put down in turn, so the exchange keeps commanding both.
  std::atomic<bool> eventsDone{false};
  std::thread subscribers([&] {
    for (int i = 0; i < kEventsPerModule; ++i) {
      for (emu::PeltaModule& module : rig.module) {
        module.InjectStationEvent(i % 2 == 0 ? kHandsetLifted : kHandsetPutDown);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
      }
    }
    eventsDone = true;
  });

  // The burst goes on at least as long as the events come, serving the watchers' hand-overs.
  std::vector<int> sent[2];
  int failed = 0;
  for (int i = 0; i < kMaxCommandsPerModule && (i < kMinCommandsPerModule || !eventsDone); ++i) {
    for (int channel = 0; channel < 2; ++channel) {
      const auto code = static_cast<int16_t>(i % kHybridCodes);
      if (window.Commands.SetHybridCode(code, channel) == 0) ++failed;
      sent[channel].push_back(code);
    }
    if (i % 16 == 0) window.Records.Snapshot(i % 2);  // a reader of the station fields
    rig.ui.Pump();
  }
  subscribers.join();

  // Every event byte is read in the end; a poll still under way finishes its commands.
  ASSERT_TRUE(rig.ui.PumpUntil(
      [&] { return rig.module[0].HostQueued() == 0 && rig.module[1].HostQueued() == 0; }, 30000));
  ASSERT_TRUE(rig.ui.PumpUntil(
      [&] {
        const std::pair<int, int> states = rig.States();
        const std::vector<int> a = rig.StationStates(0);
        const std::vector<int> b = rig.StationStates(1);
        return !a.empty() && !b.empty() && a.back() == states.first && b.back() == states.second;
      },
      10000));

  EXPECT_EQ(failed, 0);
  for (int channel = 0; channel < 2; ++channel) {
    EXPECT_EQ(HybridCodes(rig.module[channel]), sent[channel]) << "channel " << channel;
    for (const emu::CommandRecord& command : rig.module[channel].Commands())
      EXPECT_EQ(command.status, emu::CommandStatus::Ok);
    for (const emu::Receipt& receipt : rig.module[channel].Receipts())
      EXPECT_EQ(receipt.kind, emu::ReceiptKind::Frame) << emu::ReceiptKindName(receipt.kind);
  }
  EXPECT_TRUE(rig.operatorServices.Messages().empty());
  EXPECT_TRUE(rig.exitCodes.empty());
}

}  // namespace
}  // namespace mirel
