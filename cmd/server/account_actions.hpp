// The command-line account actions: at most one runs, and it ends the run.
#pragma once

#include <cstdio>
#include <optional>

#include "cmd/server/options.hpp"
#include "internal/auth/auth.hpp"
#include "internal/common/error.hpp"

namespace wardmere::server {

// The outcome of the action the options ask for, or nothing when they ask for
// none. A list is written to `out`.
std::optional<Status> accountAction(const Options& options, auth::Accounts& accounts, std::FILE* out);

}  // namespace wardmere::server
