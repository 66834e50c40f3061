// Which thread is calling, and whether a thread is on a processor, as the system reports it.
#include "internal/common/thread_state.hpp"

#if defined(__linux__)
#include <unistd.h>

#include <fstream>
#include <string>
#endif

namespace wardmere::threads {

#if defined(__linux__)

long currentId() { return static_cast<long>(gettid()); }

std::optional<bool> runnable(long id) {
  if (id == 0) return std::nullopt;
  std::ifstream stat("/proc/self/task/" + std::to_string(id) + "/stat");
  std::string line;
  // A thread that has ended has no stat file, so the read fails and the answer is empty.
  if (!std::getline(stat, line)) return std::nullopt;
  // "<id> (<name>) <state> ...": the name may hold spaces and parentheses.
  const auto nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos || nameEnd + 2 >= line.size()) return std::nullopt;
  return line[nameEnd + 2] == 'R';
}

#else

long currentId() { return 0; }

std::optional<bool> runnable(long) { return std::nullopt; }

#endif

}  // namespace wardmere::threads
