// A C stream whose text a test reads back while it is open, on any system.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

namespace wardmere::testing {

// Backed by a temporary file (POSIX's open_memstream has no Windows twin).
class CapturedStream {
 public:
  CapturedStream() : stream_(std::tmpfile()) {
    if (stream_ == nullptr) throw std::runtime_error("tmpfile failed");
  }
  ~CapturedStream() { std::fclose(stream_); }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  std::FILE* stream() { return stream_; }

  // Everything written so far; the stream goes on writing at its end.
  std::string text() {
    std::fflush(stream_);
    const long end = std::ftell(stream_);
    std::string out(static_cast<std::size_t>(end), '\0');
    std::rewind(stream_);
    const std::size_t read = std::fread(out.data(), 1, out.size(), stream_);
    out.resize(read);
    std::fseek(stream_, 0, SEEK_END);
    return out;
  }

 private:
  std::FILE* stream_;
};

}  // namespace wardmere::testing
