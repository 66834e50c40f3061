// The published world: readers keep reading while a writer waits for the database, and what they hold never changes under them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "internal/api/bootstrap/viewer_world.hpp"
#include "tests/unit/api/service_fixture.hpp"

namespace wardmere::api::testing {
namespace {

using namespace std::chrono_literals;

// Another process's connection holding the database's write lock until released.
class ForeignWriteLock {
 public:
  explicit ForeignWriteLock(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &handle_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(handle_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~ForeignWriteLock() {
    release();
    sqlite3_close(handle_);
  }
  void release() { (void)sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr); }

 private:
  sqlite3* handle_ = nullptr;
};

std::vector<Player> crowd(int count, double x) {
  std::vector<Player> players;
  for (int i = 0; i < count; ++i) players.push_back(player("p" + std::to_string(i), x));
  return players;
}

TEST(PublishedWorldTest, ReadersAnswerWhileAWriterWaitsForAForeignLock) {
  ServiceFixture f;
  ASSERT_TRUE(f.service->apply(snapshot(crowd(20, 100)), true));
  const auto before = f.service->world();

  ForeignWriteLock lock(f.path);
  std::atomic<bool> applied = false;
  Status outcome;
  std::thread writer([&] {
    outcome = f.service->apply(snapshot(crowd(21, 300)), true);  // a newcomer: rows to write
    applied = true;
  });
  std::this_thread::sleep_for(300ms);  // the writer is waiting for the lock by now

  // A whole bootstrap, the markers' first read from the database included.
  const auto read = bootstrap::viewerWorld(*f.service, auth::User{"id", "boss", "admin", "", ""});
  const bool writerStillWaiting = !applied;
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_TRUE(writerStillWaiting);
  ASSERT_EQ(read->players.size(), 20u);
  EXPECT_EQ(read->players.front().X, 100);

  lock.release();
  writer.join();
  ASSERT_TRUE(outcome) << outcome.error().text();
  EXPECT_EQ(f.service->world()->players.at("p0").X, 300);
  EXPECT_EQ(f.service->world()->players.size(), 21u);
  // What a reader held is the state it loaded, whatever was published since.
  EXPECT_EQ(before->players.at("p0").X, 100);
}

TEST(PublishedWorldTest, ASnapshotThatStoresNothingNeedsNoLock) {
  ServiceFixture f;
  ASSERT_TRUE(f.service->apply(snapshot(crowd(3, 100)), true));
  ForeignWriteLock lock(f.path);
  // Within the sampling interval, moves of players already online write no row.
  ASSERT_TRUE(f.service->apply(snapshot(crowd(3, 300)), true));
  EXPECT_EQ(f.service->world()->players.at("p2").X, 300);
}

TEST(PublishedWorldTest, AWriterThatCannotGetTheLockPublishesNothing) {
  ServiceFixture f;
  ASSERT_TRUE(f.service->apply(snapshot(crowd(3, 100)), true));
  f.events();
  const auto before = f.service->world();
  {
    ForeignWriteLock lock(f.path);
    // The busy wait ends with "database is locked"; neither the world nor the feed moves.
    EXPECT_FALSE(f.service->apply(snapshot(crowd(4, 300)), true));
  }
  EXPECT_EQ(f.service->world(), before);
  EXPECT_TRUE(f.events().empty());
}

}  // namespace
}  // namespace wardmere::api::testing
