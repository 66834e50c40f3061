// The web client's files as built into the program, served from memory.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "internal/http/files.hpp"

namespace wardmere::api::site {

// The web client's dist folder as built into the program (generated source).
std::span<const http::EmbeddedFile> webClientFiles();

// The web client's files: the folder `staticDir` when it is set, otherwise the
// build embedded in the program.
std::shared_ptr<const http::FileSystem> webClient(const std::string& staticDir);

}  // namespace wardmere::api::site
