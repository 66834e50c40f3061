#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "internal/api/snapshot/snapshot.hpp"

namespace wardmere::api::snapshot {

// Every anonymous viewer gets the same answer until the world changes, so it
// is encoded once and shared by the answers that follow: a client that does
// not read holds the socket's buffer, not a copy of a large answer.
class AnswerCache {
 public:
  // The bytes kept for `form` when `built` shows the world as they do, else
  // the bytes `encode` makes, kept from then on.
  std::shared_ptr<const std::string> get(std::string_view form, const Snapshot& built,
                                         const std::function<std::string()>& encode);

 private:
  struct Entry {
    std::uint64_t version = 0;
    bool online = false;  // moves with the clock, not with a change
    std::shared_ptr<const std::string> bytes;
  };
  std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace wardmere::api::snapshot
