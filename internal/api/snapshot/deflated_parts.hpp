#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "internal/http/compress.hpp"

namespace wardmere::api::snapshot {

// The deflated form of each catalog part, made once per part (so once per
// catalog and form) and kept while the part lives; answers join it as it is.
class DeflatedParts {
 public:
  std::shared_ptr<const http::DeflatedPart> get(const std::shared_ptr<const std::string>& part);

 private:
  struct Slot {
    std::weak_ptr<const std::string> part;
    std::once_flag once;
    http::DeflatedPart deflated;
  };
  std::mutex mutex_;
  std::map<const std::string*, std::shared_ptr<Slot>> slots_;
};

}  // namespace wardmere::api::snapshot
