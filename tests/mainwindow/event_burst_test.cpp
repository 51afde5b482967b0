// Station events that arrive faster than the watchers poll, or while the user-interface thread
// sends commands whose ready waits read the same port: every event still reaches the exchange,
// in order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link/exchange.h"
#include "support/rig.h"

namespace mirel {
namespace {

constexpr int kA = 0;
constexpr int kB = 1;
const char* const kLifted = "ТС-A: Трубка снята, формируется сигнал ответа станции";
const char* const kIdle = "ТС-2: Коммутируемый канал в исходном состоянии";

TEST(EventBurstTest, TwentyLiftsAndHangUpsBackToBackAreAllHandled) {
  constexpr int kPairs = 20;
  test::Rig rig{test::WatcherOptions()};
  ASSERT_TRUE(rig.Identified());
  rig.window->StartWatchers();
  for (int i = 0; i < kPairs; ++i) {
    ASSERT_TRUE(rig.module[kA].LiftHandset());
    ASSERT_TRUE(rig.module[kA].HangUp());
  }
  ASSERT_EQ(rig.Serve(2 * kPairs, 60), 2 * kPairs);

  std::vector<std::string> lines;
  std::vector<int> statesA;
  for (int i = 0; i < kPairs; ++i) {
    lines.insert(lines.end(), {kLifted, kIdle});
    statesA.insert(statesA.end(), {kStationDialling, kStationIdle});
  }
  EXPECT_EQ(rig.Lines(), lines);
  EXPECT_EQ(rig.StationStates(kA), statesA);
}

// The user-interface thread keeps both modules busy with commands, as a whole configuration does,
// and serves no hand-over meanwhile; A dials B's number digit by digit all the while.
TEST(EventBurstTest, ANumberDialledWhileTheUserInterfaceThreadSendsCommandsArrivesWhole) {
  const std::vector<int16_t> number = {2, 13, 10, 4, 5, 6, 7, 8, 9, 2};
  test::Rig rig{test::WatcherOptions()};
  ASSERT_TRUE(rig.Identified());
  TForm1& window = *rig.window;
  window.Commands.StorePhoneNumber(number.data(), static_cast<int16_t>(number.size()), kB);
  window.StartWatchers();
  ASSERT_TRUE(rig.module[kA].LiftHandset());
  ASSERT_EQ(rig.Serve(1), 1);
  const size_t dialledFrom = rig.protocol.Lines().size();

  std::atomic<bool> dialled{false};
  std::thread subscriber([&] {
    for (const int16_t digit : number) {
      rig.module[kA].DialDigit(digit);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    dialled = true;
  });
  int failed = 0;
  for (int i = 0; !dialled || i < 100; ++i) {
    for (int channel = 0; channel < 2; ++channel) {
      if (window.Commands.SetHybridCode(static_cast<int16_t>(i % 128), channel) == 0) ++failed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  subscriber.join();

  // One hand-over per digit; only the first digit (B 7) and the last (B 4) change B's state.
  ASSERT_EQ(rig.Serve(static_cast<int>(number.size())), static_cast<int>(number.size()));
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(rig.Lines(dialledFrom),
            (std::vector<std::string>{
                "ТС-A: Номер набран верно, формируется сигнал контроля посылки вызова",
                "ТС-B: Формируется сигнал вызова - звонок"}));
  EXPECT_EQ(rig.StationStates(kB),
            (std::vector<int>{kStationAnswerTone, kStationToneStopped, kStationRinging}));
}

}  // namespace
}  // namespace mirel
