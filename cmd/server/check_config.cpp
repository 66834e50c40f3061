// server -check-config: the configuration a start would load, shown before a restart.
#include "cmd/server/check_config.hpp"

#include <yaml-cpp/yaml.h>

#include <fmt/format.h>

#include "internal/config/config.hpp"

namespace wardmere::server {

namespace {

// A secret is never printed, only whether it is set and how long it is, which
// is what its checks look at.
std::string masked(const std::string& secret) {
  return secret.empty() ? std::string() : fmt::format("(set, {} bytes)", secret.size());
}

template <typename T>
void entry(YAML::Emitter& out, const char* key, const T& value) {
  out << YAML::Key << key << YAML::Value << value;
}

std::string effective(const config::Config& c) {
  YAML::Emitter out;
  out << YAML::BeginMap;
  out << YAML::Key << "pz" << YAML::Value << YAML::BeginMap;
  entry(out, "state_file", c.PZ.StateFile);
  out << YAML::EndMap;
  out << YAML::Key << "server" << YAML::Value << YAML::BeginMap;
  entry(out, "name", c.Server.Name);
  entry(out, "build", c.Server.Build);
  entry(out, "max_players", c.Server.MaxPlayers);
  entry(out, "world_name", c.Server.WorldName);
  out << YAML::EndMap;
  out << YAML::Key << "http" << YAML::Value << YAML::BeginMap;
  entry(out, "listen", c.HTTP.Listen);
  entry(out, "origin", c.HTTP.Origin);
  entry(out, "secure_cookies", c.HTTP.SecureCookies);
  entry(out, "static", c.HTTP.Static);
  out << YAML::Key << "trusted_proxies" << YAML::Value << YAML::Flow << c.HTTP.TrustedProxies;
  out << YAML::EndMap;
  out << YAML::Key << "ingest" << YAML::Value << YAML::BeginMap;
  entry(out, "listen", c.Ingest.Listen);
  entry(out, "key", masked(c.Ingest.Key));
  out << YAML::EndMap;
  out << YAML::Key << "database" << YAML::Value << YAML::BeginMap;
  entry(out, "path", c.Database.Path);
  entry(out, "retention_hours", c.Database.RetentionHours);
  entry(out, "sample_seconds", c.Database.SampleSeconds);
  out << YAML::EndMap;
  out << YAML::Key << "map" << YAML::Value << YAML::BeginMap;
  entry(out, "tiles", c.Map.Tiles);
  entry(out, "tile_url", c.Map.TileURL);
  entry(out, "projection", c.Map.Projection);
  entry(out, "origin_x", c.Map.OriginX);
  entry(out, "origin_y", c.Map.OriginY);
  entry(out, "scale_x", c.Map.ScaleX);
  entry(out, "scale_y", c.Map.ScaleY);
  entry(out, "floor_height", c.Map.FloorHeight);
  out << YAML::Key << "rendered_floors" << YAML::Value;
  if (c.Map.RenderedFloors) {
    out << YAML::Flow << *c.Map.RenderedFloors;
  } else {
    out << YAML::Null;
  }
  entry(out, "center_x", c.Map.CenterX);
  entry(out, "center_y", c.Map.CenterY);
  entry(out, "min_zoom", c.Map.MinZoom);
  entry(out, "max_zoom", c.Map.MaxZoom);
  entry(out, "default_zoom", c.Map.DefaultZoom);
  entry(out, "cell_size", c.Map.CellSize);
  out << YAML::EndMap;
  out << YAML::Key << "privacy" << YAML::Value << YAML::BeginMap;
  entry(out, "public_players", c.Privacy.PublicPlayers);
  entry(out, "fuzzy_radius", c.Privacy.FuzzyRadius);
  entry(out, "player_see_all", c.Privacy.PlayerSeeAll);
  out << YAML::EndMap;
  out << YAML::Key << "admin" << YAML::Value << YAML::BeginMap;
  entry(out, "username", c.Admin.Username);
  entry(out, "password", masked(c.Admin.Password));
  out << YAML::EndMap;
  out << YAML::Key << "limits" << YAML::Value << YAML::BeginMap;
  entry(out, "connections", c.Limits.Connections);
  entry(out, "connections_per_address", c.Limits.ConnectionsPerAddress);
  entry(out, "viewers", c.Limits.Viewers);
  entry(out, "viewers_per_address", c.Limits.ViewersPerAddress);
  entry(out, "markers_per_account", c.Limits.MarkersPerAccount);
  entry(out, "markers", c.Limits.Markers);
  out << YAML::EndMap;
  entry(out, "demo", c.Demo);
  entry(out, "catalog", c.Catalog);
  out << YAML::EndMap;
  return std::string(out.c_str()) + "\n";
}

}  // namespace

int checkConfig(const std::string& path, std::FILE* out) {
  auto config = config::Read(path);
  if (!config) {
    std::fputs(fmt::format("problem: {}\n", config.error().text()).c_str(), out);
    return 1;
  }
  const auto problems = config::Problems(*config);
  std::fputs(effective(*config).c_str(), out);
  for (const auto& problem : problems) std::fputs(fmt::format("problem: {}\n", problem).c_str(), out);
  if (problems.empty()) std::fputs("configuration ok\n", out);
  return problems.empty() ? 0 : 1;
}

}  // namespace wardmere::server
