// The anonymous bootstrap answers, made once per published state and form and shared.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "internal/api/bootstrap/viewer_world.hpp"
#include "internal/http/message.hpp"

namespace wardmere::api::bootstrap {

// Every anonymous viewer gets the same answer until the world changes, so it
// is made once per published state and form and shared by the answers that
// follow: a client that does not read holds the socket's buffer, not a copy of
// a large answer. The catalog's parts stand in it by reference, so a new state
// makes only the text around them again.
class AnswerCache {
 public:
  using Answer = std::shared_ptr<const http::Response::PieceLists>;
  // The answer kept for `form` when `built` shows the world as it does, else
  // the one `make` makes, kept from then on. Answers that miss together wait
  // for the one making it.
  Answer get(std::string_view form, const ViewerWorld& built, const std::function<http::Response::PieceLists()>& make);

 private:
  struct Entry {
    std::uint64_t version = 0;
    bool online = false;  // moves with the clock, not with a change
    std::once_flag made;
    Answer answer;
  };
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Entry>, std::less<>> entries_;
};

}  // namespace wardmere::api::bootstrap
