// What a crash prints to standard error: its message and the stack.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace wardmere::http {

// Prints "panic: <what>" and the current stack to standard error.
void reportCrash(std::string_view what);
std::string describe(const std::exception_ptr& error);

}  // namespace wardmere::http
