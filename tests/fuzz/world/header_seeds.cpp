// Writes well-formed cell headers of both versions as the fuzzer's first corpus.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/unit/world/header_builder.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  using namespace wardmere::testing;
  int written = 0;
  // Numbers the files in order: two versions, two magic settings and two building lists give
  // seed-0 to seed-7. The folder must exist, since an ofstream creates none.
  const auto save = [&](const Header& header) {
    std::ofstream(std::string(argv[1]) + "/seed-" + std::to_string(written++), std::ios::binary) << buildHeader(header);
  };
  for (const int version : {0, 1}) {
    for (const bool magic : {false, true}) {
      Header header;
      header.version = version;
      header.magic = magic;
      header.strings = {"floors_interior_tilesandwood_01_0", "walls_exterior_house_01_0"};
      // The pharmacy is made of two touching rectangles, and the last name has outer spaces and a
      // capital.
      header.rooms = {{"grocery", 0, {{0, 0, 4, 4}}, 1},
                      {"grocerystorage", 0, {{4, 0, 2, 2}}, 0},
                      {"pharmacy", 0, {{0, 4, 3, 3}, {3, 4, 1, 1}}, 2},
                      {"bedroom", 1, {{0, 0, 0, 2}}, 0},
                      {"  Kitchen ", 1, {{1, 1, 2, 2}}, 0}};
      // Buildings refer to rooms by index. Room 3 belongs to two of them and the third has no
      // rooms, while the second save has no buildings.
      header.buildings = {{0, 1, 2, 3, 4}, {3}, {}};
      save(header);
      header.buildings.clear();
      save(header);
    }
  }
  return 0;
}
