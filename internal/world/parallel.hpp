// A fixed set of threads working through numbered jobs, stopping at the first failure.
#pragma once

#include <cstddef>
#include <functional>

#include "internal/common/error.hpp"

namespace wardmere::world {

// One thread per processor when `requested` is 0.
unsigned workerCount(unsigned requested);

// Calls job(index, worker) for every index below `count` on `workers`
// threads (worker is 0 … workers − 1, so each may keep state of its own),
// handing out `batch` consecutive indices at a time. After a failure no new
// job starts; the first failure is returned.
Status parallelFor(std::size_t count, unsigned workers, std::size_t batch,
                   const std::function<Status(std::size_t index, unsigned worker)>& job);

}  // namespace wardmere::world
