// Which thread is calling, and whether a thread is on a processor, as the system reports it.
#pragma once

#include <optional>

namespace wardmere::threads {

// The system's id of the calling thread, for `runnable`; 0 where the system
// gives none.
long currentId();

// Whether the thread is on a processor or waiting for one, rather than
// sleeping or blocked; empty where the system does not tell.
std::optional<bool> runnable(long id);

}  // namespace wardmere::threads
