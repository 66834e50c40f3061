// The anonymous bootstrap answers, made once per published state and form and shared.
#include "internal/api/bootstrap/answer_cache.hpp"

namespace wardmere::api::bootstrap {

AnswerCache::Answer AnswerCache::get(std::string_view form, const ViewerWorld& built,
                                     const std::function<http::Response::PieceLists()>& make) {
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard lock(mutex_);
    auto& kept = entries_[std::string(form)];
    // An answer of a later state than this one's stays: only a newer one replaces it.
    if (!kept || kept->version < built.version ||
        (kept->version == built.version && kept->online != built.server.online)) {
      kept = std::make_shared<Entry>();
      kept->version = built.version;
      kept->online = built.server.online;
    }
    entry = kept;
  }
  // Made outside the lock, once; a request of an older state than the one
  // kept is answered with the newer answer.
  std::call_once(entry->made, [&] { entry->answer = std::make_shared<const http::Response::PieceLists>(make()); });
  return entry->answer;
}

}  // namespace wardmere::api::bootstrap
