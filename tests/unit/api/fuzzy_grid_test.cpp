// What a viewer given approximate positions can learn of a player over time:
// never more than the radius, not from an edge dance, not from a walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "internal/api/privacy/fuzzy_grid.hpp"

namespace wardmere::api::privacy {
namespace {

std::vector<std::uint8_t> key(std::uint8_t fill) { return std::vector<std::uint8_t>(32, fill); }

using Point = std::pair<double, double>;
Point shown(const FuzzyPlace& place) { return {place.X, place.Y}; }

// Follows one player through its positions, as the state service does.
class Watched {
 public:
  Watched(const FuzzyGrid& grid, std::string id) : grid_(grid), id_(std::move(id)) {}
  const FuzzyPlace& at(double x, double y) {
    place_ = grid_.place(id_, x, y, place_);
    return *place_;
  }

 private:
  const FuzzyGrid& grid_;
  std::string id_;
  std::optional<FuzzyPlace> place_;
};

TEST(FuzzyGridTest, TheTruePointIsAlwaysWithinTheRadiusOfTheShownOne) {
  // Jitter, walks, runs, drives and teleports, long enough to cross many
  // squares and to linger in every margin.
  for (const double radius : {250.0, 1.0, 10000.0}) {
    SCOPED_TRACE(radius);
    const FuzzyGrid grid(radius, key(7));
    Watched player(grid, "p-walker");
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> unit(-1, 1);
    double x = 12000, y = 6800;
    for (int i = 0; i < 20000; ++i) {
      const double reach = i % 500 == 0 ? 10 * radius : (i % 7 == 0 ? radius / 4 : radius / 100);
      x += unit(random) * reach;
      y += unit(random) * reach;
      const FuzzyPlace& place = player.at(x, y);
      ASSERT_LE(std::hypot(place.X - x, place.Y - y), radius * (1 + 1e-12)) << i;
    }
  }
}

TEST(FuzzyGridTest, EvenTheFarthestPointStillShownInASquareIsWithinTheRadius) {
  // The corner the margin reaches on the side away from the shift, for many
  // players, so that some have shifts near the largest.
  const double radius = 250;
  const FuzzyGrid grid(radius, key(7));
  double farthest = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string id = "p-" + std::to_string(i);
    const FuzzyPlace start = grid.place(id, 12000, 6800, std::nullopt);
    const double left = start.OffsetX + start.Column * grid.step();
    const double top = start.OffsetY + start.Row * grid.step();
    const double reach = grid.margin() * (1 - 1e-9);
    const double x = start.ShiftX > 0 ? left - reach : left + grid.step() + reach;
    const double y = start.ShiftY > 0 ? top - reach : top + grid.step() + reach;
    const FuzzyPlace corner = grid.place(id, x, y, start);
    ASSERT_EQ(shown(corner), shown(start)) << id;
    farthest = std::max(farthest, std::hypot(corner.X - x, corner.Y - y));
  }
  EXPECT_LE(farthest, radius);
  EXPECT_GT(farthest, 0.95 * radius);  // the radius is spent, not wasted
}

TEST(FuzzyGridTest, APlayerDancingAcrossAnEdgeIsShownAtOnePoint) {
  const FuzzyGrid grid(250, key(7));
  const FuzzyPlace start = grid.place("p-dancer", 12000, 6800, std::nullopt);
  const double left = start.OffsetX + start.Column * grid.step();
  const double top = start.OffsetY + start.Row * grid.step();
  const double middleX = left + grid.step() / 2, middleY = top + grid.step() / 2;
  struct Edge {
    std::string name;
    Point from;
    Point across;  // the dance: ±0.6 tiles along this direction
  };
  const std::vector<Edge> edges{{"left", {left, middleY}, {1, 0}},
                                {"right", {left + grid.step(), middleY}, {1, 0}},
                                {"top", {middleX, top}, {0, 1}},
                                {"bottom", {middleX, top + grid.step()}, {0, 1}},
                                {"corner", {left, top}, {1, 1}}};
  for (const Edge& edge : edges) {
    SCOPED_TRACE(edge.name);
    // Wherever the dance begins, its points are shown as one.
    for (const double first : {-0.6, 0.6}) {
      Watched player(grid, "p-dancer");
      std::set<Point> seen;
      for (int i = 0; i < 100; ++i) {
        const double side = i % 2 == 0 ? first : -first;
        seen.insert(shown(player.at(edge.from.first + side * edge.across.first,
                                    edge.from.second + side * edge.across.second)));
      }
      EXPECT_EQ(seen.size(), 1u) << first;
    }
  }
}

TEST(FuzzyGridTest, AWalkerIsShownInTheNextSquareOnlyWellPastItsEdge) {
  const FuzzyGrid grid(250, key(7));
  for (const Point direction : {Point{1, 0}, Point{0, -1}, Point{0.6, 0.8}}) {
    SCOPED_TRACE(::testing::Message() << direction.first << "," << direction.second);
    Watched player(grid, "p-walker");
    const double startX = 12000, startY = 6800;
    FuzzyPlace last = player.at(startX, startY);
    int changes = 0;
    double walked = 0;
    // Half a tile per snapshot, over five squares' worth, then halfway back.
    const auto walk = [&](double distance, double sign) {
      for (double done = 0; done < distance; done += 0.5) {
        walked += sign * 0.5;
        const double x = startX + walked * direction.first, y = startY + walked * direction.second;
        const FuzzyPlace& place = player.at(x, y);
        if (shown(place) == shown(last)) continue;
        ++changes;
        // The new square is shown only once the player is the margin past
        // the edge of the old one: the moment of crossing stays unknown by
        // at least the time it takes to walk the margin.
        const double oldLeft = last.OffsetX + last.Column * grid.step();
        const double oldTop = last.OffsetY + last.Row * grid.step();
        const double outside = std::max({oldLeft - x, x - (oldLeft + grid.step()), oldTop - y,
                                         y - (oldTop + grid.step())});
        EXPECT_GT(outside, grid.margin()) << walked;
        EXPECT_LE(outside, grid.margin() + 0.5) << walked;
        last = place;
      }
    };
    walk(5 * grid.step(), 1);
    const int forward = changes;
    EXPECT_GE(forward, 4);
    // Turning back at once changes nothing until the player is back across
    // the edge by the margin: no flip for a step back and forth.
    walk(2 * grid.margin() - 1, -1);
    EXPECT_EQ(changes, forward);
    walk(2.5 * grid.step(), -1);
    EXPECT_GE(changes, forward + 2);
  }
}

TEST(FuzzyGridTest, EachPlayerAndEachServerHasAGridOfItsOwn) {
  const FuzzyGrid grid(250, key(7));
  // The same secret gives the same places after a restart.
  EXPECT_EQ(FuzzyGrid(250, key(7)).place("p-1", 100, 200, std::nullopt), grid.place("p-1", 100, 200, std::nullopt));
  EXPECT_NE(FuzzyGrid(250, key(8)).place("p-1", 100, 200, std::nullopt).OffsetX,
            grid.place("p-1", 100, 200, std::nullopt).OffsetX);

  std::set<double> offsets;
  std::set<Point> points;
  double fewestShift = grid.largestShift(), mostShift = -grid.largestShift();
  for (int i = 0; i < 200; ++i) {
    const FuzzyPlace place = grid.place("p-" + std::to_string(i), 100, 200, std::nullopt);
    offsets.insert(place.OffsetX);
    points.insert(shown(place));
    EXPECT_GE(place.OffsetX, 0);
    EXPECT_LT(place.OffsetX, grid.step());
    EXPECT_LE(std::abs(place.ShiftX), grid.largestShift());
    EXPECT_LE(std::abs(place.ShiftY), grid.largestShift());
    fewestShift = std::min(fewestShift, place.ShiftX);
    mostShift = std::max(mostShift, place.ShiftX);
  }
  // Players standing together are not shown together, and where a square's
  // edges lie cannot be read from where its point is shown.
  EXPECT_EQ(offsets.size(), 200u);
  EXPECT_EQ(points.size(), 200u);
  EXPECT_GT(mostShift - fewestShift, grid.largestShift());
}

}  // namespace
}  // namespace wardmere::api::privacy
