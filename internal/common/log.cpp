// The structured log: one JSON object per line.
#include "internal/common/log.hpp"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

#include "internal/common/json_writer.hpp"
#include "internal/common/timefmt.hpp"

namespace wardmere::log {
namespace {

std::string_view levelText(Level level) {
  switch (level) {
    case Level::info: return "INFO";
    case Level::warn: return "WARN";
    case Level::error: return "ERROR";
  }
  return "INFO";
}

void writeValue(JsonWriter& writer, const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    writer.string(*text);
  } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
    writer.integer(*integer);
  } else if (const auto* number = std::get_if<double>(&value)) {
    // JSON has no NaN or infinity; a log line must stay parseable regardless.
    if (std::isfinite(*number)) {
      writer.number(*number);
    } else {
      writer.string(std::isnan(*number) ? "NaN" : *number > 0 ? "+Inf" : "-Inf");
    }
  } else {
    writer.boolean(std::get<bool>(value));
  }
}

// The installed logger. Replaced loggers are kept alive because callers may
// still hold the reference `current()` gave them.
struct Registry {
  // Guards installed and the changes to active; current() reads active without it once a logger is
  // set.
  std::mutex mutex;
  std::vector<std::shared_ptr<Logger>> installed;
  std::atomic<Logger*> active{nullptr};
};

// Never destroyed, so that lines written during process exit still work.
Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

}  // namespace

std::string formatLine(Level level, std::string_view message, Attrs attrs) {
  std::string line;
  line.reserve(96 + message.size());
  JsonWriter writer(line);
  writer.beginObject()
      .key("time").string(timefmt::formatMillis(timefmt::now()))
      .key("level").string(levelText(level))
      .key("msg").string(message);
  for (const Attr& attr : attrs) {
    writer.key(attr.key);
    writeValue(writer, attr.value);
  }
  writer.endObject();
  line.push_back('\n');
  return line;
}

void Logger::write(Level level, std::string_view message, Attrs attrs) {
  // Formatting happens outside the lock to keep it short, so concurrent lines may reach the sink
  // in another order than their times.
  const std::string line = formatLine(level, message, attrs);
  const std::lock_guard lock(mutex_);
  // The sink runs with the mutex held and must not log through the same logger.
  sink_(line);
}

Logger::Sink streamSink(std::FILE* stream) {
  // Captures the bare pointer, so the stream has to stay open as long as the sink is in use.
  return [stream](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
  };
}

void setDefault(std::shared_ptr<Logger> logger) {
  Registry& state = registry();
  const std::lock_guard lock(state.mutex);
  // The pointer is taken before the move below empties logger. The release store pairs with the
  // acquire load in current(), so a thread that sees the pointer also sees the finished logger.
  state.active.store(logger.get(), std::memory_order_release);
  state.installed.push_back(std::move(logger));
}

Logger& current() {
  Registry& state = registry();
  if (Logger* logger = state.active.load(std::memory_order_acquire)) return *logger;
  const std::lock_guard lock(state.mutex);
  // Checked again under the lock, since another thread may have installed a logger after the first
  // look.
  if (state.active.load(std::memory_order_relaxed) == nullptr) {
    state.installed.push_back(std::make_shared<Logger>(streamSink(stdout)));
    state.active.store(state.installed.back().get(), std::memory_order_release);
  }
  return *state.active.load(std::memory_order_relaxed);
}

}  // namespace wardmere::log
