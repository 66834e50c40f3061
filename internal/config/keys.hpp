// Every configuration key once, in file order: what the reader reads and -check-config shows.
#pragma once

#include "internal/config/config.hpp"

namespace wardmere::config {

// Walks the keys of `c` (a Config, or a const one to read from): for each
// section `visit.section(name, body)`, where `body()` calls
// `visit.key(name, field)` for each key and `visit.secret(name, field)` for
// those never shown; the top-level keys come last, through `visit.key`.
template <typename C, typename Visit>
void forEachKey(C& c, Visit& visit) {
  visit.section("pz", [&] { visit.key("state_file", c.PZ.StateFile); });
  visit.section("server", [&] {
    visit.key("name", c.Server.Name);
    visit.key("build", c.Server.Build);
    visit.key("max_players", c.Server.MaxPlayers);
    visit.key("world_name", c.Server.WorldName);
  });
  visit.section("http", [&] {
    visit.key("listen", c.HTTP.Listen);
    visit.key("origin", c.HTTP.Origin);
    visit.key("secure_cookies", c.HTTP.SecureCookies);
    visit.key("static", c.HTTP.Static);
    visit.key("trusted_proxies", c.HTTP.TrustedProxies);
  });
  visit.section("ingest", [&] {
    visit.key("listen", c.Ingest.Listen);
    visit.secret("key", c.Ingest.Key);
  });
  visit.section("database", [&] {
    visit.key("path", c.Database.Path);
    visit.key("retention_hours", c.Database.RetentionHours);
    visit.key("sample_seconds", c.Database.SampleSeconds);
  });
  visit.section("map", [&] {
    visit.key("tiles", c.Map.Tiles);
    visit.key("tile_url", c.Map.TileURL);
    visit.key("projection", c.Map.Projection);
    visit.key("origin_x", c.Map.OriginX);
    visit.key("origin_y", c.Map.OriginY);
    visit.key("scale_x", c.Map.ScaleX);
    visit.key("scale_y", c.Map.ScaleY);
    visit.key("floor_height", c.Map.FloorHeight);
    visit.key("rendered_floors", c.Map.RenderedFloors);
    visit.key("center_x", c.Map.CenterX);
    visit.key("center_y", c.Map.CenterY);
    visit.key("min_zoom", c.Map.MinZoom);
    visit.key("max_zoom", c.Map.MaxZoom);
    visit.key("default_zoom", c.Map.DefaultZoom);
    visit.key("cell_size", c.Map.CellSize);
  });
  visit.section("privacy", [&] {
    visit.key("public_players", c.Privacy.PublicPlayers);
    visit.key("fuzzy_radius", c.Privacy.FuzzyRadius);
    visit.key("player_see_all", c.Privacy.PlayerSeeAll);
  });
  visit.section("admin", [&] {
    visit.key("username", c.Admin.Username);
    visit.secret("password", c.Admin.Password);
  });
  visit.section("limits", [&] {
    visit.key("connections", c.Limits.Connections);
    visit.key("connections_per_address", c.Limits.ConnectionsPerAddress);
    visit.key("viewers", c.Limits.Viewers);
    visit.key("viewers_per_address", c.Limits.ViewersPerAddress);
    visit.key("markers_per_account", c.Limits.MarkersPerAccount);
    visit.key("markers", c.Limits.Markers);
  });
  visit.key("demo", c.Demo);
  visit.key("catalog", c.Catalog);
}

}  // namespace wardmere::config
