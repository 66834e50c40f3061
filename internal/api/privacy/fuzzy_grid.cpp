// Approximate player positions that stay approximate while the player is watched.
#include "internal/api/privacy/fuzzy_grid.hpp"

#include <botan/mac.h>

#include <array>
#include <cmath>

namespace wardmere::api::privacy {
namespace {

constexpr double squareRootOfTwo = 1.4142135623730951;
// As parts of the step. In each axis the true point is at most half a step
// from its square's centre, plus the margin while it lingers, plus the
// shift: step × (1/2 + 1/8 + 1/4) = radius / √2, so within `radius` in all.
constexpr double marginPart = 1.0 / 8;
constexpr double shiftPart = 1.0 / 4;

// Four numbers in [0, 1) that only the key's holder can work out from the id.
std::array<double, 4> secretParts(std::span<const std::uint8_t> key, std::string_view playerID) {
  auto mac = Botan::MessageAuthenticationCode::create_or_throw("HMAC(SHA-256)");
  mac->set_key(key.data(), key.size());
  mac->update(reinterpret_cast<const std::uint8_t*>(playerID.data()), playerID.size());
  const auto digest = mac->final();
  std::array<double, 4> parts{};
  for (std::size_t part = 0; part < parts.size(); ++part) {
    std::uint64_t bits = 0;
    for (std::size_t byte = 0; byte < 8; ++byte) bits = bits << 8 | digest[part * 8 + byte];
    parts[part] = static_cast<double>(bits >> 11) * 0x1p-53;
  }
  return parts;
}

// The square along one axis: the one holding `value`, unless the held one
// still does with the margin added on both sides.
double square(double value, double offset, double step, double margin, std::optional<double> held) {
  if (held) {
    const double start = offset + *held * step;
    if (value >= start - margin && value <= start + step + margin) return *held;
  }
  return std::floor((value - offset) / step);
}

}  // namespace

FuzzyGrid::FuzzyGrid(double radius, std::span<const std::uint8_t> key)
    : step_(radius * squareRootOfTwo / (1 + 2 * marginPart + 2 * shiftPart)),
      margin_(step_ * marginPart),
      largestShift_(step_ * shiftPart),
      key_(key.begin(), key.end()) {}

FuzzyPlace FuzzyGrid::place(std::string_view playerID, double x, double y,
                            const std::optional<FuzzyPlace>& held) const {
  FuzzyPlace place;
  if (held) {
    place = *held;
  } else {
    const auto parts = secretParts(key_, playerID);
    place.OffsetX = parts[0] * step_;
    place.OffsetY = parts[1] * step_;
    place.ShiftX = (2 * parts[2] - 1) * largestShift_;
    place.ShiftY = (2 * parts[3] - 1) * largestShift_;
  }
  const auto heldColumn = held ? std::optional(held->Column) : std::nullopt;
  const auto heldRow = held ? std::optional(held->Row) : std::nullopt;
  place.Column = square(x, place.OffsetX, step_, margin_, heldColumn);
  place.Row = square(y, place.OffsetY, step_, margin_, heldRow);
  place.X = place.OffsetX + (place.Column + 0.5) * step_ + place.ShiftX;
  place.Y = place.OffsetY + (place.Row + 0.5) * step_ + place.ShiftY;
  return place;
}

}  // namespace wardmere::api::privacy
