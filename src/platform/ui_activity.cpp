#include "platform/ui_activity.h"

#include <utility>

namespace mirel {

UiActivity::Scope::Scope(UiActivity& activity, Kind kind, std::function<void()> cancel)
    : activity_(activity), kind_(kind) {
  activity_.scopes_.push_back({kind, std::move(cancel)});
  if (kind == Kind::kWait) ++activity_.waits_;
}

UiActivity::Scope::~Scope() { activity_.Leave(kind_); }

void UiActivity::Leave(Kind kind) {
  scopes_.pop_back();
  if (kind == Kind::kWait) --waits_;
  if ((!Waiting() && !heldHandOvers_.empty()) || (!Busy() && heldClose_)) ScheduleRelease();
}

void UiActivity::RunHandOver(std::function<void()> handOver) {
  if (Waiting() || !heldHandOvers_.empty()) {
    heldHandOvers_.push_back(std::move(handOver));
    if (!Waiting()) ScheduleRelease();
    return;
  }
  handOver();
}

void UiActivity::RequestClose(std::function<void()> close) {
  if (heldClose_) return;
  if (!Busy()) {
    close();
    return;
  }
  heldClose_ = std::move(close);
  // Innermost first; a cancel only asks its show to end, which happens once control is back in
  // that show's event loop.
  std::vector<std::function<void()>> cancels;
  for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
    if (scope->cancel) cancels.push_back(scope->cancel);
  }
  for (const auto& cancel : cancels) cancel();
}

void UiActivity::ScheduleRelease() {
  if (releaseScheduled_ || !schedule_) return;
  releaseScheduled_ = true;
  schedule_([this] { Release(); });
}

void UiActivity::Release() {
  releaseScheduled_ = false;
  // Each one is taken off the queue before it runs: it may open a modal show whose event loop
  // releases the next ones.
  while (!Waiting() && !heldHandOvers_.empty()) {
    std::function<void()> handOver = std::move(heldHandOvers_.front());
    heldHandOvers_.pop_front();
    handOver();
  }
  if (!Busy() && heldClose_) std::exchange(heldClose_, nullptr)();
}

}  // namespace mirel
