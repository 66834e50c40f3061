// Writes the first corpora of the lotpack and chunkdata fuzzers.
// Writes well-formed lotpacks and chunkdata of both builds, behind the byte
// that chooses their layout, as the two fuzzers' first corpora:
// lot_seeds <lotpack folder> <chunkdata folder>.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/fuzz/world/lot_fuzz_layout.hpp"
#include "tests/unit/world/lot_builder.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <lotpack corpus folder> <chunkdata corpus folder>\n", argv[0]);
    return 2;
  }
  using namespace wardmere::testing;
  int written = 0;
  const auto save = [&](const char* folder, std::uint8_t choice, const std::string& bytes) {
    std::ofstream(std::string(folder) + "/seed-" + std::to_string(written++), std::ios::binary)
        << static_cast<char>(choice) << bytes;
  };
  for (const std::uint8_t choice : {0, 1, 2, 7}) {
    const std::int64_t build = wardmere::fuzzing::buildOf(choice);
    const wardmere::world::LotHeader header = wardmere::fuzzing::headerOf(choice);
    // Sparse squares, so that a seed stays small enough to mutate quickly.
    save(argv[1], choice, buildLotpack(build, header.firstLevel, header.lastLevel, [](std::int32_t level, std::int32_t x, std::int32_t y) {
      if ((x + 3 * y + level) % 97 != 0) return LotSquareSpec{};
      return LotSquareSpec{(x % 5 == 0) ? (y % 3) : -1, {x % 9, (x * y) % 9}};
    }));
    save(argv[2], choice, buildChunkData(build, [](std::int32_t x, std::int32_t y) {
      return static_cast<std::uint8_t>(x < 30 ? 0 : x < 60 ? 8 : (x * 31 + y) % 32);
    }));
  }
  return 0;
}
