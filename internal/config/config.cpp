// Loads and checks the YAML configuration.
#include "internal/config/config.hpp"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>

#include "internal/common/os_error.hpp"
#include "internal/common/trim_space.hpp"
#include "internal/config/address.hpp"
#include "internal/config/address_range.hpp"
#include "internal/config/keys.hpp"

namespace wardmere::config {
namespace {

// yaml-cpp reports a wrongly typed value by throwing; turn that into the
// reader's text as a value.
template <typename T>
void assign(const YAML::Node& section, const char* key, T& field) {
  // Builds the configuration in layers: the initial values of Config, then the YAML text, then the
  // environment, then the checks. Read stops before the checks and Load adds them; Parse checks a
  // text but leaves the environment out. A reader handed to forEachKey fills the fields section by
  // section, and what yaml-cpp throws on the way is turned into an error result in decodeText.
  // Load and Parse report the first failed check, Problems returns them all.
  const YAML::Node node = section[key];
  // A missing key, or one written without a value, leaves the field alone, so its earlier value
  // stands.
  if (node && !node.IsNull()) field = node.as<T>();
}

template <typename T>
void assign(const YAML::Node& section, const char* key, std::optional<T>& field) {
  // Reads the inner type, so the optional stays as it was unless the key has a value.
  const YAML::Node node = section[key];
  if (node && !node.IsNull()) field = node.as<T>();
}

YAML::Node sectionOf(const YAML::Node& root, const char* key) {
  YAML::Node node = root[key];
  // A section that is absent or left empty is accepted; a scalar or a list is refused with its
  // position in the text.
  if (node && !node.IsNull() && !node.IsMap()) {
    throw YAML::ParserException(node.Mark(), std::string("section ") + key + " must be a mapping");
  }
  return node;
}

// Reads each key of the walk from the section it is in. Nodes are held by
// pointer: assigning a yaml-cpp node rewrites the tree it refers to.
class KeyReader {
 public:
  explicit KeyReader(const YAML::Node& root) : root_(root), current_(&root) {}

  template <typename Body>
  void section(const char* name, Body&& body) {
    const YAML::Node node = sectionOf(root_, name);
    if (!node) return;
    current_ = &node;
    body();
    // `node` ends with this call, so the pointer must go back to the root before it returns. Keys
    // read outside a section come from the root.
    current_ = &root_;
  }
  template <typename T>
  void key(const char* name, T& field) {
    assign(*current_, name, field);
  }
  void secret(const char* name, std::string& field) { assign(*current_, name, field); }

