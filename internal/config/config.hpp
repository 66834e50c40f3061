// The server's configuration, as loaded from its YAML file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/common/error.hpp"

namespace wardmere::config {

struct PZConfig {
  std::string StateFile;
};

struct ServerConfig {
  std::string Name = "Tavrin Project Zomboid";
  std::int64_t Build = 42;
  std::int64_t MaxPlayers = 64;
  std::string WorldName = "Knox Country";
};

struct HTTPConfig {
  std::string Listen = "127.0.0.1:3000";
  std::string Origin = "http://localhost:3000";
  bool SecureCookies = false;
  std::string Static;
  // Proxies whose X-Forwarded-For or Forwarded header names the client:
  // addresses or CIDR ranges. From anyone else those headers are ignored.
  std::vector<std::string> TrustedProxies;
};

struct IngestConfig {
  std::string Listen = "127.0.0.1:8765";
  std::string Key;
};

struct DatabaseConfig {
  std::string Path = "data/wardmere.db";
  std::int64_t RetentionHours = 168;
  std::int64_t SampleSeconds = 10;
};

struct MapConfig {
  std::string Tiles = "data/map";
  std::string TileURL;
  std::string Projection = "orthographic";
  double OriginX = 0;
  double OriginY = 0;
  double ScaleX = 1;
  double ScaleY = 1;
  double FloorHeight = 0;
  // Absent unless configured; served as null then.
  std::optional<std::vector<std::int64_t>> RenderedFloors;
  double CenterX = 12000;
  double CenterY = 6800;
  std::int64_t MinZoom = -5;
  std::int64_t MaxZoom = 5;
  std::int64_t DefaultZoom = -1;
  std::int64_t CellSize = 256;
};

struct PrivacyConfig {
  std::string PublicPlayers = "hidden";
  double FuzzyRadius = 250;
  bool PlayerSeeAll = false;
};

struct AdminConfig {
  std::string Username;
  std::string Password;
};

// What clients can make the server hold.
struct LimitsConfig {
  std::int64_t Connections = 1000;  // open connections per listener
  std::int64_t ConnectionsPerAddress = 256;
  std::int64_t Viewers = 800;  // live feed connections
  std::int64_t ViewersPerAddress = 64;
  // A hundred accounts at their cap fill the map; every marker is in memory
  // and public ones in every anonymous bootstrap.
  std::int64_t MarkersPerAccount = 100;
  std::int64_t Markers = 10000;
};

struct Config {
  PZConfig PZ;
  ServerConfig Server;
  HTTPConfig HTTP;
  IngestConfig Ingest;
  DatabaseConfig Database;
  MapConfig Map;
  PrivacyConfig Privacy;
  AdminConfig Admin;
  LimitsConfig Limits;
  bool Demo = false;
  std::string Catalog = "data/catalog.json";
};

// Defaults, then the YAML file at `path` (none when empty), then the non-empty
// PZ_* environment variables, then the origin normalisation and the checks.
Result<Config> Load(const std::string& path);

// Defaults, then the file, then the environment, without the checks.
Result<Config> Read(const std::string& path);
// The message of every check that fails, in the order Load runs them (empty
// when the record is sound); applies the origin normalisation first.
std::vector<std::string> Problems(Config& config);

// Defaults, then the YAML `yaml`, then the checks; the environment is left out.
Result<Config> Parse(std::string_view yaml);

// Where the indexer's rendered base map would name itself: `tiles.json` in the
// tile folder. None when a tile address is configured, which then wins.
std::optional<std::string> baseMapManifest(const Config& config);

}  // namespace wardmere::config
