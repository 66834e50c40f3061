/*
 * Keeps one encoded answer per form and replaces it when the snapshot's version or online flag
 * differs, so outdated answers do not pile up. Replacing drops only the map's pointer; an answer
 * still being sent keeps its bytes alive.
 */
#include "internal/api/snapshot/answer_cache.hpp"

namespace wardmere::api::snapshot {

std::shared_ptr<const std::string> AnswerCache::get(std::string_view form, const Snapshot& built,
                                                    const std::function<std::string()>& encode) {
  {
    std::lock_guard lock(mutex_);
    const auto kept = entries_.find(form);
    if (kept != entries_.end() && kept->second.version == built.version && kept->second.online == built.server.online) {
      return kept->second.bytes;
    }
  }
  // Encoded outside the lock; two answers that miss together both encode.
  auto bytes = std::make_shared<const std::string>(encode());
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(std::string(form), Entry{built.version, built.server.online, bytes});
  return bytes;
}

}  // namespace wardmere::api::snapshot
