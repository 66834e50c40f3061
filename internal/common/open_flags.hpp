// The flags added to every open() of the project.
#pragma once

#include <fcntl.h>

namespace wardmere::fs {

// Added to the flags of every open(): the descriptor is not inherited by the
// programs the process starts, and on Windows the bytes pass untranslated
// (no text mode).
#ifdef _WIN32
inline constexpr int openFlags = _O_NOINHERIT | _O_BINARY;
#else
inline constexpr int openFlags = O_CLOEXEC;
#endif

// For files that might be FIFOs: the open returns at once instead of waiting
// for a writer. Windows has no FIFOs among files, so it needs no flag.
#ifdef _WIN32
inline constexpr int openWithoutWaiting = 0;
#else
inline constexpr int openWithoutWaiting = O_NONBLOCK;
#endif

}  // namespace wardmere::fs
