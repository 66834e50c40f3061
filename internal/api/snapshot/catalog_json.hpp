#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace wardmere::api {
class Service;
}

namespace wardmere::api::snapshot {

// The catalog as encoded JSON, ready to be put into answers as it is. The
// members are null when the form asked for does not carry them.
struct CatalogJson {
  std::shared_ptr<const std::string> pois;         // array of POI
  std::shared_ptr<const std::string> lootTables;   // object, compact form only
  std::shared_ptr<const std::string> lootEntries;  // array of Loot, compact form only
};

// The catalog is the same for every viewer until it changes, so its JSON is
// built once per catalog (per form, on first use) and shared by every answer
// until the service's catalog generation moves on.
class CatalogCache {
 public:
  // The full form, or the compact one when `compact` is set and a compact
  // catalog is loaded. The caller holds the service's `mu` (either side).
  CatalogJson get(const Service& service, bool compact);

 private:
  std::mutex mutex_;
  std::uint64_t generation_ = 0;
  bool filled_ = false;
  std::shared_ptr<const std::string> full_;
  CatalogJson compact_;
};

}  // namespace wardmere::api::snapshot
