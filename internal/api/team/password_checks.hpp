// The bound on password checks running at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace wardmere::api::team {

// A bcrypt check keeps a processor busy for a quarter of a second, and the
// handler threads of a listener are shared by every route: unbounded, a flood
// of sign-ins would queue every other request behind its hashing. At most
// `slots` checks run at once; up to `waitingPlaces` more wait up to
// `patience` for a slot (sign-ins that merely coincide queue for a moment);
// anything beyond is turned away at once, costing no processor time. A
// waiting check blocks its thread without using a processor, so the pool
// adds threads for other routes meanwhile; the places bound those threads.
class PasswordChecks {
 public:
  struct Limits {
    unsigned slots;
    unsigned waitingPlaces;
    std::chrono::milliseconds patience;
  };
  // Slots for a quarter of the processors (at least one, at most four), so
  // that most stay free for other routes; four waiting places per slot and
  // two seconds of patience, about what the slots work off in that time.
  static Limits forProcessors(unsigned processors);

  explicit PasswordChecks(Limits limits);

  // Held while one check runs.
  class Slot {
   public:
    explicit Slot(PasswordChecks& owner) : owner_(&owner) {}
    Slot(Slot&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Slot& operator=(Slot&&) = delete;
    ~Slot();

   private:
    PasswordChecks* owner_;
  };

  // A slot, or nothing when none came free in time or no place was left.
  std::optional<Slot> enter();

  // Checks running and waiting now; for tests.
  unsigned running() const;
  unsigned waiting() const;

 private:
  void leave();

  const unsigned slots_;
  const unsigned waitingPlaces_;
  const std::chrono::milliseconds patience_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  unsigned running_ = 0;
  unsigned waiting_ = 0;
};

}  // namespace wardmere::api::team
