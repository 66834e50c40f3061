// Running in the foreground on POSIX systems: the signals that stop the server.
#include <csignal>
#include <thread>

#include <pthread.h>
#include <time.h>

#include "internal/platform/platform.hpp"

namespace wardmere::platform {

Status console(const RunFunction& run) {
  // Block the signals in this thread (and every thread it starts) so that only
  // the watcher below takes them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &signals, &previous);

  std::stop_source stop;
  std::jthread watcher([&signals, &stop](std::stop_token done) {
    const timespec poll{0, 100'000'000};
    while (!done.stop_requested()) {
      if (sigtimedwait(&signals, nullptr, &poll) > 0) stop.request_stop();
    }
  });

  Status result = run(stop.get_token());

  watcher.request_stop();
  watcher.join();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

}  // namespace wardmere::platform
