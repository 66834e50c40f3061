// The server status object of "server.state" and of the bootstrap.
#include <fmt/format.h>

#include <chrono>
#include <ctime>

#include "internal/api/state/state_service.hpp"

namespace wardmere::api {
namespace {

constexpr auto onlineWindow = std::chrono::seconds(15);

// The local zone's distance from UTC at `seconds`, summer time included.
long localOffset(std::time_t seconds) {
  std::tm local{};
#ifdef _WIN32
  _localtime64_s(&local, &seconds);
  return static_cast<long>(_mkgmtime64(&local) - seconds);
#else
  localtime_r(&seconds, &local);
  return local.tm_gmtoff;
#endif
}

// RFC 3339 with the fraction as needed, in the machine's local zone (where the
// catalog's modification time was read); "Z" when the offset is zero.
std::string formatLocal(timefmt::Time time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
  const long offset = localOffset(seconds);
  std::string text = timefmt::formatNano(time + std::chrono::seconds(offset));
  if (offset == 0) return text;
  text.pop_back();  // the "Z"
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  return text + fmt::format("{}{:02}:{:02}", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

}  // namespace

void writeJson(JsonWriter& writer, const ServerStatus& status) {
  writer.beginObject();
  writer.key("build").integer(status.build);
  writer.key("demo").boolean(status.demo);
  writer.key("lastIndex").string(status.lastIndex);
  writer.key("lastIngest").string(status.lastIngest);
  writer.key("maxPlayers").integer(status.maxPlayers);
  writer.key("name").string(status.name);
  writer.key("online").boolean(status.online);
  writer.key("playerCount").integer(status.playerCount);
  writer.key("worldName").string(status.worldName);
  writer.endObject();
}

ServerStatus StateService::server(const LiveWorld& world) const {
  ServerStatus status;
  status.name = config_.Server.Name;
  status.online = world.demo || (world.lastIngest && timefmt::now() - *world.lastIngest < onlineWindow);
  status.playerCount = static_cast<std::int64_t>(world.players.size());
  status.maxPlayers = config_.Server.MaxPlayers;
  status.build = config_.Server.Build;
  status.worldName = config_.Server.WorldName;
  status.lastIngest = world.lastIngest ? timefmt::formatNano(*world.lastIngest) : "";
  const auto& loadedAt = world.catalog->loadedAt;
  status.lastIndex = loadedAt ? formatLocal(*loadedAt) : "0001-01-01T00:00:00Z";
  status.demo = world.demo;
  return status;
}

}  // namespace wardmere::api
