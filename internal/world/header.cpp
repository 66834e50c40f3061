// Reads a cell's lot header into the POIs of its buildings.
#include "internal/world/header.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <fmt/format.h>
#include <re2/re2.h>

#include "internal/common/os_error.hpp"
#include "internal/common/read_sized.hpp"
#include "internal/common/trim_space.hpp"
#include "internal/world/building.hpp"
#include "internal/world/classify.hpp"

namespace wardmere::world {

namespace {

// A header may announce at most this many items in one count, whatever the file's size;
// reader::count applies the limit together with the number of bytes left.
constexpr std::int32_t maxCount = 1'000'000;
constexpr std::size_t maxLine = 65'536;
// A tighter limit than maxCount for rooms, since space for them is reserved up front in
// parseHeaderInto.
constexpr std::int32_t maxRooms = 65'536;
// A room record holds at least its name's line feed and three integers.
constexpr std::size_t smallestRoom = 13;
constexpr std::int64_t maxCoordinate = 1'000'000;
constexpr std::uintmax_t maxHeaderSize = 64u << 20;
constexpr std::string_view magic = "LOTH";

// Both coordinates are captured as text of unlimited length, so a match says nothing about their
// range; cellCoordinate checks that later.
const RE2 filename(R"(^(-?\d+)_(-?\d+)\.lotheader$)");
const RE2 buildMismatch(R"(^header version (\d+) does not match configured build \d+$)");

// Turns captured digits into a number, or nothing when they overflow 64 bits, leave characters
// over, or fall outside ±1,000,000. "-12" gives -12, while "1000001" parses but is refused by the
// range check.
std::optional<std::int64_t> cellCoordinate(std::string_view digits) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (value < -maxCoordinate || value > maxCoordinate) return std::nullopt;
  return value;
}

// The size is checked before reading, so an oversized file costs no memory. The limit goes to
// readSized as well, and an empty optional from it is reported with the same text as a failed size
// check.
Result<std::string> readHeaderFile(const std::string& path) {
  std::error_code status;
  const std::uintmax_t size = std::filesystem::file_size(path, status);
  if (status) return fail(osError("stat", path, status.value()));
  if (size > maxHeaderSize) return fail("header exceeds 64 MiB");

  auto bytes = fs::readSized(path, size, maxHeaderSize);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return fail("header exceeds 64 MiB");
  return std::move(**bytes);
}

}  // namespace

// Keeping the first error matters because reads after a failure yield zeros, and checks on those
// zeros could otherwise replace the real cause.
void reader::fail(std::string text) {
  if (!err_) err_ = Error(std::move(text));
}

void reader::failAtEnd() {
  // The text depends on remaining(), so it must be chosen before the cursor jumps to the end; in
  // the other order it would be "EOF" even with one to three bytes left.
  fail(remaining() == 0 ? "EOF" : "unexpected EOF");
  position_ = bytes_.size();
}

std::int32_t reader::i() {
  if (err_) return 0;
  if (remaining() < 4) {
    failAtEnd();
    return 0;
  }
  const auto byteAt = [&](std::size_t offset) {
    // Going through unsigned char stops a byte such as 0xFF from being sign-extended, which would
    // set all the higher bits of the combined value.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[position_ + offset]));
  };
  // The bytes 2C 01 00 00 give 0x2C + (0x01 << 8) = 300.
  const std::uint32_t value = byteAt(0) | byteAt(1) << 8 | byteAt(2) << 16 | byteAt(3) << 24;
  position_ += 4;
  return static_cast<std::int32_t>(value);
}

std::int32_t reader::count() {
  const std::int32_t value = i();
  if (err_) return 0;
  // A counted item takes at least one byte, so a count above the bytes left cannot be genuine:
  // with 100 bytes after the integer, 101 is refused. This keeps loops and reservations in
  // proportion to the file.
  if (value < 0 || value > maxCount || static_cast<std::size_t>(value) > remaining()) {
    fail(fmt::format("invalid count {}", value));
    return 0;
  }
  return value;
}