 private:
  const YAML::Node& root_;
  const YAML::Node* current_;
};

void decode(const YAML::Node& root, Config& config) {
  // An empty text loads as null and changes nothing.
  if (!root || root.IsNull()) return;
  if (!root.IsMap()) throw YAML::ParserException(root.Mark(), "the configuration must be a mapping");
  KeyReader reader(root);
  forEachKey(config, reader);
}

Result<std::string> readWholeFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return fail(osError("open", path, errno));
  std::string text;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  // The error number is taken before `fclose`, which may overwrite it.
  const int readError = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (readError != 0) return fail(osError("read", path, readError));
  return text;
}

Status decodeText(std::string_view text, Config& config) {
  try {
    // Both the parsing and the typed conversions can throw, so both belong inside the try. A
    // failure midway leaves `config` partly filled; Parse and Read drop it then.
    decode(YAML::Load(std::string(text)), config);
  } catch (const YAML::Exception& error) {
    return fail(error.what());
  }
  return {};
}

Status readFile(const std::string& path, Config& config) {
  auto text = readWholeFile(path);
  if (!text) return std::unexpected(text.error());
  return decodeText(*text, config);
}

void applyEnvironment(Config& config) {
  const auto text = [](const char* name, std::string& field) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so the environment can replace a text but not blank it.
    if (value != nullptr && *value != '\0') field = value;
  };
  const auto flag = [](const char* name, bool& field) {
    const char* value = std::getenv(name);
    // Only the exact text "true" switches a flag on. Any other non-empty value, "1" included,
    // switches it off even if the file had it on.
    if (value != nullptr && *value != '\0') field = std::string_view(value) == "true";
  };
  text("PZ_STATE_FILE", config.PZ.StateFile);
  text("PZ_HTTP_LISTEN", config.HTTP.Listen);
  text("PZ_PUBLIC_ORIGIN", config.HTTP.Origin);
  text("PZ_INGEST_LISTEN", config.Ingest.Listen);
  text("PZ_INGEST_KEY", config.Ingest.Key);
  text("PZ_ADMIN_USERNAME", config.Admin.Username);
  text("PZ_ADMIN_PASSWORD", config.Admin.Password);
  text("PZ_DATABASE_PATH", config.Database.Path);
  text("PZ_CATALOG", config.Catalog);
  text("PZ_STATIC_DIR", config.HTTP.Static);
  if (const char* proxies = std::getenv("PZ_TRUSTED_PROXIES"); proxies != nullptr && *proxies != '\0') {
    config.HTTP.TrustedProxies.clear();
    std::string_view rest(proxies);
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      const std::string_view entry = utf8::trimSpace(rest.substr(0, comma));
      if (!entry.empty()) config.HTTP.TrustedProxies.emplace_back(entry);
      // Without a further comma the entry above was the whole rest, and emptying it ends the loop.
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
  flag("PZ_DEMO", config.Demo);
  flag("PZ_SECURE_COOKIES", config.HTTP.SecureCookies);
}

bool allFinite(std::initializer_list<double> values) {
  for (double value : values) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

// Every check in its fixed order, each failure's message in that order. Only
// the origin check changes the record (one trailing slash removed).
std::vector<std::string> problemsOf(Config& config) {
  std::vector<std::string> found;
  // Collects instead of returning, so one run finds every problem; the order of the calls decides
  // which message `check` reports.
  const auto require = [&found](bool holds, const char* message) {
    if (!holds) found.emplace_back(message);
  };
  require(isLoopbackAddress(config.Ingest.Listen), "ingest listener must use a loopback IP");
  // Demo mode waives the length of the key only; the other checks still apply.
  require(config.Demo || config.Ingest.Key.size() >= 32, "PZ_INGEST_KEY must contain at least 32 characters");
  require(config.Database.SampleSeconds >= 1 && config.Database.RetentionHours >= 1,
          "history sampling and retention must be positive");
  const std::string& publicPlayers = config.Privacy.PublicPlayers;
  require(publicPlayers == "hidden" || publicPlayers == "fuzzy" || publicPlayers == "exact", "invalid public_players");
  require(config.Privacy.FuzzyRadius > 0, "fuzzy radius must be positive");
  // This must come before the origin check, which refuses any slash after the scheme. A second
  // trailing slash stays and fails there.
  if (config.HTTP.Origin.ends_with('/')) config.HTTP.Origin.pop_back();
  require(isHTTPOrigin(config.HTTP.Origin), "http.origin must be an HTTP(S) origin without a path");
  require(config.Map.Projection == "orthographic" || config.Map.Projection == "isometric",
          "map projection must be orthographic or isometric");
  const MapConfig& map = config.Map;
  // The comparisons below do not catch these values: NaN differs from 0 and would pass as a scale,
  // and infinity is greater than 0.
  require(allFinite({map.ScaleX, map.ScaleY, map.FloorHeight, map.OriginX, map.OriginY, map.CenterX, map.CenterY,
                     config.Privacy.FuzzyRadius}),
          "map and privacy values must be finite");
  // The chained comparisons bound all three zooms: with the minimum at least -20 and the maximum
  // at most 30, the default lies between them.
  require(map.FloorHeight >= 0 && map.ScaleX != 0 && map.ScaleY != 0 && map.CellSize > 0 &&
              map.MinZoom <= map.DefaultZoom && map.DefaultZoom <= map.MaxZoom && map.MinZoom >= -20 &&
              map.MaxZoom <= 30,
          "invalid map scale, zoom, or cell size");
  require(config.Server.MaxPlayers >= 1 && config.Server.MaxPlayers <= 1000 &&
              (config.Server.Build == 41 || config.Server.Build == 42),
          "invalid maximum players or game build");
  require(splitHostPort(config.HTTP.Listen).has_value(), "invalid HTTP listen address");
  require(config.Database.RetentionHours <= 87600 && config.Database.SampleSeconds <= 86400,
          "history retention or sampling exceeds supported bounds");
  const LimitsConfig& limits = config.Limits;
  require(limits.Connections >= 1 && limits.ConnectionsPerAddress >= 1 && limits.Viewers >= 1 &&
              limits.ViewersPerAddress >= 1 && limits.MarkersPerAccount >= 1 && limits.Markers >= 1,
          "limits must be positive");
  // An empty list passes, so having no trusted proxies is valid.
  require(std::all_of(config.HTTP.TrustedProxies.begin(), config.HTTP.TrustedProxies.end(),
                      [](const std::string& entry) { return parseRange(entry).has_value(); }),
          "http.trusted_proxies must list IP addresses or CIDR ranges");
  return found;
}

Status check(Config& config) {
  auto found = problemsOf(config);
  if (!found.empty()) return fail(std::move(found.front()));
  return {};
}

}  // namespace

Result<Config> Parse(std::string_view yaml) {
  Config config;
  if (auto read = decodeText(yaml, config); !read) return std::unexpected(read.error());
  if (auto checked = check(config); !checked) return std::unexpected(checked.error());
  return config;
}

Result<Config> Read(const std::string& path) {
  Config config;
  // An empty path means no file, leaving the initial values and the environment. The environment
  // comes last so that it wins over the file.
  if (!path.empty()) {
    if (auto read = readFile(path, config); !read) return std::unexpected(read.error());
  }
  applyEnvironment(config);
  return config;
}

std::vector<std::string> Problems(Config& config) { return problemsOf(config); }

Result<Config> Load(const std::string& path) {
  auto config = Read(path);
  if (!config) return config;
  if (auto checked = check(*config); !checked) return std::unexpected(checked.error());
  return config;
}

std::optional<std::string> baseMapManifest(const Config& config) {
  // A tile URL takes precedence, and then there is no local manifest. Otherwise a tiles directory
  // "data/tiles" gives "data/tiles/tiles.json".
  if (!config.Map.TileURL.empty()) return std::nullopt;
  return (std::filesystem::path(config.Map.Tiles) / "tiles.json").string();
}

}  // namespace wardmere::config
