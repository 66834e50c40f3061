// What the feed works out once per batch serves every viewer of that batch, however far behind the viewer takes it, and goes once the batch is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "internal/api/feed/batch_memo.hpp"

namespace wardmere::api::feed {
namespace {

Batch newBatch() { return std::make_shared<const std::vector<EventPtr>>(); }

TEST(BatchMemoTest, ABatchIsWorkedOutOnceWhileItLives) {
  BatchMemo<std::shared_ptr<const int>> memo;
  int made = 0;
  const auto make = [&] { return std::make_shared<const int>(++made); };

  // A viewer 127 publications behind the first takes the oldest last.
  std::vector<Batch> live;
  for (int i = 0; i < 128; ++i) live.push_back(newBatch());
  std::vector<int> first;
  for (const Batch& batch : live) first.push_back(*memo.get(batch, true, make));
  for (std::size_t i = live.size(); i-- > 0;) EXPECT_EQ(*memo.get(live[i], true, make), first[i]) << "batch " << i;
  EXPECT_EQ(made, 128);

  // Another key is another value for the same batch.
  EXPECT_EQ(*memo.get(live[0], false, make), 129);
  EXPECT_EQ(*memo.get(live[0], true, make), first[0]);
}

TEST(BatchMemoTest, ValuesOfBatchesGoneAreLetGo) {
  BatchMemo<std::shared_ptr<const int>> memo;
  std::weak_ptr<const int> kept;
  {
    const Batch gone = newBatch();
    const auto value = memo.get(gone, true, [] { return std::make_shared<const int>(1); });
    kept = value;
  }
  for (int i = 0; i < 100; ++i) {
    const Batch next = newBatch();
    memo.get(next, true, [] { return std::make_shared<const int>(2); });
  }
  EXPECT_TRUE(kept.expired());
}

TEST(BatchMemoTest, ViewersTakingABatchAtOnceShareOneMaking) {
  BatchMemo<std::shared_ptr<const int>> memo;
  const Batch batch = newBatch();
  std::atomic<int> made = 0;
  std::vector<std::jthread> viewers;
  std::vector<std::shared_ptr<const int>> got(8);
  for (std::size_t v = 0; v < got.size(); ++v) {
    viewers.emplace_back([&, v] {
      got[v] = memo.get(batch, true, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::make_shared<const int>(++made);
      });
    });
  }
  viewers.clear();
  EXPECT_EQ(made, 1);
  for (const auto& value : got) EXPECT_EQ(value, got.front());
}

}  // namespace
}  // namespace wardmere::api::feed