std::string_view reader::line() {
  if (err_) return {};
  // The line feed may sit at most maxLine bytes in; the byte after that would
  // make the line too long.
  const std::string_view window = bytes_.substr(position_, maxLine + 1);
  const std::size_t feed = window.find('\n');
  if (feed == std::string_view::npos) {
    // A full window of 65,537 bytes without a line feed means the line is too long; a shorter
    // window means the data ended first.
    if (window.size() > maxLine) {
      fail("oversized string");
    } else {
      fail("EOF");
    }
    position_ = bytes_.size();
    return {};
  }
  position_ += feed + 1;
  return utf8::trimSpace(window.substr(0, feed));
}

void reader::byte() {
  if (err_) return;
  if (remaining() == 0) {
    failAtEnd();
    return;
  }
  ++position_;
}

// The unsupported check comes first, so version 7 is never reported as a mismatch and
// mismatchedVersion yields nothing for it.
Status checkHeaderVersion(std::int32_t version, std::int64_t build) {
  if (version != 0 && version != 1) return fail(fmt::format("unsupported lotheader version {}", version));
  if ((build == 42 && version != 1) || (build == 41 && version != 0)) {
    // The text must stay in the form that mismatchedVersion reads.
    return fail(fmt::format("header version {} does not match configured build {}", version, build));
  }
  return {};
}

std::optional<std::int32_t> mismatchedVersion(const Error& error) {
  std::int32_t version = 0;
  // An error with a cause is ruled out before its text is matched, and the pattern must cover the
  // whole text, so a message that merely contains the wording does not count.
  if (error.cause() != nullptr || !RE2::FullMatch(error.text(), buildMismatch, &version)) return std::nullopt;
  return version;
}

// For "maps/a/12_-3.lotheader" the result holds the base name "12_-3.lotheader", x "12" and y
// "-3". The coordinates stay text until parseHeaderInto converts them.
Result<cellName> matchCellName(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  const std::string_view base = separator == std::string_view::npos ? path : path.substr(separator + 1);
  cellName name;
  if (!RE2::PartialMatch(base, filename, &name.x, &name.y)) {
    return fail(fmt::format("not a cell header: {}", path));
  }
  name.baseName = std::string(base);
  return name;
}

