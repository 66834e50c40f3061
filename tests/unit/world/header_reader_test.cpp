// Tests of the cell header reader against damaged and hostile input.
// The cell header reader against damaged and hostile input: every failure has
// its exact text, and no count read from a file sizes an allocation before it
// has been checked.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "internal/world/header.hpp"
#include "tests/support/temp_files.hpp"
#include "tests/unit/world/header_builder.hpp"

// The replaced operators below pair malloc with free; GCC cannot see that the
// two replacements belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// The largest single allocation made while `tracking` is on.
std::atomic<bool> tracking{false};
// Reset before each measured parse. It holds the largest single request, not a running total.
std::atomic<std::size_t> largestAllocation{0};

}  // namespace

// Replaces the allocator for the whole test program. The standard array form forwards here, so
// buffers of strings and vectors are seen too. It must not allocate through new itself, hence the
// plain atomics.
void* operator new(std::size_t size) {
  if (tracking.load(std::memory_order_relaxed) && size > largestAllocation.load(std::memory_order_relaxed)) {
    largestAllocation.store(size, std::memory_order_relaxed);
  }
  // malloc may return null for zero bytes, but operator new must return a usable pointer, so a
  // request for 0 asks for 1.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// Both forms are replaced, since the compiler may call either one, and memory from malloc must go
// back through free.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace wardmere::world {
namespace {

using testing::ByteWriter;
using testing::Header;
using testing::HeaderRoom;

const std::vector<std::string> noStrings;

// Version, empty string table and unused fields: what precedes the room count.
ByteWriter preamble(std::int32_t version, bool magic = false, const std::vector<std::string>& strings = noStrings) {
  // The level fields keep their zero defaults. With no strings and no magic this gives 24 bytes
  // for version 1 and 21 for version 0.
  ByteWriter out;
  testing::writePreamble(out, version, magic, strings);
  return out;
}

// A minimal room record: empty name, level 0, no rectangles, no objects.
void smallestRooms(ByteWriter& out, std::int32_t count) {
  // One line feed plus three integers make 13 bytes, the least a room record can take. The room
  // count limits below are built on that size.
  for (std::int32_t index = 0; index < count; ++index) out.line("").i32(0).i32(0).i32(0);
}

// A valid header that the cases below damage in one place at a time. The bedroom's rectangle has
// width 0, which the reader accepts.
Header oneBuilding(std::int32_t version) {
  Header header;
  header.version = version;
  header.rooms = {{"kitchen", 0, {{1, 2, 3, 4}}}, {"bedroom", 0, {{5, 6, 0, 2}}}};
  header.buildings = {{0, 1}};
  return header;
}

// The header bytes hold no cell coordinates. They come from the file name, so a test picks its
// cell through `file`.
Result<std::vector<catalog::POI>> parse(const std::string& bytes, std::int64_t build, const std::string& file = "0_0.lotheader") {
  const Result<cellName> name = matchCellName(file);
  EXPECT_TRUE(name.has_value()) << file;
  return parseHeader(bytes, *name, "vanilla", build);
}

struct FailureCase {
  std::string label;
  std::string bytes;
  std::int64_t build;
  std::string error;
  // Most cases use this name; the coordinate cases supply their own.
  std::string file = "0_0.lotheader";
};

// Reader errors carry the file name and "malformed header" in front. Errors about version, room
// count, grid and coordinates stand without that prefix.
std::vector<FailureCase> failureCases() {
  std::vector<FailureCase> cases;
  const std::string malformed = "0_0.lotheader: malformed header: ";
  // A read past the end yields 0, so an empty file looks like version 0. Build 42 reports the
  // mismatch first; for build 41 version 0 fits, and the end of file shows in the next case.
  cases.push_back({"empty file for build 42", "", 42, "header version 0 does not match configured build 42"});
  cases.push_back({"empty file for build 41", "", 41, malformed + "EOF"});
  // "EOF" means no bytes were left when a read began, "unexpected EOF" that the data stopped
  // inside an integer.
  cases.push_back({"three bytes are not the magic", "LOT", 41, malformed + "unexpected EOF"});
  cases.push_back({"version 2 for build 42", ByteWriter().i32(2).bytes(), 42, "unsupported lotheader version 2"});
  cases.push_back({"version 2 for build 41", ByteWriter().i32(2).bytes(), 41, "unsupported lotheader version 2"});
  // The four characters taken as a little-endian integer are 0x58544F4C, which is 1481920332.
  cases.push_back({"wrong magic read as a version", ByteWriter().raw("LOTX").i32(1).bytes(), 42,
                   "unsupported lotheader version 1481920332"});
  cases.push_back({"version 1 for build 41", testing::buildHeader(oneBuilding(1)), 41,
                   "header version 1 does not match configured build 41"});
  cases.push_back({"version 0 for build 42", testing::buildHeader(oneBuilding(0)), 42,
                   "header version 0 does not match configured build 42"});
  // The 2000 bytes that follow rule out a shortage of data, so only the sign can cause the error.
  cases.push_back({"negative string count", ByteWriter().i32(1).i32(-1).zeros(2000).bytes(), 42,
                   malformed + "invalid count -1"});
  // The count is under one million, but just four bytes follow it.
  cases.push_back({"string count beyond the remaining bytes", ByteWriter().i32(1).i32(900'000).line("a").line("b").bytes(),
                   42, malformed + "invalid count 900000"});
  // With 1,000,001 bytes behind it the count would fit at one byte per string, so it is the cap
  // that refuses it.
  cases.push_back({"string count above one million",
                   ByteWriter().i32(1).i32(1'000'001).zeros(1'000'001).bytes(), 42,
                   malformed + "invalid count 1000001"});
  cases.push_back({"string cut before its line feed", ByteWriter().i32(1).i32(1).raw("abcdef").bytes(), 42,
                   malformed + "EOF"});
  // One byte over the longest accepted string; AcceptsTheLimitsThemselves covers 65,536.
  cases.push_back({"65,537-byte string",
                   ByteWriter().i32(1).i32(1).line(std::string(65'537, 'x')).zeros(2000).bytes(), 42,
                   malformed + "oversized string"});
  cases.push_back({"version 0 ends before its unused byte", ByteWriter().i32(0).i32(0).bytes(), 41, malformed + "EOF"});
  // Two bytes of the second chunk size field are present, so the read stops inside an integer.
  cases.push_back({"unused integers cut short", ByteWriter().i32(1).i32(0).i32(0).raw("\x01\x02").bytes(), 42,
                   malformed + "unexpected EOF"});
  cases.push_back({"negative room count", preamble(1).i32(-1).zeros(2000).bytes(), 42, malformed + "invalid count -1"});
  {
    ByteWriter out = preamble(1);
    // All 65,537 records really follow, 851,981 bytes of them, so the count is refused for passing
    // 65,536 and not for lack of data.
    out.i32(65'537);
    smallestRooms(out, 65'537);
    out.i32(0).zeros(1024);
    cases.push_back({"65,537 rooms", out.bytes(), 42, "invalid room count 65537 for remaining header bytes"});
  }
  // Ten records need at least 130 bytes, and 129 is one short.
  cases.push_back({"more rooms than 13-byte records fit", preamble(1).i32(10).zeros(129).bytes(), 42,
                   "invalid room count 10 for remaining header bytes"});
  {
    ByteWriter out = preamble(1);
    out.i32(1).line("kitchen").i32(0).i32(-1).zeros(2000);
    cases.push_back({"negative rectangle count", out.bytes(), 42, malformed + "invalid count -1"});
  }
  {
    ByteWriter out = preamble(1);
    // The rectangle is 0, 0, -1, 3, and the rest of the header is complete. A width of 0 would be
    // accepted.
    out.i32(1).line("kitchen").i32(0).i32(1).i32(0).i32(0).i32(-1).i32(3).i32(0).i32(0).zeros(1024);
    cases.push_back({"negative width", out.bytes(), 42, malformed + "negative room bounds"});
  }
  {
    ByteWriter out = preamble(0);
    out.i32(1).line("kitchen").i32(0).i32(1).i32(0).i32(0).i32(3).i32(-2).i32(0).i32(0).zeros(900);
    cases.push_back({"negative height", out.bytes(), 41, malformed + "negative room bounds"});
  }
  {
    ByteWriter out = preamble(1);
    // Two rooms need at least 26 bytes and 29 follow, so the count check passes. The second record
    // then ends right after its name.
    out.i32(2).line("kitchenette").i32(0).i32(0).i32(0).line("bath");
    cases.push_back({"room records end before a level", out.bytes(), 42, malformed + "EOF"});
  }
  {
    ByteWriter out = preamble(1);
    // The long name brings the data to 27 bytes, enough for the room count check, so the failure
    // comes from the object count itself.
    out.i32(1).line("a-long-room-name").i32(0).i32(0).raw("\x01\x02");
    cases.push_back({"object count cut inside an integer", out.bytes(), 42, malformed + "unexpected EOF"});
  }
  {
    ByteWriter out = preamble(1);
    // Two objects take 24 bytes, but only 21 follow the count.
    out.i32(1).line("kitchen").i32(0).i32(0).i32(2).i32(1).i32(2).i32(3).i32(4).i32(5).raw("\x01");
    cases.push_back({"objects cut short", out.bytes(), 42, malformed + "unexpected EOF"});
  }
  {
    ByteWriter out = preamble(1);
    out.i32(2);
    testing::writeRoom(out, {"kitchen", 0, {{0, 0, 1, 1}}});
    testing::writeRoom(out, {"bedroom", 0, {{1, 0, 1, 1}}});
    // One building with two references, 0 and 2. Two rooms allow only indices 0 and 1, so the
    // second is the first value out of range.
    out.i32(1).i32(2).i32(0).i32(2).zeros(1024);
    cases.push_back({"room reference equal to the room count", out.bytes(), 42, malformed + "invalid room reference 2"});
  }
  {
    ByteWriter out = preamble(1);
    out.i32(1);
    testing::writeRoom(out, {"kitchen", 0, {{0, 0, 1, 1}}});
    out.i32(1).i32(1).i32(-1).zeros(1024);
    cases.push_back({"negative room reference", out.bytes(), 42, malformed + "invalid room reference -1"});
  }
  {
    ByteWriter out = preamble(1);
    // No rooms, then a building count far larger than the 1024 bytes left.
    out.i32(0).i32(1'000'000).zeros(1024);
    cases.push_back({"building count beyond the remaining bytes", out.bytes(), 42, malformed + "invalid count 1000000"});
  }
  {
    ByteWriter out = preamble(1);
    out.i32(1);
    testing::writeRoom(out, {"kitchen", 0, {{0, 0, 1, 1}}});
    // The count of references inside a building is checked as well; here nothing at all follows
    // it.
    out.i32(1).i32(999'999);
    cases.push_back({"reference count beyond the remaining bytes", out.bytes(), 42, malformed + "invalid count 999999"});
  }
  {
    Header header = oneBuilding(0);
    header.gridBytes = 899;
    cases.push_back({"population grid one byte short (build 41)", testing::buildHeader(header), 41,
                     "truncated population grid"});
    // Assigning a whole new header also clears the shortened grid, and the last case below goes on
    // using this version 1 header.
    header = oneBuilding(1);
    header.gridBytes = 1023;
    cases.push_back({"population grid one byte short (build 42)", testing::buildHeader(header), 42,
                     "truncated population grid"});
    header.gridBytes = 0;
    cases.push_back({"file ends right after the buildings", testing::buildHeader(header), 42,
                     "truncated population grid"});
  }
  {
    // The coordinate check runs before the sticky error is reported.
    ByteWriter out = preamble(1);
    // A rectangle count of -5 makes these bytes malformed too, yet the expected error is the one
    // about coordinates.
    out.i32(1).line("kitchen").i32(0).i32(-5);
    cases.push_back({"cell X beyond one million", out.bytes(), 42, "invalid cell coordinates", "1000001_0.lotheader"});
    cases.push_back({"cell Y beyond minus one million", testing::buildHeader(oneBuilding(1)), 42,
                     "invalid cell coordinates", "0_-1000001.lotheader"});
    // The name still matches the cell pattern, so it is parseHeader that must refuse a number too
    // big for 64 bits.
    cases.push_back({"cell coordinate beyond 64 bits", testing::buildHeader(oneBuilding(1)), 42,
                     "invalid cell coordinates", "99999999999999999999_0.lotheader"});
  }
  return cases;
}

TEST(HeaderReader, DamagedAndHostileInputFailWithTheirExactError) {
  for (const FailureCase& example : failureCases()) {
    SCOPED_TRACE(example.label);
    // Matched before tracking starts, so that its allocations are not counted.
    const Result<cellName> name = matchCellName(example.file);
    ASSERT_TRUE(name.has_value());
    largestAllocation = 0;
    tracking = true;
    const Result<std::vector<catalog::POI>> result = parseHeader(example.bytes, *name, "vanilla", example.build);
    // Switched off before the assertions, which allocate on their own account.
    tracking = false;
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text(), example.error);
    // Counts are checked before anything is sized from them: a small file
    // never leads to a large allocation.
    if (example.bytes.size() < 4096) {
      EXPECT_LT(largestAllocation.load(), 16'384u);
    }
  }
}

TEST(HeaderReader, AFailedHeaderAppendsNothing) {
  // Building 0 is assembled before building 1's bad reference or the short
  // grid is found; none of its POIs may stay behind.
  Header badReference = oneBuilding(1);
  // Only rooms 0 and 1 exist, so reference 7 is invalid, while building 0 before it is sound.
  badReference.buildings.push_back({0, 7});
  Header shortGrid = oneBuilding(1);
  shortGrid.gridBytes = 10;
  for (const Header& header : {badReference, shortGrid}) {
    // Starting with one entry catches both kinds of damage: POIs left behind by the failed header,
    // and a parser that clears the caller's vector.
    std::vector<catalog::POI> gathered(1);
    gathered[0].ID = "earlier";
    const Status status = parseHeaderInto(testing::buildHeader(header), *matchCellName("0_0.lotheader"), "vanilla", 42,
                                          gathered);
    ASSERT_FALSE(status.has_value());
    ASSERT_EQ(gathered.size(), 1u) << status.error().text();
    EXPECT_EQ(gathered[0].ID, "earlier");
  }
}

TEST(HeaderReader, MalformedHeaderKeepsTheReaderErrorAsCause) {
  // The single string has no line feed, so the reader runs out of data. Negative coordinates in
  // the name must come through in the message unchanged.
  const Result<std::vector<catalog::POI>> result = parse(ByteWriter().i32(1).i32(1).raw("x").bytes(), 42, "-3_-7.lotheader");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text(), "-3_-7.lotheader: malformed header: EOF");
  ASSERT_NE(result.error().cause(), nullptr);
  // The cause holds the bare reader error, without the file name and prefix of the outer text.
  EXPECT_EQ(result.error().cause()->text(), "EOF");
}

TEST(HeaderReader, ReadsBothVersionsWithAndWithoutMagic) {
  struct Case {
    std::int32_t version;
    bool magic;
    std::int64_t build;
  };
  for (const Case example : {Case{1, false, 42}, Case{1, true, 42}, Case{0, true, 41}, Case{0, false, 41}}) {
    SCOPED_TRACE(::testing::Message() << "version " << example.version << " magic " << example.magic);
    Header header = oneBuilding(example.version);
    header.magic = example.magic;
    // Blanks at the ends and an empty string check that each entry is consumed up to its line feed
    // and no further; otherwise all later fields would be misread.
    header.strings = {"tile_a", "  spaced tile  ", ""};
    // Adds 24 bytes that the reader has to pass over before the second room.
    header.rooms[0].objects = 2;
    const Result<std::vector<catalog::POI>> result = parse(testing::buildHeader(header), example.build, "1_2.lotheader");
    ASSERT_TRUE(result.has_value()) << result.error().text();
    ASSERT_EQ(result->size(), 1u);
    const catalog::POI& poi = result->front();
    EXPECT_EQ(poi.ID, "vanilla:1:2:0:0");
    // The header lists kitchen first, so the names are returned in alphabetical order rather than
    // in file order.
    EXPECT_EQ(poi.Rooms, (std::vector<std::string>{"bedroom", "kitchen"}));
    // A cell is 300 tiles wide in version 0 and 256 in version 1.
    const double size = example.version == 0 ? 300 : 256;
    // Over both rooms' rectangles (1,2,3,4) and (5,6,0,2), moved to the cell's origin.
    EXPECT_EQ(poi.Bounds, (std::array<double, 4>{size + 1, 2 * size + 2, size + 5, 2 * size + 8}));
  }
}

TEST(HeaderReader, AcceptsTheLimitsThemselves) {
  {
    SCOPED_TRACE("a 65,536-byte string");
    ByteWriter out = preamble(1, false, {std::string(65'536, 'x')});
    out.i32(0).i32(0).zeros(1024);
    const auto result = parse(out.bytes(), 42);
    EXPECT_TRUE(result.has_value()) << result.error().text();
  }
  {
    SCOPED_TRACE("65,536 rooms with 13 bytes each");
    ByteWriter out = preamble(1);
    // The largest accepted count, one below the refused case above. With no buildings the rooms
    // produce no POIs.
    out.i32(65'536);
    smallestRooms(out, 65'536);
    out.i32(0).zeros(1024);
    const auto result = parse(out.bytes(), 42);
    ASSERT_TRUE(result.has_value()) << result.error().text();
    EXPECT_TRUE(result->empty());
  }
  {
    SCOPED_TRACE("width 0, extra trailing bytes, coordinates at the limit");
    Header header = oneBuilding(0);
    header.rooms[0].rects = {{0, 0, 0, 7}};
    // 77 bytes beyond the 900 the grid needs are ignored; only a grid that is too short is an
    // error.
    header.gridBytes = 900 + 77;
    const auto result = parse(testing::buildHeader(header), 41, "1000000_-1000000.lotheader");
    ASSERT_TRUE(result.has_value()) << result.error().text();
    ASSERT_EQ(result->size(), 1u);
    EXPECT_EQ(result->front().ID, "vanilla:1000000:-1000000:0:0");
    // Cell X 1,000,000 times 300 tiles, plus the kitchen's x of 0.
    EXPECT_EQ(result->front().Bounds[0], 300'000'000.0);
  }
  {
    SCOPED_TRACE("no buildings");
    Header header = oneBuilding(1);
    // POIs come from buildings, so rooms that no building refers to yield an empty, successful
    // result.
    header.buildings.clear();
    const auto result = parse(testing::buildHeader(header), 42);
    ASSERT_TRUE(result.has_value()) << result.error().text();
    EXPECT_TRUE(result->empty());
  }
}

// Only builds 41 and 42 demand a certain version. With build 40 both versions parse.
TEST(HeaderReader, BuildOtherThan41Or42IsNotCheckedAgainstTheVersion) {
  for (const std::int32_t version : {0, 1}) {
    const auto result = parse(testing::buildHeader(oneBuilding(version)), 40);
    EXPECT_TRUE(result.has_value()) << version;
  }
}

TEST(HeaderReader, CellHeaderNames) {
  for (const std::string path : {"-3_-7.lotheader", "0_0.lotheader", "maps/A/12_34.lotheader",
                                 "C:\\pz\\maps\\5_6.lotheader"}) {
    EXPECT_TRUE(matchCellName(path).has_value()) << path;
  }
  // The base name starts after the last separator, backslashes included, on every platform.
  EXPECT_EQ(matchCellName("C:\\pz\\maps\\5_-6.lotheader")->baseName, "5_-6.lotheader");
  // The match covers the whole name and respects case: another suffix, a plus sign, a third number
  // or a trailing line feed all make it fail.
  for (const std::string path : {"3_7.LOTHEADER", "a_7.lotheader", "3_7.lotheader.bak", "3_7.lotheader/", "3-7.lotheader",
                                 "3_7_1.lotheader", "+3_7.lotheader", "maps/3_7.lotheader\n"}) {
    const Result<cellName> name = matchCellName(path);
    ASSERT_FALSE(name.has_value()) << path;
    EXPECT_EQ(name.error().text(), "not a cell header: " + path);
  }
}

class HeaderFile : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = folder.file(name);
    // Binary mode keeps Windows from turning line feed bytes into two characters. The temporary
    // stream closes at the end of the statement, so the data is on disk before the path is
    // returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  testing::TempDir folder;
};

TEST_F(HeaderFile, ReadsFromDisk) {
  const std::string path = write("2_3.lotheader", testing::buildHeader(oneBuilding(0)));
  const auto result = ReadHeader(path, "vanilla/Muldraugh, KY", 41);
  ASSERT_TRUE(result.has_value()) << result.error().text();
  ASSERT_EQ(result->size(), 1u);
  EXPECT_EQ(result->front().ID, "vanilla/Muldraugh, KY:2:3:0:0");
  // The source text is taken as given, slash and comma included, and also starts the ID.
  EXPECT_EQ(result->front().Source, "vanilla/Muldraugh, KY");
}

TEST_F(HeaderFile, NameIsCheckedBeforeTheFile) {
  // The file is never created, so if the disk were consulted first, the error would be the stat
  // one.
  const std::string path = folder.file("3_7.LOTHEADER");
  const auto result = ReadHeader(path, "vanilla", 42);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text(), "not a cell header: " + path);
}

TEST_F(HeaderFile, MissingFileGivesThePlatformError) {
  // A valid name without a file, so the name check passes and the lookup fails.
  const std::string path = folder.file("4_4.lotheader");
  const auto result = ReadHeader(path, "vanilla", 42);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text(), "stat " + path + ": no such file or directory");
}

TEST_F(HeaderFile, SizeLimitIs64MiB) {
  // Zero bytes read as an empty version 0 header; sparse files keep this cheap.
  const std::string atLimit = write("1_1.lotheader", "");
  // Exactly 67,108,864 bytes, which is still accepted. The test reads for build 41, because zero
  // bytes mean version 0 and build 42 would refuse that.
  std::filesystem::resize_file(atLimit, 64u << 20);
  const auto read = ReadHeader(atLimit, "vanilla", 41);
  ASSERT_TRUE(read.has_value()) << read.error().text();
  EXPECT_TRUE(read->empty());

  const std::string over = write("1_2.lotheader", "");
  // A single byte more is refused, although the content is otherwise the same.
  std::filesystem::resize_file(over, (64u << 20) + 1);
  const auto refused = ReadHeader(over, "vanilla", 41);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "header exceeds 64 MiB");
}

}  // namespace
}  // namespace wardmere::world
