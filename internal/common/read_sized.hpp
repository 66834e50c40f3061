// Reads a file whose size was just taken, noticing one that grew past a limit meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "internal/common/error.hpp"

namespace wardmere::fs {

// The bytes of the file at `path`, taken to hold `size` bytes: one byte more
// is asked for, so that a file that grew is read on, up to `limit` bytes.
// Nothing when it holds more than `limit`; "open …" or "read …" errors.
Result<std::optional<std::string>> readSized(const std::string& path, std::uintmax_t size, std::size_t limit);

}  // namespace wardmere::fs