// Walks the header in file order: version, strings, dimensions, rooms, buildings, then a check
// that the population grid fits. The reads must stay in this order, as the cursor has no other way
// to find a section. Loops stop at the first cursor failure, which is reported once at the end.
Status parseHeaderInto(std::string_view bytes, const cellName& name, std::string_view source, std::int64_t build,
                       std::vector<catalog::POI>& out) {
  if (bytes.starts_with(magic)) bytes.remove_prefix(magic.size());
  reader header(bytes);

  // A file too short for the version reads as version 0 and fails later.
  const std::int32_t version = header.i();
  if (Status known = checkHeaderVersion(version, build); !known) return known;
  const std::int64_t cellSize = version == 0 ? 300 : 256;
  // These sizes equal 30 × 30 and 32 × 32, the chunks per cell that cellGeometry gives for the two
  // builds.
  const std::size_t populationGrid = version == 0 ? 900 : 1024;

  const std::int32_t strings = header.count();
  // The strings are not needed here, but line() must still run to move the cursor past them.
  for (std::int32_t index = 0; index < strings && !header.err(); ++index) header.line();
  if (version == 0) header.byte();
  // Version 0 has three integers here and version 1 has four, because it stores a lowest and a
  // highest level where version 0 stores a level count; parseLotHeader reads the same fields.
  for (int index = 0; index < (version == 0 ? 3 : 4); ++index) header.i();

  const std::int32_t roomCount = header.count();
  // With 1,300 bytes left at most 100 rooms can follow. After an earlier cursor failure roomCount
  // is 0 and passes, leaving that failure to be reported below.
  if (roomCount > maxRooms || static_cast<std::size_t>(roomCount) > header.remaining() / smallestRoom) {
    return fail(fmt::format("invalid room count {} for remaining header bytes", roomCount));
  }
  std::vector<room> rooms;
  rooms.reserve(static_cast<std::size_t>(roomCount));
  // Every room's rectangles, in room order; rectEnds[i] is where room i's rectangles end.
  std::vector<rect> rects;
  std::vector<std::size_t> rectEnds;
  rectEnds.reserve(static_cast<std::size_t>(roomCount));
  for (std::int32_t index = 0; index < roomCount && !header.err(); ++index) {
    room& current = rooms.emplace_back();
    current.name = header.line();
    current.z = header.i();
    const std::int32_t rectCount = header.count();
    for (std::int32_t r = 0; r < rectCount && !header.err(); ++r) {
      // Braces guarantee left-to-right evaluation, so the four reads happen in file order; as
      // arguments of an ordinary function call they could be reordered.
      const rect area{header.i(), header.i(), header.i(), header.i()};
      rects.push_back(area);
      if (area.w < 0 || area.h < 0) header.fail("negative room bounds");
    }
    // This runs even when a rectangle failed, so rectEnds keeps one entry per room and the
    // indexing below stays in range.
    rectEnds.push_back(rects.size());
    const std::int32_t objectCount = header.count();
    for (std::int32_t object = 0; object < objectCount && !header.err(); ++object) {
      header.i();
      header.i();
      header.i();
    }
  }

  std::size_t rectBegin = 0;
  for (std::size_t index = 0; index < rooms.size(); ++index) {
    // Spans are set after all rooms are read because a growing rects may move its storage and
    // leave earlier spans dangling. Rooms with 2 and 1 rectangles have ends 2 and 3, giving the
    // ranges 0–1 and 2.
    rooms[index].rects = std::span<const rect>(rects).subspan(rectBegin, rectEnds[index] - rectBegin);
    rectBegin = rectEnds[index];
  }

  const std::optional<std::int64_t> cellX = cellCoordinate(name.x);
  const std::optional<std::int64_t> cellY = cellCoordinate(name.y);
  // Returning directly is fine here, since nothing has been appended to out yet.
  if (!cellX || !cellY) return fail("invalid cell coordinates");

  const cellPlacement cell{*cellX, *cellY, cellSize, source};
  ClassificationCache cache;
  // Marks where this header's POIs begin, so that a failure can remove them and keep those of
  // earlier headers.
  const std::size_t before = out.size();
  std::vector<std::int32_t> references;
  const std::int32_t buildings = header.count();
  for (std::int32_t building = 0; building < buildings && !header.err(); ++building) {
    references.clear();
    const std::int32_t referenceCount = header.count();
    for (std::int32_t index = 0; index < referenceCount && !header.err(); ++index) {
      const std::int32_t reference = header.i();
      // A failed read yields 0, which would otherwise look like a reference to room 0.
      if (header.err()) break;
      if (reference < 0 || static_cast<std::size_t>(reference) >= rooms.size()) {
        header.fail(fmt::format("invalid room reference {}", reference));
        break;
      }
      references.push_back(reference);
    }
    // A building is assembled once all its references are known to index rooms; a partly read one
    // is dropped.
    if (!header.err()) assembleBuilding(cell, building, references, rooms, cache, out);
  }

  std::optional<Error> failure;
  if (header.err()) {
    failure = Error::wrap(fmt::format("{}: malformed header", name.baseName), *header.err());
  } else if (header.remaining() < populationGrid) {
    failure = Error("truncated population grid");
  }
  if (failure) {
    // If out held 50 POIs and this header added 7 before failing, it shrinks back to 50.
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
    return fail(std::move(*failure));
  }
  return {};
}

// The name is matched first, so a file with an unsuitable name is refused without touching the
// disk.
Status readHeaderInto(const std::string& path, std::string_view source, std::int64_t build, std::vector<catalog::POI>& out) {
  Result<cellName> name = matchCellName(path);
  if (!name) return std::unexpected(std::move(name.error()));
  Result<std::string> bytes = readHeaderFile(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return parseHeaderInto(*bytes, *name, source, build, out);
}

namespace {

template <typename Append>
Result<std::vector<catalog::POI>> sortedPOIs(Append&& append) {
  std::vector<catalog::POI> pois;
  if (Status appended = append(pois); !appended) return std::unexpected(std::move(appended.error()));
  sortById(pois);
  return pois;
}

}  // namespace

Result<std::vector<catalog::POI>> ReadHeader(const std::string& path, std::string_view source, std::int64_t build) {
  return sortedPOIs([&](std::vector<catalog::POI>& pois) { return readHeaderInto(path, source, build, pois); });
}

Result<std::vector<catalog::POI>> parseHeader(std::string_view bytes, const cellName& name, std::string_view source,
                                     std::int64_t build) {
  return sortedPOIs([&](std::vector<catalog::POI>& pois) { return parseHeaderInto(bytes, name, source, build, pois); });
}

}  // namespace wardmere::world
