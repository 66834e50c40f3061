// The pool of threads that runs request handlers off the I/O threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace wardmere::http {

// The threads that run request handlers, off the I/O threads. A few core
// threads take the work while they keep up, so a busy server wakes no sleeping
// thread per request. When queued work has waited longer than `patience` and
// the running handlers are blocked (database waits, a lock) rather than
// working or waiting for one of the `processors`, another thread is added, up
// to `maximum`: on a machine short of processors more threads only share the
// same time more thinly. Such extra threads leave after a second without work.
class HandlerPool {
 public:
  HandlerPool(unsigned core, unsigned maximum, std::chrono::milliseconds patience,
              unsigned processors = std::thread::hardware_concurrency());
  // join()
  ~HandlerPool();
  HandlerPool(const HandlerPool&) = delete;
  HandlerPool& operator=(const HandlerPool&) = delete;

  void post(std::function<void()> work);
  // Runs what is queued, then ends every thread. Later posts are dropped.
  void join();

  // Threads running now, for tests.
  unsigned threads();

 private:
  using Clock = std::chrono::steady_clock;
  struct Item {
    std::function<void()> work;
    Clock::time_point queued;
  };
  struct Worker {
    std::thread thread;
    long systemId = 0;
    // Running an item; cleared before the thread waits for the pool's lock
    // again, so that a wait for the lock is not taken for a blocked handler.
    std::atomic<bool> busy = false;
  };

  void start(bool extra);  // with mutex_ held
  void work(bool extra);
  void watch();
  bool wantsThread() const;  // with mutex_ held
  // Whether fewer busy threads than processors are running or ready to run.
  bool processorsToSpare(std::unique_lock<std::mutex>& lock);

  const unsigned maximum_;
  const unsigned processors_;
  const std::chrono::milliseconds patience_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  unsigned running_ = 0;
  unsigned idle_ = 0;
  bool stopping_ = false;
  std::map<std::thread::id, Worker> threads_;
  std::vector<std::thread::id> finished_;
  std::thread watcher_;
};

}  // namespace wardmere::http
