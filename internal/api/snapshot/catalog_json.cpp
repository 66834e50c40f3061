/*
 * Encodes the catalog as JSON on first use of each form and hands out shared pointers to the
 * result. A new generation clears both forms together, and each is rebuilt when next asked for.
 * Encoding runs under the cache's own lock, so requests that arrive together wait for one build.
 */
#include "internal/api/snapshot/catalog_json.hpp"

#include "internal/api/service/service.hpp"

namespace wardmere::api::snapshot {

namespace {

std::shared_ptr<const std::string> encodeShared(const auto& value) {
  return std::make_shared<const std::string>(encode(value));
}

std::shared_ptr<const std::string> encodeTables(const Service& service) {
  auto out = std::make_shared<std::string>();
  JsonWriter writer(*out);
  writer.beginObject();
  for (const auto& [key, positions] : service.lootTables) {
    writer.key(key).beginArray();
    for (const std::int64_t position : positions) writer.integer(position);
    writer.endArray();
  }
  writer.endObject();
  return out;
}

std::shared_ptr<const std::string> encodeEntries(const Service& service) {
  auto out = std::make_shared<std::string>();
  JsonWriter writer(*out);
  writer.beginArray();
  for (const auto& entry : service.lootEntries) writeJson(writer, *entry);
  writer.endArray();
  return out;
}

// The compact form exists only for a catalog loaded from its file; the demo
// catalog has no loot tables.
bool compactLoaded(const Service& service) { return service.catalogTime.has_value(); }

}  // namespace

CatalogJson CatalogCache::get(const Service& service, bool compact) {
  std::lock_guard lock(mutex_);
  if (!filled_ || generation_ != service.catalogGeneration) {
    full_.reset();
    compact_ = {};
    generation_ = service.catalogGeneration;
    filled_ = true;
  }
  if (compact && compactLoaded(service)) {
    // The three parts are assigned together, so pois alone tells whether the compact form has been
    // built.
    if (!compact_.pois) {
      compact_ = {encodeShared(service.compactPOIs), encodeTables(service), encodeEntries(service)};
    }
    return compact_;
  }
  // A compact request also ends here when the catalog was not loaded from a file, and gets the
  // full form.
  if (!full_) full_ = encodeShared(service.pois);
  return {full_, nullptr, nullptr};
}

}  // namespace wardmere::api::snapshot
