#include "remote/program_campaign.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "forms/controls.h"
#include "platform/number_text.h"
#include "remote/campaign_rows.h"
#include "remote/program_commands.h"

namespace mirel::remote {
namespace {

using campaign::CampaignState;

constexpr const char* kCampaignFilter = "Сценарии (*.txt)|*.txt|Все файлы (*.*)|*.*";
// A file name longer than this is cut in the strip.
constexpr size_t kShownNameLength = 24;
// The most errors of a refused file a message box lists.
constexpr size_t kShownErrors = 10;

// Hours, minutes and seconds, the seconds rounded up: "0:12:40".
std::string HoursMinutesSeconds(int64_t ms) {
  const auto seconds = static_cast<long long>((ms + 999) / 1000);
  return FormatC("%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// The name, cut to kShownNameLength characters with "…" as the last when it is longer.
std::string ShownName(const std::string& name) {
  std::vector<size_t> starts;  // of each character
  for (size_t i = 0; i < name.size(); ++i) {
    if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  if (starts.size() <= kShownNameLength) return name;
  return name.substr(0, starts[kShownNameLength - 1]) + "…";
}

// An error as ScpiStatus::NextError gives it, -222,"Data out of range;parameter 1", as a failed
// command's result.
campaign::CommandResult FailureOf(const std::string& error) {
  const size_t comma = error.find(',');
  std::string text = error.substr(comma + 2, error.size() - comma - 3);
  for (size_t quote = 0; (quote = text.find("\"\"", quote)) != std::string::npos; ++quote)
    text.erase(quote, 1);
  return {.ok = false, .code = std::stoi(error.substr(0, comma)), .text = std::move(text)};
}

std::string ErrorMessage(ScpiError error, const std::string& detail) {
  std::string message(ErrorText(error));
  if (!detail.empty()) message += ";" + detail;
  return message;
}

}  // namespace

CampaignStrip CampaignStripOf(const campaign::Progress& progress, const std::string& file,
                              int64_t durationMs) {
  const std::string name = ShownName(file) + ": ";
  const std::string total = std::to_string(progress.total);
  const std::string step = std::to_string(progress.step) + " из " + total;
  const int bySteps =
      progress.total == 0
          ? 0
          : static_cast<int>(progress.step * ProgressBar::kMaximum / progress.total);
  const int byTime =
      durationMs > 0
          ? static_cast<int>((durationMs - progress.leftMs) * ProgressBar::kMaximum / durationMs)
          : bySteps;
  const std::string left = "осталось " + HoursMinutesSeconds(progress.leftMs);
  switch (progress.state) {
    case CampaignState::kIdle:
      break;
    case CampaignState::kLoaded:
      return {.step = name + "шагов " + total,
              .progress = 0,
              .left = "длительность " + HoursMinutesSeconds(durationMs)};
    case CampaignState::kRunning:
      return {.step = name + "шаг " + step, .progress = byTime, .left = left};
    case CampaignState::kPaused:
      return {.step = name + "пауза на шаге " + step, .progress = byTime, .left = left};
    case CampaignState::kStopped:
      return {.step = name + "остановлен на шаге " + step,
              .progress = bySteps,
              .left = "в силе шаг " + std::to_string(progress.step)};
    case CampaignState::kFinished:
      return {.step = name + "завершён, шагов " + total, .progress = ProgressBar::kMaximum};
    case CampaignState::kFailed:
      return {.step = name + "прерван на шаге " + step, .progress = bySteps, .color = kRed};
  }
  return {};
}

ExitCode CampaignExitCode(CampaignState state, bool reportWritten) {
  if (!reportWritten) return kExitReportNotWritten;
  switch (state) {
    case CampaignState::kFinished:
      return kExitOperator;
    case CampaignState::kFailed:
      return kExitCampaignFailed;
    default:
      return kExitCampaignStopped;
  }
}

ProgramCampaign::ProgramCampaign(CampaignServices services)
    : services_(std::move(services)),
      table_(ProgramCommandRows(services_.window, *this)),
      session_(table_, services_.device, kClient),
      runner_(services_.window.Services().link.clock, *this) {
  TForm1& window = services_.window;
  window.holdClicks = [this] { return runner_.Applying(); };
  window.Actions.onChange = [this](const std::string& change) {
    if (!executing_) runner_.RecordOperatorChange(change);
  };
  window.shuttingDown = [this] { EndForShutDown(); };
  WireDesk();
  UpdateDesk();
}

ProgramCampaign::~ProgramCampaign() {
  services_.timer.Stop();
  TForm1& window = services_.window;
  window.holdClicks = {};
  window.Actions.onChange = {};
  window.shuttingDown = {};
  for (const char* item :
       {"CampaignOpen", "CampaignRun", "CampaignPause", "CampaignContinue", "CampaignStop"})
    window.Form.FindMenuItem(item)->SetClickHandler({});
}

ProgramCampaign::Loaded ProgramCampaign::Load(const std::string& name) {
  if (UnderWay()) return {.result = LoadResult::kRunning};
  return Take(name, campaign::LoadCampaign(name, Validator()));
}

ProgramCampaign::Loaded ProgramCampaign::Load(const std::string& name, std::string_view bytes) {
  if (UnderWay()) return {.result = LoadResult::kRunning};
  return Take(name, campaign::ReadCampaignFile(name, bytes, Validator()));
}

campaign::CommandValidator ProgramCampaign::Validator() const {
  return [this](std::string_view line) { return Check(line); };
}

ProgramCampaign::Loaded ProgramCampaign::Take(const std::string& name, campaign::ReadResult read) {
  if (!read.errors.empty()) {
    std::string line = "Сценарий: не принят «" + name + "»: " + read.errors.front().Text();
    if (read.errors.size() > 1) line += ", ошибок: " + std::to_string(read.errors.size());
    WriteProtocol(line);
    return {.result = LoadResult::kRefused, .errors = std::move(read.errors)};
  }
  fileName_ = name;
  durationMs_ = read.campaign.DurationMs();
  const size_t steps = read.campaign.steps.size();
  runner_.Load(std::move(read.campaign));
  WriteProtocol("Сценарий: загружен «" + name + "», шагов: " + std::to_string(steps) +
                ", длительность " + campaign::Seconds(durationMs_) + " с");
  return {};
}

std::optional<std::string> ProgramCampaign::Check(std::string_view line) const {
  const ProgramMessage message = ParseProgramMessage(line);
  std::vector<std::string> path;
  for (const ProgramUnit& unit : message.units) {
    const CommandTable::Lookup found = table_.Find(FullHeader(unit, path), unit.common, unit.query);
    if (found.row == nullptr) return std::string(ErrorText(found.error));
    if (IsCampaignRow(*found.row)) return "CAMPaign commands do not run inside a campaign";
    if (unit.query && table_.LimitAnswer(*found.row, unit.parameters)) continue;
    std::vector<ParameterValue> values;
    std::string detail;
    const ScpiError checked =
        CommandTable::CheckParameters(*found.row, unit.parameters, values, detail);
    if (checked != ScpiError::kNoError) return ErrorMessage(checked, detail);
  }
  if (message.error != ScpiError::kNoError) return ErrorMessage(message.error, message.errorDetail);
  return std::nullopt;
}

void ProgramCampaign::StartFromCommandLine(const std::string& file) {
  const Loaded loaded = Load(file);
  if (loaded.result == LoadResult::kRefused) return ShowRefusal(file, loaded.errors);
  runner_.Start();
}

void ProgramCampaign::RunToEnd(const std::string& file) {
  const Loaded loaded = Load(file);
  if (loaded.result == LoadResult::kRefused) {
    return services_.window.Form.Close(kExitCampaignRefused,
                                       "campaign refused: " + loaded.errors.front().Text());
  }
  closeAtEnd_ = true;
  runner_.Start();
}

void ProgramCampaign::StopAndClose() {
  if (UnderWay()) {
    closeAtEnd_ = true;
    runner_.Stop();
  } else if (ending_) {
    CloseWithEnding();
  } else {
    services_.window.Form.Close(kExitCampaignStopped, "stopped before the campaign started");
  }
}

void ProgramCampaign::Execute(const std::string& line) {
  pending_ = line;
  services_.window.Services().link.ui.Post([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) RunPending();
  });
}

void ProgramCampaign::WriteProtocol(const std::string& text) {
  services_.window.Protocol().WriteProtocol(text);
}

std::vector<std::string> ProgramCampaign::TakeProtocolLines() {
  const ProtocolLines& lines = services_.window.Protocol().Lines();
  std::vector<std::string> taken;
  taken.reserve(lines.size() - linesTaken_);
  for (size_t i = linesTaken_; i < lines.size(); ++i) taken.emplace_back(lines[i]);
  linesTaken_ = lines.size();
  return taken;
}

// The report is written before the status bit falls, so that a client that waited for the fall
// finds it.
void ProgramCampaign::Changed() {
  if (UnderWay()) {
    reported_ = false;
  } else if (!std::exchange(reported_, true)) {
    RunEnded();
  }
  if (UnderWay()) {
    services_.device.Set(DeviceCondition::kCampaignRunning);
  } else {
    services_.device.Clear(DeviceCondition::kCampaignRunning);
  }
  if (!runner_.Applying()) services_.window.ReleaseHeldClicks();
  UpdateDesk();
  Rearm();
}

bool ProgramCampaign::UnderWay() const {
  const CampaignState state = runner_.State();
  return state == CampaignState::kRunning || state == CampaignState::kPaused;
}

void ProgramCampaign::RunPending() {
  if (!pending_ || executing_) return;
  if (services_.mayRunCommand && !services_.mayRunCommand()) return Rearm();
  const std::string line = std::move(*pending_);
  pending_.reset();
  ScpiStatus& status = session_.Status();
  executing_ = true;
  session_.Run(line);
  executing_ = false;
  campaign::CommandResult result;
  if (status.ErrorCount() > 0) result = FailureOf(status.NextError());
  status.Clear();
  runner_.CommandDone(result);
}

void ProgramCampaign::Rearm() {
  std::optional<uint32_t> delay;
  const auto consider = [&delay](uint32_t ms) {
    if (!delay || ms < *delay) delay = ms;
  };
  if (const std::optional<uint32_t> wake = runner_.NextWakeTime()) {
    const auto ahead = static_cast<int32_t>(*wake - services_.window.Services().link.clock.Ticks());
    consider(static_cast<uint32_t>(std::max(ahead, 0)));
  }
  if (pending_) consider(kRetryMs);
  const campaign::Progress progress = runner_.CurrentProgress();
  if (progress.state == CampaignState::kRunning) {
    const auto part = static_cast<uint32_t>(progress.leftMs % 1000);
    consider(part > 0 ? part : 1000);
  }
  if (delay) {
    services_.timer.Start(*delay, [this] { TimerFired(); });
  } else {
    services_.timer.Stop();
  }
}

void ProgramCampaign::TimerFired() {
  RunPending();
  runner_.TimerFired();
  UpdateDesk();
  Rearm();
}

void ProgramCampaign::RunEnded() {
  WriteRunReport();
  if (!std::exchange(closeAtEnd_, false)) return;
  const CampaignState state = runner_.State();
  const ExitCode code = CampaignExitCode(state, report_.has_value());
  std::string reason = "campaign " + fileName_ + " " + std::string(campaign::StateName(state));
  if (!report_) reason += ", its report was not written";
  ending_ = Ending{.code = code, .reason = std::move(reason)};
  services_.window.Services().link.ui.Post([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) CloseWithEnding();
  });
}

void ProgramCampaign::CloseWithEnding() {
  services_.window.Form.Close(ending_->code, ending_->reason);
}

void ProgramCampaign::WriteRunReport() {
  std::string error;
  report_ = campaign::WriteReport(runner_.Report(), error);
  if (report_) {
    WriteProtocol("Сценарий: отчёт записан в файлы " + report_->csv + " и " + report_->json);
  } else {
    WriteProtocol("Сценарий: АВАРИЯ! Отчёт не записан: " + error);
    services_.window.Services().link.operatorServices.Beep();
  }
}

void ProgramCampaign::WireDesk() {
  MainForm& form = services_.window.Form;
  form.FindMenuItem("CampaignOpen")->SetClickHandler([this] { OpenClick(); });
  form.FindMenuItem("CampaignRun")->SetClickHandler([this] { runner_.Start(); });
  form.FindMenuItem("CampaignPause")->SetClickHandler([this] { runner_.Pause(); });
  form.FindMenuItem("CampaignContinue")->SetClickHandler([this] { runner_.Continue(); });
  form.FindMenuItem("CampaignStop")->SetClickHandler([this] { runner_.Stop(); });
}

void ProgramCampaign::UpdateDesk() {
  MainForm& form = services_.window.Form;
  const campaign::Progress progress = runner_.CurrentProgress();
  const bool underWay = UnderWay();
  form.FindMenuItem("CampaignOpen")->SetEnabled(!underWay);
  form.FindMenuItem("CampaignRun")->SetEnabled(!underWay && progress.state != CampaignState::kIdle);
  form.FindMenuItem("CampaignPause")->SetEnabled(progress.state == CampaignState::kRunning);
  form.FindMenuItem("CampaignContinue")->SetEnabled(progress.state == CampaignState::kPaused);
  form.FindMenuItem("CampaignStop")->SetEnabled(underWay);
  const CampaignStrip strip = CampaignStripOf(progress, fileName_, durationMs_);
  form.CampaignStep().SetText(strip.step);
  form.CampaignStep().SetColor(strip.color);
  form.CampaignProgress().SetVisible(strip.progress.has_value());
  form.CampaignProgress().SetValue(strip.progress.value_or(0));
  form.CampaignLeft().SetText(strip.left);
}

// The report is written beside the campaign file, so only a file of the working folder is taken.
void ProgramCampaign::OpenClick() {
  OperatorServices& desk = services_.window.Services().link.operatorServices;
  FileDialogOptions options;
  options.filter = kCampaignFilter;
  const std::optional<std::string> chosen = desk.OpenFileDialog(options);
  if (!chosen) return;
  const std::filesystem::path path(*chosen);
  std::error_code error;
  if (!std::filesystem::equivalent(path.parent_path(), ".", error)) {
    return desk.MessageBox(services_.window.Form.Caption(),
                           "Сценарий открывается только из рабочей папки программы:\n" +
                               std::filesystem::current_path(error).string());
  }
  const std::string name = path.filename().string();
  const Loaded loaded = Load(name);
  if (loaded.result == LoadResult::kRefused) ShowRefusal(name, loaded.errors);
}

void ProgramCampaign::ShowRefusal(const std::string& file,
                                  const std::vector<campaign::CampaignError>& errors) {
  std::string text = "Сценарий «" + file + "» не принят:";
  for (size_t i = 0; i < std::min(errors.size(), kShownErrors); ++i)
    text += "\n" + errors[i].Text();
  if (errors.size() > kShownErrors)
    text += "\n… и ещё ошибок: " + std::to_string(errors.size() - kShownErrors);
  services_.window.Services().link.operatorServices.MessageBox(services_.window.Form.Caption(),
                                                               text);
}

void ProgramCampaign::EndForShutDown() {
  if (!UnderWay()) return;
  closeAtEnd_ = false;
  // A line to run, or one running that ends the program, is cut: the step is not whole.
  if (pending_ || executing_) {
    pending_.reset();
    runner_.CommandDone(
        {.ok = false,
         .code = static_cast<int>(ScpiError::kExecutionError),
         .text = ErrorMessage(ScpiError::kExecutionError, "the program is closing")});
  } else {
    runner_.Stop();
  }
}

}  // namespace mirel::remote
