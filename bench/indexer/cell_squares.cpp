// The squares of a synthetic benchmark cell: roads on a grid, buildings between them.
#include "bench/indexer/cell_squares.hpp"

namespace wardmere::bench {

namespace {

// A cheap hash of a square, so that the same square always looks the same.
std::uint32_t mix(std::uint32_t seed, std::int32_t x, std::int32_t y) {
  // Each coordinate is multiplied before the xors, and unsigned arithmetic wraps modulo 2^32, so
  // overflow is simply part of the hash.
  std::uint32_t value = seed ^ static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
  value ^= value >> 15;
  value *= 0x2C1B3C6Du;
  value ^= value >> 12;
  return value;
}

}  // namespace

// Where rects overlap, the later room takes the square, but edge bits only accumulate, so walls of
// the earlier room stay. Rects are clipped at the far sides only, so left and top must not be
// negative.
CellSquares::CellSquares(const testing::Header& header, int cellSize, std::uint32_t seed)
    : size_(cellSize), seed_(seed), rooms_(static_cast<std::size_t>(levels) * cellSize * cellSize, -1),
      edges_(static_cast<std::size_t>(cellSize) * cellSize, 0) {
  std::mt19937 random(seed);
  pondX_ = std::uniform_int_distribution<int>(0, cellSize - 1)(random);
  pondY_ = std::uniform_int_distribution<int>(0, cellSize - 1)(random);
  pondRadius_ = std::uniform_int_distribution<int>(0, 40)(random);
  for (std::size_t room = 0; room < header.rooms.size(); ++room) {
    const testing::HeaderRoom& spec = header.rooms[room];
    if (spec.z < 0 || spec.z >= levels) continue;
    for (const auto& [left, top, width, height] : spec.rects) {
      for (std::int32_t y = top; y < top + height && y < cellSize; ++y) {
        for (std::int32_t x = left; x < left + width && x < cellSize; ++x) {
          rooms_[index(spec.z, x, y)] = static_cast<std::int32_t>(room);
          // Only the top row and left column get edges. A rect at left 10, top 20 gives (10,20)
          // both bits, 3, while (11,20) gets north and (10,21) gets west.
          if (spec.z == 0 && (y == top || x == left)) {
            edges_[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * cellSize] |= (y == top ? north : 0) | (x == left ? west : 0);
          }
        }
      }
    }
  }
}

std::size_t CellSquares::index(std::int32_t level, std::int32_t x, std::int32_t y) const {
  // Levels are stored one after another, row by row: with size 256, level 1, x 2, y 3 is 65536 + 2
  // + 768 = 66306.
  return static_cast<std::size_t>(level) * size_ * size_ + static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * size_;
}

bool CellSquares::isRoad(std::int32_t x, std::int32_t y) const { return x % 60 < 6 || y % 60 < 6; }

testing::LotSquareSpec CellSquares::at(std::int32_t level, std::int32_t x, std::int32_t y) const {
  const std::int32_t room = rooms_[index(level, x, y)];
  const std::uint8_t edge = level == 0 ? edges_[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * size_] : 0;
  const std::uint32_t noise = mix(seed_, x, y);
  if (room != -1) {
    testing::LotSquareSpec square{room, {woodFloor}};
    // Door is tested first, so a noise of 55, divisible by both 11 and 5, becomes a door.
    if (edge != 0) square.tiles.push_back(noise % 11 == 0 ? door : noise % 5 == 0 ? window : wall);
    return square;
  }
  // From here on only the ground level is left, and the order decides overlaps: roads cut through
  // the pond.
  if (level != 0) return {};
  if (isRoad(x, y)) {
    testing::LotSquareSpec square{-1, {road}};
    if (x % 60 == 3 || y % 60 == 3) square.tiles.push_back(trafficLine);
    return square;
  }
  const int dx = x - pondX_;
  const int dy = y - pondY_;
  const int distance = dx * dx + dy * dy;
  if (distance < pondRadius_ * pondRadius_) return {-1, {water}};
  // With radius 10, squared distances below 100 are water and those from 100 to 195 are sand.
  if (distance < (pondRadius_ + 4) * (pondRadius_ + 4)) return {-1, {sand}};
  testing::LotSquareSpec square{-1, {grass}};
  if (noise % 2 == 0) square.tiles.push_back(grassOverlay);
  if (noise % 19 == 0) square.tiles.push_back(tree);
  else if (noise % 23 == 0) square.tiles.push_back(bush);
  return square;
}

std::uint8_t CellSquares::chunkBits(std::int32_t x, std::int32_t y) const {
  const std::uint8_t edge = edges_[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * size_];
  // Edge values 1 and 2 become bits 2 and 4, so a room's corner square yields 2 + 4 + 16 = 22.
  std::uint8_t bits = (edge & north ? 2 : 0) | (edge & west ? 4 : 0);
  if (rooms_[index(0, x, y)] != -1) bits |= 16;
  const testing::LotSquareSpec ground = at(0, x, y);
  if (!ground.tiles.empty() && ground.tiles.front() == water) bits |= 8;
  return bits;
}

}  // namespace wardmere::bench
