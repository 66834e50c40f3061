// Writes the indexer's output files in place with one rename each.
#pragma once

#include <string>

#include "internal/common/error.hpp"
#include "internal/common/json_writer.hpp"

namespace wardmere::indexer {

// Puts `bytes` in place of the file at `path` in one rename, creating its
// folder first; a temporary catalog-*.json beside it never outlives the call.
Status replaceFile(const std::string& path, const std::string& bytes);

// `value` as compact JSON and a line feed, as the files hold it.
template <typename Value>
std::string jsonText(const Value& value, std::size_t expectedSize = 0) {
  std::string bytes;
  bytes.reserve(expectedSize);
  JsonWriter writer(bytes);
  writeJson(writer, value);
  bytes.push_back('\n');
  return bytes;
}

// Writes `value` as compact JSON and a line feed to `path`, replacing the file.
// `expectedSize` only saves the text from growing step by step.
template <typename Value>
Status writeJSONAtomic(const std::string& path, const Value& value, std::size_t expectedSize = 0) {
  return replaceFile(path, jsonText(value, expectedSize));
}

}  // namespace wardmere::indexer
