// The handler threads: core threads, extra ones while handlers block, and the join.
#include "internal/http/handler_pool.hpp"

#include <algorithm>

#include "internal/common/thread_state.hpp"

namespace wardmere::http {

namespace {

// Runs posted work on a fixed set of core threads and adds extra ones, one at a time, when the
// queue stalls. Workers take items in order under mutex_ and run them without it; a worker that
// leaves lists its id in finished_, as it cannot join itself. The watcher thread joins those and
// decides on growth. Shutdown sets stopping_, lets the workers drain the queue, ends the watcher,
// then joins the remaining threads.
constexpr auto extraIdleLimit = std::chrono::seconds(1);

}  // namespace

HandlerPool::HandlerPool(unsigned core, unsigned maximum, std::chrono::milliseconds patience, unsigned processors)
    : maximum_(std::max({core, maximum, 1u})), processors_(std::max(processors, 1u)), patience_(patience) {
  std::lock_guard lock(mutex_);
  for (unsigned i = 0; i < std::max(core, 1u); ++i) start(false);
  watcher_ = std::thread([this] { watch(); });
}

HandlerPool::~HandlerPool() { join(); }

void HandlerPool::start(bool extra) {
  ++running_;
  std::thread thread([this, extra] { work(extra); });
  const auto id = thread.get_id();
  threads_[id].thread = std::move(thread);
}

void HandlerPool::post(std::function<void()> work) {
  std::unique_lock lock(mutex_);
  if (stopping_) return;
  queue_.push_back({std::move(work), Clock::now()});
  // A busy pool is not woken: a running thread takes the item when it is done.
  if (idle_ > 0) {
    lock.unlock();
    ready_.notify_one();
  }
}

void HandlerPool::work(bool extra) {
  std::unique_lock lock(mutex_);
  // start() holds mutex_ until the map entry is complete, so the entry is there by now. References
  // into a std::map survive insertions and the removal of other entries.
  Worker& self = threads_[std::this_thread::get_id()];
  self.systemId = threads::currentId();
  while (true) {
    if (queue_.empty()) {
      // Checked only when the queue is empty, so items queued before the stop still run.
      if (stopping_) break;
      ++idle_;
      bool timedOut = false;
      if (extra) {
        timedOut = !ready_.wait_for(lock, extraIdleLimit, [this] { return !queue_.empty() || stopping_; });
      } else {
        ready_.wait(lock, [this] { return !queue_.empty() || stopping_; });
      }
      --idle_;
      if (timedOut) break;
      continue;
    }
    Item item = std::move(queue_.front());
    queue_.pop_front();
    self.busy = true;
    lock.unlock();
    item.work();
    item.work = nullptr;  // its captures go before the lock is taken again
    self.busy = false;
    lock.lock();
  }
  --running_;
  finished_.push_back(std::this_thread::get_id());
  changed_.notify_all();
}

void HandlerPool::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // post() does not signal changed_, so patience_ also sets how often the queue is looked at.
    changed_.wait_for(lock, patience_);
    for (const auto id : finished_) {
      if (auto found = threads_.find(id); found != threads_.end()) {
        found->second.thread.join();
        threads_.erase(found);
      }
    }
    finished_.clear();
    // Checking the processors gives up the lock for a while, so the queue may have drained or a
    // stop begun; the conditions are tested again before a thread is added.
    if (wantsThread() && processorsToSpare(lock) && wantsThread()) start(true);
  }
}

bool HandlerPool::wantsThread() const {
  return !stopping_ && idle_ == 0 && running_ < maximum_ && !queue_.empty() &&
         Clock::now() - queue_.front().queued >= patience_;
}

bool HandlerPool::processorsToSpare(std::unique_lock<std::mutex>& lock) {
  std::vector<long> busy;
  for (const auto& [id, worker] : threads_) {
    if (worker.busy) busy.push_back(worker.systemId);
  }
  // The thread states are queried without the lock, so workers and posts are not held up
  // meanwhile.
  lock.unlock();
  // A thread whose state is not known counts as blocked: the pool grows.
  const auto running = std::ranges::count_if(busy, [](long id) { return threads::runnable(id).value_or(false); });
  lock.lock();
  return static_cast<unsigned>(running) < processors_;
}

unsigned HandlerPool::threads() {
  std::lock_guard lock(mutex_);
  return running_;
}

void HandlerPool::join() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
  }
  ready_.notify_all();
  changed_.notify_all();
  // The watcher goes first: after it no other thread starts workers or touches threads_ to join
  // them.
  if (watcher_.joinable()) watcher_.join();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return running_ == 0; });
  auto threads = std::move(threads_);
  lock.unlock();
  for (auto& [id, worker] : threads) worker.thread.join();
}

}  // namespace wardmere::http
