// The web client's files as built into the program, served from memory.
#include "internal/api/site/web_client.hpp"

namespace wardmere::api::site {

std::shared_ptr<const http::FileSystem> webClient(const std::string& staticDir) {
  if (!staticDir.empty()) return http::diskFileSystem(staticDir);
  return http::embeddedFileSystem(webClientFiles());
}

}  // namespace wardmere::api::site
