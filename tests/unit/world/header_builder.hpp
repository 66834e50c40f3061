// Builds lot header bytes for the tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Writes cell header bytes for tests, fuzz seeds and benchmark maps, so that no
// binary fixture needs to be kept.
namespace wardmere::testing {

// Little-endian integers and line-fed text, appended in order.
class ByteWriter {
 public:
  ByteWriter& i32(std::int32_t value);
  ByteWriter& line(std::string_view text);
  ByteWriter& raw(std::string_view bytes);
  ByteWriter& zeros(std::size_t count);

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

struct HeaderRoom {
  std::string name;
  std::int32_t z = 0;
  std::vector<std::array<std::int32_t, 4>> rects;  // x, y, w, h in cell tiles
  std::int32_t objects = 0;                        // object entries of three integers
};

// The fields between the string table and the rooms: the chunk size, then
// for version 0 the level count, for version 1 the lowest and highest level.
struct HeaderLevels {
  std::int32_t chunkSize = 0;
  std::int32_t levels = 0;
  std::int32_t minLevel = 0;
  std::int32_t maxLevel = 0;
};

struct Header {
  std::int32_t version = 1;  // 0 for build 41, 1 for build 42
  bool magic = false;        // begin with "LOTH"
  std::vector<std::string> strings;  // the tile names
  HeaderLevels levels;
  std::vector<HeaderRoom> rooms;
  std::vector<std::vector<std::int32_t>> buildings;  // room indices per building
  std::optional<std::size_t> gridBytes;               // default: what the version needs
};

// 900 bytes for version 0, 1024 for version 1.
std::size_t populationGridSize(std::int32_t version);

// Magic, version, string table and the chunk and level fields before the room count.
void writePreamble(ByteWriter& out, std::int32_t version, bool magic, std::span<const std::string> strings,
                   const HeaderLevels& levels = {});
void writeRoom(ByteWriter& out, const HeaderRoom& room);
void writeBuilding(ByteWriter& out, std::span<const std::int32_t> rooms);

std::string buildHeader(const Header& header);

}  // namespace wardmere::testing
