// A program for the campaign runner to drive: commands that take time on a manual clock and write
// a protocol line each, results given at once or held for the test, and an event loop that fires
// the runner's timer at the times it names.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "campaign/campaign_reader.h"
#include "campaign/campaign_runner.h"
#include "platform/clock.h"

namespace mirel::campaign::test {

// 2026-12-31T04:10:05.123+03:00
inline constexpr WallTime kStartTime{.unixMs = 1798679405123, .utcOffsetMinutes = 180};

class CampaignHostDouble final : public CampaignHost {
 public:
  explicit CampaignHostDouble(uint32_t startTicks = 0) : clock(startTicks) {}

  void Execute(const std::string& line) override {
    executed.push_back(Executed{.ticks = clock.Ticks(), .line = line});
    Write("module: " + line);
    const auto cost = costMs.find(line);
    clock.Advance(cost != costMs.end() ? cost->second : defaultCostMs);
    if (beforeResult) beforeResult(line);
    if (!holdResults) runner.CommandDone(Result(line));
  }
  void WriteProtocol(const std::string& text) override { Write(text); }
  std::vector<std::string> TakeProtocolLines() override { return std::exchange(unread, {}); }
  void Changed() override {
    if (states.empty() || states.back() != runner.State()) states.push_back(runner.State());
    if (afterChange) afterChange();
  }

  // The result the line gets: a failure where one is set.
  CommandResult Result(const std::string& line) const {
    const auto failure = failures.find(line);
    return failure != failures.end() ? failure->second : CommandResult{};
  }
  // Gives the held result of the command in flight.
  void Complete() { runner.CommandDone(Result(executed.back().line)); }

  // The event loop: fires the timer at each time the runner names, up to ticks until.
  void RunUntil(uint32_t until) {
    while (const std::optional<uint32_t> wake = runner.NextWakeTime()) {
      if (static_cast<int32_t>(*wake - until) > 0) break;
      clock.Advance(*wake - clock.Ticks());
      runner.TimerFired();
    }
    if (static_cast<int32_t>(until - clock.Ticks()) > 0) clock.Advance(until - clock.Ticks());
  }
  void RunToEnd() { RunUntil(clock.Ticks() + 0x7FFFFFFF); }

  void Write(const std::string& text) {
    protocol.push_back(text);
    unread.push_back(text);
  }

  struct Executed {
    uint32_t ticks = 0;
    std::string line;
  };

  ManualClock clock;
  std::map<std::string, uint32_t> costMs;  // how long a line takes; others take defaultCostMs
  uint32_t defaultCostMs = 0;
  std::map<std::string, CommandResult> failures;
  bool holdResults = false;  // the test gives each result with Complete()
  std::function<void(const std::string&)> beforeResult;  // inside Execute
  std::function<void()> afterChange;                     // inside Changed
  std::vector<Executed> executed;
  std::vector<std::string> protocol;  // every line written
  std::vector<std::string> unread;    // not yet taken by the runner
  std::vector<CampaignState> states;  // as Changed saw them, repeats left out
  CampaignRunner runner{clock, *this, [] { return kStartTime; }};
};

inline std::optional<std::string> AcceptEverything(std::string_view) { return std::nullopt; }

// The campaign of a text every line of which is accepted.
inline Campaign CampaignOf(std::string_view text) {
  return ReadCampaign(text, AcceptEverything).campaign;
}

}  // namespace mirel::campaign::test
