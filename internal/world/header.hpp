// Reads a cell's lot header into the POIs of its buildings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/common/error.hpp"
#include "internal/catalog/records.hpp"

namespace wardmere::world {

// The cursor over one header in memory. The first failure sticks: every later
// read does nothing and yields a zero value, and that failure is the one
// reported.
class reader {
 public:
  explicit reader(std::string_view bytes) : bytes_(bytes) {}

  // Four bytes as a signed little-endian integer.
  std::int32_t i();
  // An integer that sizes what follows: at most 1,000,000 and at most the
  // bytes that remain after it.
  std::int32_t count();
  // Bytes up to a line feed, at most 65,536, with surrounding white space
  // removed. The view points into the header bytes.
  std::string_view line();
  // Skips one byte.
  void byte();

  // Sets the sticky failure unless one is already set.
  void fail(std::string text);

  std::size_t remaining() const { return bytes_.size() - position_; }
  const std::optional<Error>& err() const { return err_; }

 private:
  // The end-of-data failure: "EOF" when nothing remained, else "unexpected EOF".
  void failAtEnd();

  std::string_view bytes_;
  std::size_t position_ = 0;
  std::optional<Error> err_;
};

// A header's version against the configured build (41 or 42): 0 goes with
// 41 and 1 with 42; any other version is unsupported.
Status checkHeaderVersion(std::int32_t version, std::int64_t build);

// A header file name that matched: the base name and the cell coordinates as
// written in it.
struct cellName {
  std::string baseName;
  std::string x;
  std::string y;
};

// Matches the base name of `path` (after the last slash or backslash) against
// "<x>_<y>.lotheader" with optionally negative decimal coordinates.
Result<cellName> matchCellName(std::string_view path);

// The header version that a ReadHeader failure found when the file was of
// the other build than the configured one; nothing for any other failure.
std::optional<std::int32_t> mismatchedVersion(const Error& error);

// Reads one cell header file and returns its POIs sorted by ID. `source` labels
// every POI; `build` (41 or 42) must match the header's version.
Result<std::vector<catalog::POI>> ReadHeader(const std::string& path, std::string_view source, std::int64_t build);

// ReadHeader after the file has been read: the bytes of a header named `name`.
Result<std::vector<catalog::POI>> parseHeader(std::string_view bytes, const cellName& name, std::string_view source,
                                     std::int64_t build);

// As ReadHeader and parseHeader, but the POIs are appended to `out` in the
// order they were assembled, unsorted; on failure `out` is left as it was.
// Lets a caller gather many headers without moving every POI once more.
Status readHeaderInto(const std::string& path, std::string_view source, std::int64_t build, std::vector<catalog::POI>& out);
Status parseHeaderInto(std::string_view bytes, const cellName& name, std::string_view source, std::int64_t build,
                       std::vector<catalog::POI>& out);

}  // namespace wardmere::world
