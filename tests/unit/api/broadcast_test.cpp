// Publishing to live feed queues: bounded, never waiting, slow readers dropped.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/metrics_page.hpp"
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
  EXPECT_EQ(wardmere::testing::sampleOf(f.metrics.expose({}), "wardmere_feed_viewers_dropped_total"), 1);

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

// The bound counts publications: a snapshot with a change for each of the
// most players a snapshot may hold is one entry, so a reader that takes each
// snapshot before the next one keeps up; one that takes nothing is dropped
// after 128 of them.
TEST(BroadcastTest, EachSnapshotIsOneQueueEntryWhateverItsSize) {
  testing::ServiceFixture f;
  auto& service = *f.service;
  auto idle = service.subscribe({});
  const auto moved = [](int step) {
    std::vector<Player> players;
    for (int i = 0; i < 1000; ++i) players.push_back(testing::player("p" + std::to_string(i), 10 + step, i));
    return testing::snapshot(std::move(players));
  };
  for (int step = 0; step < static_cast<int>(Subscriber::capacity); ++step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(service.apply(moved(step), true));
    const auto events = f.events();
    ASSERT_EQ(events.size(), 1001u);
    EXPECT_EQ(events.front(), step == 0 ? "player.joined p0" : "player.position p0");
    EXPECT_EQ(events.back(), "server.state");
  }
  EXPECT_TRUE(service.subscribed(f.subscriber));
  EXPECT_TRUE(service.subscribed(idle));

  ASSERT_TRUE(service.apply(moved(-1), true));
  EXPECT_TRUE(service.subscribed(f.subscriber));
  EXPECT_FALSE(service.subscribed(idle));
  // What it was given is still there, whole and in order.
  std::size_t queued = 0;
  for (auto next = idle->take(); next.event; next = idle->take()) ++queued;
  EXPECT_EQ(queued, 1001u * Subscriber::capacity);
  EXPECT_TRUE(idle->take().closed);
}

TEST(BroadcastTest, TakeBatchHandsOverOnePublicationAtATimeInOrder) {
  Subscriber queue;
  const auto first = std::make_shared<const std::vector<EventPtr>>(
      std::vector<EventPtr>{numbered(0), numbered(1), numbered(2)});
  ASSERT_TRUE(queue.tryPush(first));
  ASSERT_TRUE(queue.tryPush(std::make_shared<const std::vector<EventPtr>>()));  // nothing queued
  ASSERT_TRUE(queue.tryPush(numbered(3)));
  const auto texts = [](const Subscriber::Taken& taken) {
    std::vector<std::string> out;
    for (const auto& event : *taken.events) out.push_back(std::get<RawJSON>(event->Data).Text);
    return out;
  };
  EXPECT_EQ(std::get<RawJSON>(queue.take().event->Data).Text, "0");
  auto next = queue.takeBatch();
  EXPECT_EQ(texts(next), (std::vector<std::string>{"1", "2"}));
  EXPECT_FALSE(next.whole);  // the rest of a publication, not all of it
  EXPECT_FALSE(next.closed);
  next = queue.takeBatch();
  EXPECT_EQ(texts(next), (std::vector<std::string>{"3"}));
  EXPECT_TRUE(next.whole);
  const auto one = std::make_shared<const std::vector<EventPtr>>(std::vector<EventPtr>{numbered(4), numbered(5)});
  ASSERT_TRUE(queue.tryPush(one));
  ASSERT_TRUE(queue.tryPush(numbered(6)));
  queue.close();
  next = queue.takeBatch();
  EXPECT_EQ(next.events, one) << "handed over as published";
  EXPECT_TRUE(next.whole);
  EXPECT_FALSE(next.closed) << "closed before what is queued was taken";
  next = queue.takeBatch();
  EXPECT_EQ(texts(next), (std::vector<std::string>{"6"}));
  EXPECT_TRUE(next.closed);
  next = queue.takeBatch();
  EXPECT_EQ(next.events, nullptr);
  EXPECT_TRUE(next.closed);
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
