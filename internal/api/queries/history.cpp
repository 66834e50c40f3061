// GET /api/v1/players/{id}/history: a player's recent positions, for administrators.
#include <cstdint>
#include <vector>

#include "internal/http/reply.hpp"
#include "internal/api/queries/queries.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/api/team/session.hpp"
#include "internal/database/database.hpp"

namespace wardmere::api::queries {

namespace {

// One position sample: as stored, its time as RFC 3339 in UTC.
struct Point {
  double X;
  double Y;
  double Z;
  std::int64_t Timestamp;
};

void writeJson(JsonWriter& writer, const Point& point) {
  writer.beginObject();
  writer.key("x").number(point.X);
  writer.key("y").number(point.Y);
  writer.key("z").number(point.Z);
  writer.key("timestamp").string(timefmt::formatSeconds(timefmt::fromUnixSeconds(point.Timestamp)));
  writer.endObject();
}

}  // namespace

http::HandlerFunc history(const HandlerDeps& deps) {
  return [deps](http::Request& request, http::Response& response) {
    if (!isAdministrator(team::currentViewer(deps, request))) {
      http::fail(response, 403, "admin required");
      return;
    }
    std::vector<Point> points;
    {
      auto connection = deps.db.read();
      auto rows = connection.prepare(
          "SELECT x,y,z,timestamp FROM player_positions WHERE player_id=? ORDER BY timestamp DESC LIMIT 2000");
      // A statement that fails to start is a query error.
      Result<bool> row = rows ? rows->bind(1, request.param("id")).step() : fail(rows.error());
      if (!row) {
        http::fail(response, 500, "database unavailable");
        return;
      }
      // An error part-way ends the list; what was read so far is still answered.
      for (; row && *row; row = rows->step()) {
        if (rows->isNull(0) || rows->isNull(1) || rows->isNull(2) || rows->isNull(3)) continue;
        points.push_back({rows->real(0), rows->real(1), rows->real(2), rows->integer(3)});
      }
    }
    std::string json;
    JsonWriter writer(json);
    api::writeJson(writer, points);
    http::writeEncoded(response, 200, std::move(json));
  };
}

}  // namespace wardmere::api::queries
