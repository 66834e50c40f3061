/*
 * Gathers the blocking steps asked for on one loop into a single runner job. A caller of run
 * queues a record held in its own coroutine frame, makes sure a job is due, and waits on a timer.
 * runPending takes the whole queue, has the runner execute it, then marks each record done and
 * cancels its timer, upon which run returns or rethrows.
 */
#include "internal/api/feed/loop_hops.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <utility>

namespace wardmere::api::feed {

namespace asio = boost::asio;

asio::awaitable<void> LoopHops::run(const Runner& runner, const std::function<void()>& work) {
  Waiting waiting{&work, asio::steady_timer(loop_), false, nullptr};
  pending_.push_back(&waiting);
  if (!jobDue_) {
    jobDue_ = true;
    asio::co_spawn(loop_, runPending(runner), asio::detached);
  }
  while (!waiting.done) {
    waiting.resumed.expires_at(std::chrono::steady_clock::time_point::max());
    co_await waiting.resumed.async_wait(asio::as_tuple(asio::use_awaitable));
  }
  if (waiting.failure) std::rethrow_exception(waiting.failure);
}

asio::awaitable<void> LoopHops::runPending(Runner runner) {
  // Behind the handlers already queued on the loop: the other viewers woken
  // by the same publication join before the job leaves.
  co_await asio::post(loop_, asio::use_awaitable);
  // Queue and flag change with no suspension between them, so a later caller starts a new job.
  const std::vector<Waiting*> taken = std::exchange(pending_, {});
  jobDue_ = false;
  std::exception_ptr failure;
  try {
    co_await runner([&taken] {
      for (Waiting* waiting : taken) {
        try {
          (*waiting->work)();
        } catch (...) {
          waiting->failure = std::current_exception();
        }
      }
    });
  } catch (...) {
    failure = std::current_exception();
  }
  for (Waiting* waiting : taken) {
    // A failure of the runner itself does not replace a step's own.
    if (!waiting->failure) waiting->failure = failure;
    waiting->done = true;
    waiting->resumed.cancel();
  }
}

}  // namespace wardmere::api::feed
