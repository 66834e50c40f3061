// The watch on the tile folder's manifest: the rendered base map in force.
#include "internal/api/state/base_map.hpp"
#include "internal/api/served_catalog/file_time.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/common/log.hpp"

namespace wardmere::api {
bool StateService::loadBaseMap() {
  const auto path = config::baseMapManifest(config_);
  if (!path) return false;
  const auto modified = modificationTime(*path);
  std::shared_ptr<const BaseMap> next;
  if (modified) {
    const auto& held = world()->baseMap;
    // A manifest already in force or already refused is left alone until its modification time
    // changes, so a bad one is read and logged once, not at each check.
    if ((held && held->modified == *modified) || refusedBaseMap_ == modified) return false;
    auto read = readBaseMap(*path, config_.Server.Build, *modified);
    if (!read) {
      refusedBaseMap_ = modified;
      log::warn("base map manifest not used", {{"path", *path}, {"error", read.error().text()}});
      return false;
    }
    next = std::make_shared<const BaseMap>(std::move(*read));
  } else if (!world()->baseMap) {
    return false;  // none before, none now
  }
  // A null `next` here means the manifest is gone; publishing it takes the held base map out of
  // force.
  log::info(next ? "base map in force" : "base map manifest gone; the map is as configured", {{"path", *path}});
  std::lock_guard lock(writer_);
  // Copied under the lock, so that no other writer's change is lost; the manifest was read before
  // it, so none waited for the disk.
  auto changed = std::make_shared<LiveWorld>(*world());
  changed->baseMap = std::move(next);
  publish(std::move(changed), {worldUpdated("map")});
  return true;
}

}  // namespace wardmere::api
