// The bound on password checks running at once.
#include "internal/api/team/password_checks.hpp"

#include <algorithm>

namespace wardmere::api::team {

PasswordChecks::Limits PasswordChecks::forProcessors(unsigned processors) {
  // Two processors give 0, raised to one slot with four waiting places; 8 give two slots and eight
  // places; 32 give 8, cut to four slots and sixteen places. An unknown count of 0 also gives one
  // slot.
  const unsigned slots = std::clamp(processors / 4, 1u, 4u);
  return {slots, 4 * slots, std::chrono::seconds(2)};
}

PasswordChecks::PasswordChecks(Limits limits)
    : slots_(std::max(limits.slots, 1u)), waitingPlaces_(limits.waitingPlaces), patience_(limits.patience) {}

PasswordChecks::Slot::~Slot() {
  // A slot that was moved from has no owner, so each admission is released just once.
  if (owner_ != nullptr) owner_->leave();
}

std::optional<PasswordChecks::Slot> PasswordChecks::enter() {
  std::unique_lock lock(mutex_);
  if (running_ >= slots_) {
    if (waiting_ >= waitingPlaces_) return std::nullopt;
    ++waiting_;
    // The mutex is released while waiting. The condition is checked again on waking, since a
    // newcomer may have taken the freed slot first.
    const bool freed = freed_.wait_for(lock, patience_, [this] { return running_ < slots_; });
    --waiting_;
    if (!freed) return std::nullopt;
  }
  ++running_;
  return Slot(*this);
}

void PasswordChecks::leave() {
  {
    std::lock_guard lock(mutex_);
    --running_;
  }
  // One slot came free, so one waiter is woken, after the lock is released so that it need not
  // block on it.
  freed_.notify_one();
}

unsigned PasswordChecks::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

unsigned PasswordChecks::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

}  // namespace wardmere::api::team
