// Request targets: their path and query, and the lexical clean of a path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wardmere::http {

struct Target {
  std::string path;  // percent-decoded
  std::string rawQuery;
};

// Splits a request target into its decoded path and raw query; nullopt for a
// target that is not an absolute path or holds a bad percent escape.
std::optional<Target> parseTarget(std::string_view target);

// "%41" → "A"; `plusIsSpace` for query values. nullopt on a bad escape.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace);

// The value of the first `name=` pair of a raw query, decoded; nullopt when
// absent.
std::optional<std::string> queryValue(std::string_view rawQuery, std::string_view name);

// Lexical clean of a slash-separated path: repeated slashes, "." and ".."
// resolved, never above the root. "" becomes "."; a rooted path stays rooted.
std::string cleanPath(std::string_view path);

}  // namespace wardmere::http
