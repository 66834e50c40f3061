// The health check, the web client's routes and the base-map tiles.
#include "internal/api/site/web_routes.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "internal/http/reply.hpp"
#include "internal/http/static_files.hpp"
#include "internal/http/url.hpp"
#include "internal/common/ascii.hpp"

namespace wardmere::api::site {

namespace {

// "/a/../b" → "b": the name below the root that a URL path stands for.
std::string fileName(std::string_view urlPath) {
  std::string rooted;
  rooted.reserve(urlPath.size() + 1);
  // The callers pass a whole request path or just the rest of a tile route, so a slash goes in
  // front either way and comes off again after cleaning: "a/../b" becomes "/a/../b", then "/b",
  // then "b".
  rooted.push_back('/');
  rooted.append(urlPath);
  std::string name = http::cleanPath(rooted);
  name.erase(0, 1);
  return name;
}

// The extension with its dot, in lower case, or empty when there is none. A separator after the
// last dot means the dot belongs to a folder: "3/7.PNG" gives ".png", but "v1.2/7" gives nothing.
std::string tileExtension(std::string_view rest) {
  const auto dot = rest.rfind('.');
  if (dot == std::string_view::npos || rest.find_first_of("/\\", dot) != std::string_view::npos) return {};
  return ascii::lowered(rest.substr(dot));
}

// A 1 × 1 fully transparent PNG, which the page stretches over the tile.
constexpr char transparentPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08"
    "\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0b\x49\x44\x41\x54\x78\xda\x63\x60\x00\x02\x00\x00\x05"
    "\x00\x01\xe9\xfa\xdc\xd8\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

}  // namespace

void health(http::Router& router) {
  const auto answer = [](http::Request&, http::Response& response) {
    std::string json;
    JsonWriter(json).beginObject().key("status").string("ok").endObject();
    http::writeEncoded(response, 200, std::move(json));
    return true;
  };
  // The quick answer always returns true, so the second handler only has to exist; it wraps the
  // same lambda and drops the result.
  router.handleQuick("GET", "/healthz", answer, [answer](http::Request& request, http::Response& response) {
    answer(request, response);
  });
}

Tiles::Tiles(std::shared_ptr<const http::FileSystem> files, BlankTile blank)
    : files_(std::move(files)), blank_(std::move(blank)) {}

// True means the response has been written. False comes back before any header is set, so the
// slower call starts from an untouched response.
bool Tiles::serve(http::Request& request, http::Response& response, bool quickly) const {
  static constexpr std::array<std::string_view, 4> images{".png", ".jpg", ".jpeg", ".webp"};
  const std::string_view rest = request.param("*");
  const std::string extension = tileExtension(rest);
  // Checked before the files are asked, so other extensions, and names with none, are 404 without
  // a lookup.
  if (std::find(images.begin(), images.end(), extension) == images.end()) {
    http::notFound(response);
    return true;
  }
  const std::string name = fileName(rest);
  std::expected<http::OpenedFile, http::OpenError> file = std::unexpected(http::OpenError::missing);
  if (quickly) {
    auto cached = files_->openIfCached(name);
    if (!cached) return false;
    file = std::move(*cached);
  } else {
    file = files_->open(name);
  }
  response.headers.set("Cache-Control", "public, max-age=86400");
  // Only a missing file can become a blank tile; other open errors go on to serveFile and are not
  // passed off as empty places. `blank_` must hold a function, since calling an empty one throws.
  // The image's size leaves out the literal's closing zero byte.
  if (!file && file.error() == http::OpenError::missing && blank_(name)) {
    http::serveContent(request, response, "blank.png",
                       http::OpenedFile::borrowing({transparentPng, sizeof transparentPng - 1}, "\"blank-tile\""));
    return true;
  }
  http::serveFile(request, response, name, std::move(file));
  return true;
}

void tiles(http::Router& router, std::shared_ptr<const http::FileSystem> tileFiles, BlankTile blank) {
  // Both handlers share this one object, which lives as long as either of them does.
  auto served = std::make_shared<const Tiles>(std::move(tileFiles), std::move(blank));
  router.handleQuick(
      "GET", "/tiles/*",
      [served](http::Request& request, http::Response& response) { return served->serve(request, response, true); },
      [served](http::Request& request, http::Response& response) { served->serve(request, response, false); });
}

http::HandlerFunc frontend(std::shared_ptr<const http::FileSystem> assets) {
  return [assets = std::move(assets)](http::Request& request, http::Response& response) {
    // Tested before the files and the shell, so that an unknown API path gets a 404 and not the
    // HTML page. The trailing slash is part of the prefix: "/api" alone goes on below.
    if (request.path.starts_with("/api/") || request.path.starts_with("/internal/")) {
      http::notFound(response);
      return;
    }
    const std::string name = fileName(request.path);
    if (auto file = assets->open(name); file) {
      // Names under assets/ carry their content's hash: a new build is a new name. The others
      // (the page's service worker among them) keep their names, so they are always revalidated.
      response.headers.set("Cache-Control", name.starts_with("assets/") ? "public, max-age=31536000, immutable" : "no-cache");
      http::serveFile(request, response, name, std::move(file));
      return;
    }
    // A name without a slash is its own last segment. "players/42" gives "42" and gets the shell;
    // "img/logo.png" gives "logo.png" and is a 404, so a missing script or image is not answered
    // with HTML.
    const auto slash = name.rfind('/');
    const std::string_view last = slash == std::string::npos ? std::string_view(name) : std::string_view(name).substr(slash + 1);
    if (last.find('.') != std::string_view::npos) {
      http::notFound(response);
      return;
    }
    auto shell = assets->open("index.html");
    if (!shell) {
      http::fail(response, 503, "Frontend build missing");
      return;
    }
    // Always revalidated, so that a new build is seen at once; its tag makes
    // that cheap.
    response.headers.set("Content-Type", "text/html; charset=utf-8");
    response.headers.set("Cache-Control", "no-cache");
    http::serveContent(request, response, "index.html", std::move(*shell));
  };
}

}  // namespace wardmere::api::site
