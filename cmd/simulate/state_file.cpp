// Writes simulated snapshots to the state file the way the game does, torn writes included.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cmd/simulate/delivery.hpp"
#include "internal/common/fs.hpp"

namespace wardmere::simulate {
namespace {

// The pieces a torn write is made of.
constexpr std::size_t pieceBytes = 4096;

// A time that cannot be parsed gives 0 instead of failing the whole file.
std::int64_t millis(const std::string& text) {
  const auto time = timefmt::parse(text);
  return time ? timefmt::unixMillis(*time) : 0;
}

// A record's JSON object with more members appended.
template <typename Record>
void writeWithStamps(JsonWriter& writer, const Record& record, std::initializer_list<std::pair<std::string_view, std::int64_t>> stamps) {
  std::string object = api::encode(record);
  // Drops the closing brace so that the stamps can follow the last member, each with its own comma
  // in front. This needs a record that encodes as an object with at least one member.
  object.pop_back();
  for (const auto& [name, value] : stamps) {
    object += ',';
    appendJsonString(object, name);
    object += ':' + std::to_string(value);
  }
  object += '}';
  writer.raw(object);
}

// The file is emptied on opening and then grows by up to 4096 bytes per write, so 10000 bytes take
// at least three writes.
Status writeInPlace(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("open " + path + ": " + std::strerror(errno));
  std::size_t written = 0;
  while (written < bytes.size()) {
    const auto piece = bytes.substr(written, pieceBytes);
    const ssize_t count = ::write(fd, piece.data(), piece.size());
    if (count < 0) {
      // Closing the file may overwrite errno, so it is saved first.
      const int saved = errno;
      ::close(fd);
      return fail("write " + path + ": " + std::strerror(saved));
    }
    // A write may take less than the piece; the next piece starts where it ended.
    written += static_cast<std::size_t>(count);
  }
  ::close(fd);
  return {};
}

class StateFileWriter final : public Delivery {
 public:
  StateFileWriter(std::string path, bool torn) : path_(std::move(path)), torn_(torn) {}

  Delivered deliver(const api::State& state, timefmt::Time now) override {
    // The reader takes a copy once only if it is newer than the last one.
    lastMs_ = std::max(lastMs_ + 1, timefmt::unixMillis(now));
    Delivered delivered;
    delivered.body = encodeStateFile(state, lastMs_);
    const auto started = std::chrono::steady_clock::now();
    const auto written = torn_ ? writeInPlace(path_, delivered.body)
                               : fs::writeFileAtomic(path_, delivered.body, ".simulate-*");
    delivered.latency = std::chrono::steady_clock::now() - started;
    if (written) {
      delivered.outcome = Outcome::sent;
    } else {
      delivered.detail = written.error().text();
    }
    return delivered;
  }

 private:
  std::string path_;
  bool torn_;
  // Rises by at least one per delivery, even when the clock stands still or goes back: after 1000,
  // a delivery at 1000 or 900 is stamped 1001.
  std::int64_t lastMs_ = 0;
};

}  // namespace

std::string encodeStateFile(const api::State& state, std::int64_t generatedAtMs) {
  std::string out;
  JsonWriter writer(out);
  writer.beginObject().key("generatedAtMs").integer(generatedAtMs);
  writer.key("players").beginArray();
  // A missing list is written as an empty array.
  for (const auto& player : state.Players ? *state.Players : std::vector<api::Player>{}) {
    writeWithStamps(writer, player,
                    {{"sessionStartMs", millis(player.SessionStart)}, {"updatedAtMs", millis(player.UpdatedAt)}});
  }
  writer.endArray();
  writer.key("deaths").beginArray();
  for (const auto& death : state.Deaths ? *state.Deaths : std::vector<api::Death>{}) {
    writeWithStamps(writer, death, {{"timestampMs", millis(death.Timestamp)}});
  }
  writer.endArray();
  writer.key("safehouses");
  writeJson(writer, state.Safehouses);
  writer.key("factions");
  writeJson(writer, state.Factions);
  writer.endObject();
  return out;
}

std::unique_ptr<Delivery> writeStateFile(std::string path, bool torn) {
  return std::make_unique<StateFileWriter>(std::move(path), torn);
}

}  // namespace wardmere::simulate
