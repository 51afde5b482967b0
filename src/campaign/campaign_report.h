// The report of one campaign run: one row per step that ran, with its command lines, its times, its
// result and every protocol line written during it; written as CSV (RFC 4180) and JSON (UTF-8)
// beside the campaign file, as <campaign>-YYYYMMDD-HHMMSS.csv and .json.
//
// Times are milliseconds since the run's start on the runner's steady clock. The report turns them
// into instants from the one wall-clock reading taken at the start, so they keep their order
// whatever the system clock does meanwhile, and writes them in ISO 8601 with the UTC offset the
// local time had at the start: 2026-12-31T04:10:05.123+03:00.
//
// Thread safety: plain data and functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "campaign/campaign_reader.h"

namespace mirel::campaign {

struct WallTime {
  int64_t unixMs = 0;        // since 1970-01-01T00:00:00Z
  int utcOffsetMinutes = 0;  // of the local time at that instant
};
using WallClock = std::function<WallTime()>;

// The system's time and local UTC offset now.
WallTime SystemWallTime();

// The instant start + elapsedMs, in start's UTC offset: "2026-12-31T04:10:05.123+03:00".
std::string IsoTime(const WallTime& start, int64_t elapsedMs);

// The states of a run. Idle: nothing loaded; loaded: a checked campaign waits to run (also again
// after it stopped, finished or failed).
enum class CampaignState { kIdle, kLoaded, kRunning, kPaused, kStopped, kFinished, kFailed };

// "idle", "loaded", "running", "paused", "stopped", "finished", "failed".
std::string_view StateName(CampaignState state);

enum class StepResult { kOk, kLate, kFailed, kStopped };

// "ok", "late", "failed", "stopped".
std::string_view ResultName(StepResult result);

struct OperatorChange {
  int64_t atMs = 0;
  std::string text{};
};

struct StepRecord {
  size_t number = 0;  // from 1
  Step step{};
  int64_t scheduledMs = 0;  // the campaign's start plus the dwells before it and the pauses so far
  int64_t startedMs = 0;
  std::optional<int64_t> appliedMs{};  // its last command done; nothing when one failed
  int64_t endedMs = 0;
  StepResult result = StepResult::kOk;
  std::string detail{};  // late: by how much; failed: the command and its error
  std::vector<std::string> protocolLines{};
  std::vector<OperatorChange> operatorChanges{};
};

struct CampaignReport {
  std::string campaignFile{};  // empty for a campaign that came as text
  WallTime start{};
  int64_t endedMs = 0;
  size_t totalSteps = 0;
  CampaignState state = CampaignState::kIdle;  // how the run ended
  std::vector<StepRecord> steps{};             // those that started, in order
};

// The columns: step, lines, description, commands, dwell_ms, scheduled, started, applied, ended,
// result, detail, protocol_lines, operator_changes. Lists (the source line numbers, the command
// lines, the protocol lines, the operator's changes as "<time> <text>") are one field each, their
// items separated by line feeds (source line numbers by blanks). Records end in CR LF.
std::string ReportCsv(const CampaignReport& report);

// One object: campaign, started, ended, state, total_steps and steps, an array of objects with
// the columns of the CSV as members (lists as arrays, operator changes as {time, text}). Bytes that
// are not UTF-8 come out as U+FFFD.
std::string ReportJson(const CampaignReport& report);

struct ReportFiles {
  std::string csv{};
  std::string json{};
};

// Writes both files into the working folder, named after the campaign file without its extension
// ("campaign" for a campaign from text) and the local start time; where either name is taken, the
// next of "-2", "-3", ... is added, so no report is ever overwritten. Each file is written to a
// synced temporary file that is then linked under its name, so it appears whole or not at all.
// Nothing, and error set, when a file cannot be written.
std::optional<ReportFiles> WriteReport(const CampaignReport& report, std::string& error);

}  // namespace mirel::campaign
