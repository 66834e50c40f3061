// The feed's viewer places, in total and per peer address, so that a few addresses cannot fill the feed.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace wardmere::api::feed {

// The viewers held now, in total and per peer address, within the caps. An
// address holding some viewers already takes one more only while it holds
// fewer than half the places still free, so the last places stay for
// addresses that hold few: a handful of addresses, each under its own cap,
// cannot fill the feed.
class ViewerCount {
 public:
  ViewerCount(std::int64_t total, std::int64_t perAddress) : total_(total), perAddress_(perAddress) {}

  // A place for one more viewer from `address`; released when it goes.
  class Place {
   public:
    Place(ViewerCount& count, std::string address) : count_(&count), address_(std::move(address)) {}
    // Nulling the source keeps a place from being released twice. In take() the moved-from
    // temporary dies while `mutex_` is still held, so a release there would lock it again.
    Place(Place&& other) noexcept : count_(std::exchange(other.count_, nullptr)), address_(std::move(other.address_)) {}
    Place& operator=(Place&&) = delete;
    ~Place() {
      if (count_ != nullptr) count_->release(address_);
    }

   private:
    ViewerCount* count_;
    std::string address_;
  };

  std::optional<Place> take(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto& fromAddress = byAddress_[address];
    const std::int64_t free = total_ - held_;
    if (free <= 0 || fromAddress >= perAddress_ || (fromAddress > 0 && 2 * fromAddress >= free)) {
      if (fromAddress == 0) byAddress_.erase(address);
      return std::nullopt;
    }
    ++held_;
    ++fromAddress;
    return Place(*this, address);
  }

 private:
  void release(const std::string& address) {
    std::lock_guard lock(mutex_);
    --held_;
    if (--byAddress_[address] == 0) byAddress_.erase(address);
  }

  const std::int64_t total_;
  const std::int64_t perAddress_;
  std::mutex mutex_;
  std::int64_t held_ = 0;
  std::map<std::string, std::int64_t, std::less<>> byAddress_;
};

}  // namespace wardmere::api::feed
