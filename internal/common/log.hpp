// The structured log: one JSON object per line.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace wardmere::log {

enum class Level { info, warn, error };

using Value = std::variant<std::string, std::int64_t, double, bool>;

struct Attr {
  std::string key;
  Value value;

  Attr(std::string k, std::string v) : key(std::move(k)), value(std::move(v)) {}
  Attr(std::string k, std::string_view v) : key(std::move(k)), value(std::string(v)) {}
  Attr(std::string k, const char* v) : key(std::move(k)), value(std::string(v)) {}
  Attr(std::string k, std::int64_t v) : key(std::move(k)), value(v) {}
  Attr(std::string k, int v) : key(std::move(k)), value(std::int64_t{v}) {}
  Attr(std::string k, double v) : key(std::move(k)), value(v) {}
  Attr(std::string k, bool v) : key(std::move(k)), value(v) {}
};

using Attrs = std::initializer_list<Attr>;

// Writes one JSON object per line: time, level, msg, then the attributes in
// the order given. Safe to use from any thread.
class Logger {
 public:
  using Sink = std::function<void(std::string_view line)>;
  explicit Logger(Sink sink) : sink_(std::move(sink)) {}

  void write(Level level, std::string_view message, Attrs attrs = {});
  void info(std::string_view message, Attrs attrs = {}) { write(Level::info, message, attrs); }
  void warn(std::string_view message, Attrs attrs = {}) { write(Level::warn, message, attrs); }
  void error(std::string_view message, Attrs attrs = {}) { write(Level::error, message, attrs); }

 private:
  std::mutex mutex_;
  Sink sink_;
};

// Formats one line (with its line feed) as the logger writes it.
std::string formatLine(Level level, std::string_view message, Attrs attrs);

// A sink that writes to a C stream and flushes each line.
Logger::Sink streamSink(std::FILE* stream);

// The process-wide logger; standard output until replaced.
void setDefault(std::shared_ptr<Logger> logger);
Logger& current();

inline void info(std::string_view message, Attrs attrs = {}) { current().info(message, attrs); }
inline void warn(std::string_view message, Attrs attrs = {}) { current().warn(message, attrs); }
inline void error(std::string_view message, Attrs attrs = {}) { current().error(message, attrs); }

}  // namespace wardmere::log
