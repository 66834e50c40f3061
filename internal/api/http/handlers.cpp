/*
 * Builds the handlers for the health check, the map tiles and the web client. The two that serve
 * files turn the URL path into a cleaned relative name, open it through the FileSystem they share
 * ownership of, and pass the result to serveFile. The web client's handler falls back to
 * index.html for paths that look like pages rather than files.
 */
#include "internal/api/http/handlers.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "internal/api/http/reply.hpp"
#include "internal/api/http/static_files.hpp"
#include "internal/api/http/url.hpp"

namespace wardmere::api::http {

namespace {

// "/a/../b" → "b": the name below the root that a URL path stands for.
std::string fileName(std::string_view urlPath) {
  // The added slash roots paths that come without one, such as the tile wildcard; it is taken off
  // again because file systems expect relative names.
  std::string name = cleanPath("/" + std::string(urlPath));
  name.erase(0, 1);
  return name;
}

// Only a dot in the last segment counts: "3/4/5.PNG" gives ".png", while "v1.2/tile" gives an
// empty string, which is not in the list of image types.
std::string tileExtension(std::string_view rest) {
  const auto dot = rest.rfind('.');
  if (dot == std::string_view::npos || rest.find_first_of("/\\", dot) != std::string_view::npos) return {};
  std::string extension(rest.substr(dot));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

HandlerFunc health() {
  return [](Request&, Response& response) {
    std::string json;
    JsonWriter(json).beginObject().key("status").string("ok").endObject();
    writeEncoded(response, 200, std::move(json));
  };
}

HandlerFunc tiles(std::shared_ptr<const FileSystem> tileFiles) {
  return [tileFiles = std::move(tileFiles)](Request& request, Response& response) {
    static constexpr std::array<std::string_view, 4> images{".png", ".jpg", ".jpeg", ".webp"};
    const std::string_view rest = request.param("*");
    const std::string extension = tileExtension(rest);
    if (std::find(images.begin(), images.end(), extension) == images.end()) {
      notFound(response);
      return;
    }
    response.headers.set("Cache-Control", "public, max-age=86400");
    const std::string name = fileName(rest);
    serveFile(request, response, name, tileFiles->open(name));
  };
}

HandlerFunc frontend(std::shared_ptr<const FileSystem> assets) {
  return [assets = std::move(assets)](Request& request, Response& response) {
    // Without this, a GET for an API path that no route takes would be answered 200 with the HTML
    // shell.
    if (request.path.starts_with("/api/") || request.path.starts_with("/internal/")) {
      notFound(response);
      return;
    }
    const std::string name = fileName(request.path);
    // Every open error falls through, a folder included, which is how "/" reaches the shell.
    if (auto file = assets->open(name); file) {
      serveFile(request, response, name, std::move(file));
      return;
    }
    const auto slash = name.rfind('/');
    const std::string_view last = slash == std::string::npos ? std::string_view(name) : std::string_view(name).substr(slash + 1);
    // A missing "assets/app.js" is a 404, while "players/42" and "v1.2/map" get the shell.
    if (last.find('.') != std::string_view::npos) {
      notFound(response);
      return;
    }
    auto shell = assets->open("index.html");
    if (!shell) {
      fail(response, 503, "Frontend build missing");
      return;
    }
    response.status = 200;
    response.headers.set("Content-Type", "text/html; charset=utf-8");
    response.headers.set("Cache-Control", "no-cache");
    response.body.assign(shell->data());
  };
}

}  // namespace wardmere::api::http
