#include "campaign/campaign_report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/new_file.h"
#include "platform/number_text.h"

namespace mirel::campaign {
namespace {

constexpr int64_t kMsPerMinute = 60000;
constexpr int kNameAttempts = 100;

// The calendar fields of an instant in start's offset.
struct CivilTime {
  std::tm fields{};
  int ms = 0;
};

CivilTime Civil(const WallTime& start, int64_t elapsedMs) {
  const int64_t local = start.unixMs + elapsedMs + start.utcOffsetMinutes * kMsPerMinute;
  const int64_t seconds = local / 1000 - (local % 1000 < 0 ? 1 : 0);
  CivilTime civil;
  civil.ms = static_cast<int>(local - seconds * 1000);
  const auto whole = static_cast<std::time_t>(seconds);
  gmtime_r(&whole, &civil.fields);
  return civil;
}

std::vector<int> SourceLines(const Step& step) {
  std::vector<int> lines;
  for (const CommandLine& command : step.commands) lines.push_back(command.line);
  if (step.waitLine != 0) lines.push_back(step.waitLine);
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  return lines;
}

std::vector<std::string> CommandTexts(const Step& step) {
  std::vector<std::string> texts;
  for (const CommandLine& command : step.commands) texts.push_back(command.text);
  return texts;
}

std::string Joined(const std::vector<std::string>& items, char separator) {
  std::string joined;
  for (const std::string& item : items) {
    if (!joined.empty()) joined += separator;
    joined += item;
  }
  return joined;
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

void AppendCsvRecord(std::string& out, const std::vector<std::string>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    out += CsvField(fields[i]);
  }
  out += "\r\n";
}

std::string AppliedTime(const CampaignReport& report, const StepRecord& record) {
  return record.appliedMs ? IsoTime(report.start, *record.appliedMs) : "";
}

// The campaign file's name without its extension.
std::string Stem(const std::string& fileName) {
  if (fileName.empty()) return "campaign";
  const size_t dot = fileName.rfind('.');
  return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

}  // namespace

WallTime SystemWallTime() {
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  const auto seconds = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return WallTime{.unixMs = ms, .utcOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60)};
}

std::string IsoTime(const WallTime& start, int64_t elapsedMs) {
  const CivilTime civil = Civil(start, elapsedMs);
  const int offset = std::abs(start.utcOffsetMinutes);
  return FormatC("%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", civil.fields.tm_year + 1900,
                 civil.fields.tm_mon + 1, civil.fields.tm_mday, civil.fields.tm_hour,
                 civil.fields.tm_min, civil.fields.tm_sec, civil.ms,
                 start.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
}

std::string_view StateName(CampaignState state) {
  switch (state) {
    case CampaignState::kIdle:
      return "idle";
    case CampaignState::kLoaded:
      return "loaded";
    case CampaignState::kRunning:
      return "running";
    case CampaignState::kPaused:
      return "paused";
    case CampaignState::kStopped:
      return "stopped";
    case CampaignState::kFinished:
      return "finished";
    case CampaignState::kFailed:
      return "failed";
  }
  return "idle";
}

std::string_view ResultName(StepResult result) {
  switch (result) {
    case StepResult::kOk:
      return "ok";
    case StepResult::kLate:
      return "late";
    case StepResult::kFailed:
      return "failed";
    case StepResult::kStopped:
      return "stopped";
  }
  return "ok";
}

std::string ReportCsv(const CampaignReport& report) {
  std::string out;
  AppendCsvRecord(out,
                  {"step", "lines", "description", "commands", "dwell_ms", "scheduled", "started",
                   "applied", "ended", "result", "detail", "protocol_lines", "operator_changes"});
  for (const StepRecord& record : report.steps) {
    std::vector<std::string> lines;
    for (const int line : SourceLines(record.step)) lines.push_back(std::to_string(line));
    std::vector<std::string> changes;
    for (const OperatorChange& change : record.operatorChanges) {
      changes.push_back(IsoTime(report.start, change.atMs) + " " + change.text);
    }
    AppendCsvRecord(
        out, {std::to_string(record.number), Joined(lines, ' '), record.step.description,
              Joined(CommandTexts(record.step), '\n'), std::to_string(record.step.dwellMs),
              IsoTime(report.start, record.scheduledMs), IsoTime(report.start, record.startedMs),
              AppliedTime(report, record), IsoTime(report.start, record.endedMs),
              std::string(ResultName(record.result)), record.detail,
              Joined(record.protocolLines, '\n'), Joined(changes, '\n')});
  }
  return out;
}

std::string ReportJson(const CampaignReport& report) {
  using Json = nlohmann::ordered_json;
  Json steps = Json::array();
  for (const StepRecord& record : report.steps) {
    Json changes = Json::array();
    for (const OperatorChange& change : record.operatorChanges) {
      changes.push_back({{"time", IsoTime(report.start, change.atMs)}, {"text", change.text}});
    }
    steps.push_back({
        {"step", record.number},
        {"lines", SourceLines(record.step)},
        {"description", record.step.description},
        {"commands", CommandTexts(record.step)},
        {"dwell_ms", record.step.dwellMs},
        {"scheduled", IsoTime(report.start, record.scheduledMs)},
        {"started", IsoTime(report.start, record.startedMs)},
        {"applied", record.appliedMs ? Json(AppliedTime(report, record)) : Json(nullptr)},
        {"ended", IsoTime(report.start, record.endedMs)},
        {"result", ResultName(record.result)},
        {"detail", record.detail},
        {"protocol_lines", record.protocolLines},
        {"operator_changes", changes},
    });
  }
  const Json document = {
      {"campaign", report.campaignFile},
      {"started", IsoTime(report.start, 0)},
      {"ended", IsoTime(report.start, report.endedMs)},
      {"state", StateName(report.state)},
      {"total_steps", report.totalSteps},
      {"steps", steps},
  };
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<ReportFiles> WriteReport(const CampaignReport& report, std::string& error) {
  const std::string csv = ReportCsv(report);
  const std::string json = ReportJson(report);
  const CivilTime start = Civil(report.start, 0);
  const std::string base =
      Stem(report.campaignFile) +
      FormatC("-%04d%02d%02d-%02d%02d%02d", start.fields.tm_year + 1900, start.fields.tm_mon + 1,
              start.fields.tm_mday, start.fields.tm_hour, start.fields.tm_min, start.fields.tm_sec);
  for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
    const std::string name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    const ReportFiles files{.csv = name + ".csv", .json = name + ".json"};
    const NewFileResult csvWritten = WriteNewFile(files.csv, csv, error);
    if (csvWritten == NewFileResult::kNameTaken) continue;
    if (csvWritten == NewFileResult::kFailed) return std::nullopt;
    const NewFileResult jsonWritten = WriteNewFile(files.json, json, error);
    if (jsonWritten == NewFileResult::kWritten) return files;
    std::remove(files.csv.c_str());  // the pair is written under one name or not at all
    if (jsonWritten == NewFileResult::kFailed) return std::nullopt;
  }
  error = base + ": every report name up to -" + std::to_string(kNameAttempts) + " is taken";
  return std::nullopt;
}

}  // namespace mirel::campaign
