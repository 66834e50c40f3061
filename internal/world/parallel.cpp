// parallelFor over std::thread with one atomic counter.
#include "internal/world/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace wardmere::world {

// hardware_concurrency may return 0 when the count is unknown, hence the floor of one thread.
unsigned workerCount(unsigned requested) {
  if (requested > 0) return requested;
  return std::max(1u, std::thread::hardware_concurrency());
}

Status parallelFor(std::size_t count, unsigned workers, std::size_t batch,
                   const std::function<Status(std::size_t index, unsigned worker)>& job) {
  // A batch of 0 would leave the counter standing still and divide by zero in the thread count.
  batch = std::max<std::size_t>(batch, 1);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::optional<Error> failure;
  const auto work = [&](unsigned worker) {
    while (!failed.load(std::memory_order_relaxed)) {
      // Each fetch_add claims a range no other worker gets; the last one may run past `count`, so
      // the loop below clips it.
      const std::size_t first = next.fetch_add(batch);
      if (first >= count) return;
      for (std::size_t index = first; index < std::min(count, first + batch); ++index) {
        Status done = job(index, worker);
        if (!done) {
          const std::scoped_lock lock(mutex);
          if (!failure) failure = std::move(done.error());
          failed = true;
          return;
        }
      }
    }
  };
  // No more threads than batches, rounded up: 10 jobs in batches of 4 make 3 batches.
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(workers, (count + batch - 1) / batch));
  std::vector<std::jthread> pool;
  for (unsigned worker = 1; worker < threads; ++worker) pool.emplace_back(work, worker);
  work(0);
  // Destroying the jthreads joins them, so `failure` can be read without the lock.
  pool.clear();
  if (failure) return fail(std::move(*failure));
  return {};
}

}  // namespace wardmere::world
