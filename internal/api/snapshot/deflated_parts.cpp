#include "internal/api/snapshot/deflated_parts.hpp"

#include <iterator>

namespace wardmere::api::snapshot {

std::shared_ptr<const http::DeflatedPart> DeflatedParts::get(const std::shared_ptr<const std::string>& part) {
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard lock(mutex_);
    // Parts of catalogs no longer loaded go; an address reused by a new part
    // is a new slot.
    for (auto it = slots_.begin(); it != slots_.end();) {
      it = it->second->part.expired() ? slots_.erase(it) : std::next(it);
    }
    auto& kept = slots_[part.get()];
    if (!kept) {
      kept = std::make_shared<Slot>();
      kept->part = part;
    }
    slot = kept;
  }
  // Answers that come while it is being made wait for it rather than each
  // deflating megabytes of their own.
  std::call_once(slot->once, [&] { slot->deflated = http::deflatePart(*part); });
  return std::shared_ptr<const http::DeflatedPart>(slot, &slot->deflated);
}

}  // namespace wardmere::api::snapshot
