#include "campaign/campaign_runner.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/number_text.h"

namespace mirel::campaign {

std::string Seconds(int64_t ms) {
  std::string text =
      FormatC("%lld.%03lld", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

CampaignRunner::CampaignRunner(Clock& clock, CampaignHost& host, WallClock wallClock)
    : clock_(clock), host_(host), wallClock_(std::move(wallClock)) {}

bool CampaignRunner::Load(Campaign campaign) {
  if (Running() || campaign.steps.empty()) return false;
  campaign_ = std::move(campaign);
  durationMs_ = campaign_.DurationMs();
  report_ = CampaignReport{};
  state_ = CampaignState::kLoaded;
  host_.Changed();
  return true;
}

bool CampaignRunner::Start() {
  if (campaign_.steps.empty() || Running()) return false;
  report_ = CampaignReport{.campaignFile = campaign_.fileName,
                           .start = wallClock_(),
                           .totalSteps = campaign_.steps.size(),
                           .state = CampaignState::kRunning};
  lastTicks_ = clock_.Ticks();
  elapsedMs_ = 0;
  pausedMs_ = 0;
  lateSteps_ = 0;
  pauseRequested_ = false;
  stopRequested_ = false;
  result_.reset();
  state_ = CampaignState::kRunning;
  host_.TakeProtocolLines();  // what came before the run belongs to no step
  const std::string name = campaign_.fileName.empty() ? "" : " «" + campaign_.fileName + "»";
  host_.WriteProtocol("Сценарий: запуск" + name +
                      ", шагов: " + std::to_string(campaign_.steps.size()) + ", длительность " +
                      Seconds(durationMs_) + " с");
  StartStep(0);
  Advance();
  return true;
}

bool CampaignRunner::Pause() {
  if (state_ != CampaignState::kRunning || pauseRequested_ || stopRequested_) return false;
  pauseRequested_ = true;
  Advance();
  return true;
}

bool CampaignRunner::Continue() {
  if (state_ == CampaignState::kRunning && pauseRequested_) {
    pauseRequested_ = false;
    return true;
  }
  if (state_ != CampaignState::kPaused) return false;
  Sync();
  pausedMs_ += elapsedMs_ - pausedSince_;
  state_ = CampaignState::kRunning;
  host_.WriteProtocol("Сценарий: продолжение на шаге " + StepOfTotal() + ", до конца шага " +
                      Seconds(DwellLeft()) + " с");
  host_.Changed();
  Advance();
  return true;
}

bool CampaignRunner::Stop() {
  if (!Running() || stopRequested_) return false;
  stopRequested_ = true;
  Advance();
  return true;
}

void CampaignRunner::TimerFired() { Advance(); }

void CampaignRunner::CommandDone(const CommandResult& result) {
  if (!commandInFlight_) return;
  commandInFlight_ = false;
  result_ = result;
  Advance();
}

bool CampaignRunner::RecordOperatorChange(std::string_view text) {
  if (!Running()) return false;
  Sync();
  CurrentRecord().operatorChanges.push_back(
      OperatorChange{.atMs = elapsedMs_, .text = std::string(text)});
  host_.WriteProtocol("Сценарий: изменение оператором на шаге " + StepOfTotal() + ": " +
                      std::string(text));
  return true;
}

std::optional<uint32_t> CampaignRunner::NextWakeTime() const {
  if (state_ != CampaignState::kRunning || !applied_) return std::nullopt;
  return lastTicks_ + static_cast<uint32_t>(DwellLeft());
}

bool CampaignRunner::Applying() const { return Running() && !applied_; }

Progress CampaignRunner::CurrentProgress() const {
  Progress progress{.state = state_, .step = report_.steps.size(), .total = campaign_.steps.size()};
  if (state_ == CampaignState::kLoaded) progress.leftMs = durationMs_;
  if (Running()) {
    const int64_t elapsed = elapsedMs_ + static_cast<uint32_t>(clock_.Ticks() - lastTicks_);
    progress.leftMs =
        std::max<int64_t>(0, DueEnd() - CampaignTime(elapsed)) + durationMs_ - DueEnd();
  }
  return progress;
}

int64_t CampaignRunner::CampaignTime(int64_t elapsedMs) const {
  const int64_t pausing = state_ == CampaignState::kPaused ? elapsedMs - pausedSince_ : 0;
  return elapsedMs - pausedMs_ - pausing;
}

int64_t CampaignRunner::DwellLeft() const {
  return std::max<int64_t>(0, DueEnd() - CampaignTime(elapsedMs_));
}

void CampaignRunner::Sync() {
  const uint32_t now = clock_.Ticks();
  elapsedMs_ += static_cast<uint32_t>(now - lastTicks_);
  lastTicks_ = now;
}

void CampaignRunner::Advance() {
  if (advancing_) return;
  advancing_ = true;
  while (TakeTransition()) {
  }
  advancing_ = false;
}

bool CampaignRunner::TakeTransition() {
  if (!Running() || commandInFlight_) return false;
  Sync();
  const Step& step = CurrentStep();
  if (result_) {
    const CommandResult result = std::move(*result_);
    result_.reset();
    if (!result.ok) {
      Fail(result);
      return true;
    }
    ++commandIndex_;
    return true;
  }
  if (!applied_) {
    if (commandIndex_ == step.commands.size()) {
      StepApplied();
    } else {
      commandInFlight_ = true;
      host_.Execute(step.commands[commandIndex_].text);
    }
    return true;
  }
  if (stopRequested_) {
    CurrentRecord().result = StepResult::kStopped;
    Finish(CampaignState::kStopped, "Сценарий: остановлен на шаге " + StepOfTotal() +
                                        ", в силе установки шага " +
                                        std::to_string(stepIndex_ + 1));
    return true;
  }
  if (pauseRequested_) {
    pauseRequested_ = false;
    state_ = CampaignState::kPaused;
    pausedSince_ = elapsedMs_;
    host_.WriteProtocol("Сценарий: пауза на шаге " + StepOfTotal() + ", до конца шага " +
                        Seconds(DwellLeft()) + " с");
    host_.Changed();
    return true;
  }
  if (state_ == CampaignState::kPaused || DwellLeft() > 0) return false;
  if (stepIndex_ + 1 == campaign_.steps.size()) {
    Finish(CampaignState::kFinished,
           "Сценарий: завершён, выполнено шагов: " + std::to_string(campaign_.steps.size()) +
               ", из них с запаздыванием: " + std::to_string(lateSteps_));
    return true;
  }
  CloseStep();
  StartStep(stepIndex_ + 1);
  return true;
}

void CampaignRunner::StartStep(size_t index) {
  dueStart_ = index == 0 ? 0 : DueEnd();
  stepIndex_ = index;
  commandIndex_ = 0;
  applied_ = false;
  const Step& step = CurrentStep();
  report_.steps.push_back(StepRecord{.number = index + 1,
                                     .step = step,
                                     .scheduledMs = dueStart_ + pausedMs_,
                                     .startedMs = elapsedMs_});
  const std::string description = step.description.empty() ? "" : " (" + step.description + ")";
  host_.WriteProtocol("Сценарий: шаг " + StepOfTotal() + description + ", выдержка " +
                      Seconds(step.dwellMs) + " с");
  host_.Changed();
}

void CampaignRunner::StepApplied() {
  applied_ = true;
  StepRecord& record = CurrentRecord();
  record.appliedMs = elapsedMs_;
  const int64_t overrun = CampaignTime(elapsedMs_) - DueEnd();
  if (CurrentStep().dwellMs > 0 && overrun > 0) {
    ++lateSteps_;
    record.result = StepResult::kLate;
    record.detail = "late by " + std::to_string(overrun) + " ms";
    host_.WriteProtocol("Сценарий: шаг " + StepOfTotal() + " запаздывает на " +
                        std::to_string(overrun) + " мс: команды шага не уложились в выдержку");
  }
  host_.Changed();
}

void CampaignRunner::Fail(const CommandResult& result) {
  const CommandLine& command = CurrentStep().commands[commandIndex_];
  const std::string code = std::to_string(result.code);
  StepRecord& record = CurrentRecord();
  record.result = StepResult::kFailed;
  record.detail = "line " + std::to_string(command.line) + ": " + command.text + ": " + code +
                  ", " + result.text;
  Finish(CampaignState::kFailed, "Сценарий: прерван на шаге " + StepOfTotal() + ": строка " +
                                     std::to_string(command.line) + " «" + command.text +
                                     "»: ошибка " + code + ", " + result.text);
}

void CampaignRunner::CloseStep() {
  StepRecord& record = CurrentRecord();
  record.endedMs = elapsedMs_;
  std::vector<std::string> lines = host_.TakeProtocolLines();
  record.protocolLines.insert(record.protocolLines.end(), std::make_move_iterator(lines.begin()),
                              std::make_move_iterator(lines.end()));
}

void CampaignRunner::Finish(CampaignState state, const std::string& line) {
  host_.WriteProtocol(line);
  CloseStep();
  state_ = state;
  report_.state = state;
  report_.endedMs = elapsedMs_;
  pauseRequested_ = false;
  stopRequested_ = false;
  host_.Changed();
}

std::string CampaignRunner::StepOfTotal() const {
  return std::to_string(stepIndex_ + 1) + " из " + std::to_string(campaign_.steps.size());
}

}  // namespace mirel::campaign
