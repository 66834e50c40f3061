// Builds lot header bytes for the tests.
#include "tests/unit/world/header_builder.hpp"

namespace wardmere::testing {

// Writes the low byte first whatever the host's own byte order. Going through the unsigned type
// keeps the bit pattern of negative values: 1 becomes 01 00 00 00 and -1 becomes four FF bytes.
ByteWriter& ByteWriter::i32(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<char>((bits >> shift) & 0xFF));
  return *this;
}

ByteWriter& ByteWriter::line(std::string_view text) {
  bytes_.append(text).push_back('\n');
  return *this;
}

ByteWriter& ByteWriter::raw(std::string_view bytes) {
  bytes_.append(bytes);
  return *this;
}

ByteWriter& ByteWriter::zeros(std::size_t count) {
  bytes_.append(count, '\0');
  return *this;
}

// Any version other than 0 gets 1024, including ones the reader refuses.
std::size_t populationGridSize(std::int32_t version) { return version == 0 ? 900 : 1024; }

void writePreamble(ByteWriter& out, std::int32_t version, bool magic, std::span<const std::string> strings,
                   const HeaderLevels& levels) {
  if (magic) out.raw("LOTH");
  out.i32(version).i32(static_cast<std::int32_t>(strings.size()));
  for (const std::string& text : strings) out.line(text);
  // Version 0 has one extra byte between the strings and the chunk size. Leaving it out would
  // shift every later field by one byte.
  if (version == 0) out.zeros(1);
  out.i32(levels.chunkSize).i32(levels.chunkSize);
  if (version == 0) {
    out.i32(levels.levels);
  } else {
    out.i32(levels.minLevel).i32(levels.maxLevel);
  }
}

// The rectangle and object counts come from the room itself, so a record made here is consistent.
// Tests that need a wrong count write the fields by hand.
void writeRoom(ByteWriter& out, const HeaderRoom& room) {
  out.line(room.name).i32(room.z).i32(static_cast<std::int32_t>(room.rects.size()));
  for (const auto& rect : room.rects) {
    for (const std::int32_t value : rect) out.i32(value);
  }
  out.i32(room.objects);
  // The object values are filler; only their size of twelve bytes per object matters.
  for (std::int32_t object = 0; object < room.objects; ++object) out.i32(object).i32(object + 1).i32(0);
}

void writeBuilding(ByteWriter& out, std::span<const std::int32_t> rooms) {
  out.i32(static_cast<std::int32_t>(rooms.size()));
  for (const std::int32_t room : rooms) out.i32(room);
}

// Nothing is validated: building references are written as given, and gridBytes may be shorter or
// longer than the version needs, which lets tests produce damaged headers.
std::string buildHeader(const Header& header) {
  ByteWriter out;
  writePreamble(out, header.version, header.magic, header.strings, header.levels);
  out.i32(static_cast<std::int32_t>(header.rooms.size()));
  for (const HeaderRoom& room : header.rooms) writeRoom(out, room);
  out.i32(static_cast<std::int32_t>(header.buildings.size()));
  for (const auto& building : header.buildings) writeBuilding(out, building);
  out.zeros(header.gridBytes.value_or(populationGridSize(header.version)));
  return out.bytes();
}

}  // namespace wardmere::testing
