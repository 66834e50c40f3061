// Approximate player positions that stay approximate while the player is watched.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "internal/api/models/models.hpp"

namespace wardmere::api::privacy {

// A fixed public grid gives a player away over time: one who stands by an
// edge flips between two squares, and the moment of a flip pins where a
// walker crossed. So each player gets a grid of its own, shifted by a keyed
// hash of its id under a secret of the server, and a shown point off its
// square's centre by a secret amount, so the edges cannot be read from what
// is shown; and the shown square changes only once the player is well past
// its edge. The step is chosen so that the true point always lies within
// `radius` of the shown one, margin and shift included.
class FuzzyGrid {
 public:
  FuzzyGrid(double radius, std::span<const std::uint8_t> key);

  // Where the player at (x, y) is shown, given where it was shown before.
  FuzzyPlace place(std::string_view playerID, double x, double y, const std::optional<FuzzyPlace>& held) const;

  // The side of a square; how far past its edge a player must go before it
  // is shown in the next one; the most a shown point lies off its square's
  // centre, in each axis.
  double step() const { return step_; }
  double margin() const { return margin_; }
  double largestShift() const { return largestShift_; }

 private:
  double step_;
  double margin_;
  double largestShift_;
  std::vector<std::uint8_t> key_;
};

}  // namespace wardmere::api::privacy
