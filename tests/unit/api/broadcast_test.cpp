// Publishing to live feed queues: bounded, never waiting, slow readers dropped.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/unit/api/service_fixture.hpp"

namespace wardmere::api {
namespace {

EventPtr numbered(int i) { return makeEvent("test", RawJSON{std::to_string(i)}); }

TEST(BroadcastTest, FullQueueIsClosedAndDroppedWhileOthersReceive) {
  testing::ServiceFixture f;
  auto& service = *f.service;
  std::atomic<int> wakes{0};
  auto slow = service.subscribe([&wakes] { ++wakes; });
  auto other = service.subscribe({});
  for (int i = 0; i < static_cast<int>(Subscriber::capacity); ++i) ASSERT_TRUE(slow->tryPush(numbered(i)));
  EXPECT_FALSE(slow->tryPush(numbered(-1)));
  wakes = 0;

  const auto event = numbered(999);
  service.broadcast(event);
  EXPECT_EQ(service.subscriberCount(), 2u);  // the fixture's own subscriber and `other`
  EXPECT_FALSE(service.subscribed(slow));
  EXPECT_EQ(wakes, 1);  // woken by the close, so its writer can finish

  EXPECT_EQ(other->take().event, event);  // the very same shared event
  EXPECT_EQ(f.subscriber->take().event, event);

  // The dropped reader still gets what was queued, in order, then the end.
  for (int i = 0; i < static_cast<int>(Subscriber::capacity); ++i) {
    auto next = slow->take();
    ASSERT_TRUE(next.event);
    EXPECT_EQ(std::get<RawJSON>(next.event->Data).Text, std::to_string(i));
  }
  const auto end = slow->take();
  EXPECT_FALSE(end.event);
  EXPECT_TRUE(end.closed);
  EXPECT_FALSE(slow->tryPush(numbered(0)));
}

TEST(BroadcastTest, QueueKeepsOrderAcrossThreads) {
  Subscriber queue;
  constexpr int count = 20000;
  std::thread producer([&queue] {
    for (int i = 0; i < count; ++i) {
      while (!queue.tryPush(numbered(i))) std::this_thread::yield();
    }
    queue.close();
  });
  int expected = 0;
  for (;;) {
    auto next = queue.take();
    if (next.event) {
      ASSERT_EQ(std::get<RawJSON>(next.event->Data).Text, std::to_string(expected));
      ++expected;
    } else if (next.closed) {
      break;
    }
  }
  producer.join();
  EXPECT_EQ(expected, count);
}

TEST(BroadcastTest, UnsubscribedQueueGetsNothingMore) {
  testing::ServiceFixture f;
  auto queue = f.service->subscribe({});
  f.service->unsubscribe(queue);
  ASSERT_TRUE(f.service->apply(testing::snapshot({}), true));
  const auto next = queue->take();
  EXPECT_FALSE(next.event);
  EXPECT_FALSE(next.closed);
}

}  // namespace
}  // namespace wardmere::api
