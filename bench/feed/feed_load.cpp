// Benchmark: the live feed's delay from ingest to every viewer under many viewers and moving players.
// Live-feed load: the real `server` binary with player_see_all on, N WebSocket
// viewers each signed in as a player of its own, and snapshots of P moving
// players posted to the ingest endpoint R times a second for S seconds.
// Reports the delay from the start of each ingest POST to the arrival of every
// player frame it caused (median, 99th percentile, largest), frames per second,
// frames missing, and the server's CPU time and peak resident memory.
//
//   feed_load [--protocol=legacy|v2|v2-deflate] <server binary> [viewers=500] [players=64] [seconds=60] [rate=2]
//             [catalog] [readers=8]
//
// The protocol is the feed's: one frame per event (legacy), or one message
// per publication (v2), compressed with permessage-deflate (v2-deflate). The
// bytes each viewer reads off its socket are counted. With v2, viewer 0 also
// compresses what it got as a compressor of its own per viewer would (one
// stream, its history kept), to tell what that would save and cost.
//
// With a catalog file, the server loads it, and `readers` connections loop the
// slowest public requests meanwhile (a search that matches nothing and the
// compact bootstrap), each answer read whole; their count is reported.
//
// Sessions are written straight into the database before the server starts,
// with the server's own token hash: signing in 500 times would only measure
// bcrypt and trip the sign-in throttle.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <zlib.h>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "internal/auth/auth.hpp"
#include "internal/database/database.hpp"
#include "tests/support/process.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace ws = boost::beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::string_view ingestKey = "feed-load-ingest-key-0123456789abcdef";
// Each snapshot's sequence number rides in every player's y, so a frame names the snapshot it came from.
constexpr double baseY = 5000;

struct Settings {
  std::string server;
  int viewers = 500;
  int players = 64;
  int seconds = 60;
  int rate = 2;
  std::string catalog;  // none: no catalog, no readers
  int readers = 8;
  std::string protocol = "legacy";
};

// Raw deflate, as permessage-deflate carries it: one stream either reset for
// every message or kept across them.
class Deflate {
 public:
  explicit Deflate(bool inflating) : inflating_(inflating) {
    const int started = inflating ? inflateInit2(&stream_, -15)
                                  : deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (started != Z_OK) throw std::runtime_error("zlib");
  }
  ~Deflate() {
    if (inflating_) {
      inflateEnd(&stream_);
    } else {
      deflateEnd(&stream_);
    }
  }
  Deflate(const Deflate&) = delete;
  Deflate& operator=(const Deflate&) = delete;

  // Forgets the history, as a compressor shared by viewers does before each message.
  void reset() { deflateReset(&stream_); }

  // One message through the stream, flushed; the output.
  std::string_view run(std::string_view input) {
    if (inflating_) inflateReset(&stream_);
    std::string in(input);
    if (inflating_) in.append("\x00\x00\xff\xff", 4);
    stream_.next_in = reinterpret_cast<Bytef*>(in.data());
    stream_.avail_in = static_cast<uInt>(in.size());
    out_.clear();
    char chunk[65536];
    do {
      stream_.next_out = reinterpret_cast<Bytef*>(chunk);
      stream_.avail_out = sizeof chunk;
      const int result = inflating_ ? inflate(&stream_, Z_SYNC_FLUSH) : deflate(&stream_, Z_SYNC_FLUSH);
      out_.append(chunk, sizeof chunk - stream_.avail_out);
      if (result != Z_OK && result != Z_BUF_ERROR) throw std::runtime_error("zlib data");
    } while (stream_.avail_out == 0);
    return out_;
  }

 private:
  bool inflating_;
  z_stream stream_{};
  std::string out_;
};

// Viewer 0's look at what a compressor of its own would do with the v2
// messages it was sent: bytes out with and without history, and the CPU.
struct OwnCompressor {
  std::uint64_t messages = 0;
  std::uint64_t plainBytes = 0;
  std::uint64_t sharedBytes = 0;   // each message on its own
  std::uint64_t historyBytes = 0;  // one stream, history kept
  double sharedSeconds = 0;
  double historySeconds = 0;
};
OwnCompressor ownCompressor;

unsigned short freePort() {
  asio::io_context io;
  tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return probe.local_endpoint().port();
}

void fail(const std::string& message) {
  std::fprintf(stderr, "feed_load: %s\n", message.c_str());
  std::exit(1);
}

// Users and live sessions for every viewer; returns each viewer's cookie value.
std::vector<std::string> seedSessions(const std::string& databasePath, int viewers) {
  auto db = wardmere::database::Database::Open(databasePath);
  if (!db) fail("database: " + db.error().text());
  auto tx = (*db)->begin();
  if (!tx) fail("begin: " + tx.error().text());
  const auto expires = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch() + 24h)
                           .count();
  std::vector<std::string> tokens;
  for (int i = 0; i < viewers; ++i) {
    const std::string id = fmt::format("viewer-{}", i);
    auto user = tx->prepare("INSERT INTO users(id,username,password_hash,role,player_id) VALUES(?,?,'!','player',?)");
    if (!user || !user->bindAll(id, id, fmt::format("watcher-{}", i)).run()) fail("insert user");
    tokens.push_back(fmt::format("feed-load-session-token-{:08}-abcdefghijklmnopqrstuvwxyz", i));
    auto session = tx->prepare("INSERT INTO sessions(token_hash,user_id,expires_at) VALUES(?,?,?)");
    if (!session || !session->bindAll(wardmere::auth::Hash(tokens.back()), id, expires).run()) fail("insert session");
  }
  if (auto done = tx->commit(); !done) fail("commit: " + done.error().text());
  return tokens;
}

// Delays counted into buckets of 0.1 ms as the frames arrive: with a thousand
// players a run delivers tens of millions of frames, too many to keep.
class Arrivals {
 public:
  static constexpr std::size_t buckets = 600000;  // up to a minute
  explicit Arrivals(int snapshots) : posted_(static_cast<std::size_t>(snapshots)), counts_(buckets + 1) {}

  void posting(int snapshot) { posted_[static_cast<std::size_t>(snapshot)] = Clock::now().time_since_epoch().count(); }
  Clock::time_point postedAt(int snapshot) const {
    return Clock::time_point(Clock::duration(posted_[static_cast<std::size_t>(snapshot)].load()));
  }

  // `frames` player frames of `snapshot` that arrived at `now`; false for a number that was never posted.
  bool arrived(int snapshot, Clock::time_point now, std::uint64_t frames) {
    if (snapshot < 0 || static_cast<std::size_t>(snapshot) >= posted_.size()) return false;
    const std::int64_t posted = posted_[static_cast<std::size_t>(snapshot)].load();
    if (posted == 0) return false;
    const double ms = std::chrono::duration<double, std::milli>(now.time_since_epoch() - Clock::duration(posted)).count();
    counts_[std::min(buckets, static_cast<std::size_t>(std::max(0.0, ms) * 10))].fetch_add(frames,
                                                                                          std::memory_order_relaxed);
    for (double seen = largest_.load(); ms > seen && !largest_.compare_exchange_weak(seen, ms);) {
    }
    return true;
  }

  std::uint64_t total() const {
    std::uint64_t sum = 0;
    for (const auto& count : counts_) sum += count.load();
    return sum;
  }
  // The delay in ms below which `fraction` of the frames arrived, to the bucket's 0.1 ms.
  double percentile(double fraction) const {
    const auto wanted = static_cast<std::uint64_t>(fraction * static_cast<double>(total()));
    std::uint64_t sum = 0;
    for (std::size_t bucket = 0; bucket < counts_.size(); ++bucket) {
      sum += counts_[bucket].load();
      if (sum > wanted) return static_cast<double>(bucket + 1) / 10;
    }
    return largest_;
  }
  double largest() const { return largest_; }

  std::atomic<std::uint64_t> otherFrames = 0;

 private:
  std::vector<std::atomic<std::int64_t>> posted_;  // steady-clock ticks at the start of each POST; 0 before
  std::vector<std::atomic<std::uint64_t>> counts_;
  std::atomic<double> largest_ = 0;
};

std::atomic<int> connected = 0;
std::atomic<int> closedEarly = 0;
std::atomic<std::uint64_t> wireBytes = 0;

// The snapshot number of a player frame, or -1 for any other frame.
int snapshotOf(std::string_view frame) {
  constexpr std::string_view kind = "{\"type\":\"player.";
  constexpr std::string_view key = "\"y\":";
  if (!frame.starts_with(kind)) return -1;
  // memmem rather than find: find stops at every quote of the frame.
  const void* at = memmem(frame.data(), frame.size(), key.data(), key.size());
  if (at == nullptr) return -1;
  int y = 0;  // every y the load posts is a whole number
  const auto* begin = static_cast<const char*>(at) + key.size();
  if (std::from_chars(begin, frame.data() + frame.size(), y).ec != std::errc()) return -1;
  return y - static_cast<int>(baseY);
}

// The frames of one read, counted per run of frames from the same snapshot:
// they share one arrival time, and one shared counter update per run keeps
// the viewers' threads from contending over every frame.
class ReadTally {
 public:
  ReadTally(Arrivals& arrivals, Clock::time_point now) : arrivals_(arrivals), now_(now) {}

  // False for a frame of no posted snapshot.
  bool add(int snapshot) {
    if (snapshot < 0) return false;
    if (snapshot != snapshot_) flush();
    snapshot_ = snapshot;
    ++frames_;
    return true;
  }
  // The count of frames whose snapshot was never posted.
  std::uint64_t finish() {
    flush();
    return unknown_;
  }

 private:
  void flush() {
    if (frames_ > 0 && !arrivals_.arrived(snapshot_, now_, frames_)) unknown_ += frames_;
    frames_ = 0;
  }
  Arrivals& arrivals_;
  Clock::time_point now_;
  int snapshot_ = -1;
  std::uint64_t frames_ = 0;
  std::uint64_t unknown_ = 0;
};

// The server's frames read straight off the socket after Beast's handshake:
// Beast's per-message reads would cost the load program more than the server
// spends, and both share this machine. Server frames are never masked.
class FrameReader {
 public:
  // Frames whole in the buffer, in order; `consume` drops what was handled.
  struct Frame {
    unsigned opcode;
    unsigned first;  // the whole first byte: FIN, RSV1 (compressed) and the opcode
    std::string_view payload;
  };
  std::optional<Frame> next() {
    const std::string_view rest(buffer_.data() + offset_, end_ - offset_);
    if (rest.size() < 2) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
    std::size_t header = 2;
    std::uint64_t length = byte(1) & 0x7f;
    if (length == 126) {
      header = 4;
      if (rest.size() < header) return std::nullopt;
      length = (std::uint64_t{byte(2)} << 8) | byte(3);
    } else if (length == 127) {
      header = 10;
      if (rest.size() < header) return std::nullopt;
      length = 0;
      for (std::size_t i = 2; i < 10; ++i) length = (length << 8) | byte(i);
    }
    if (rest.size() - header < length) return std::nullopt;
    offset_ += header + length;
    return Frame{byte(0) & 0x0fu, byte(0), rest.substr(header, length)};
  }
  // Room for the next read, after moving what is not handled yet to the
  // front. The buffer only grows, so a read costs no clearing of memory.
  asio::mutable_buffer space() {
    std::memmove(buffer_.data(), buffer_.data() + offset_, end_ - offset_);
    end_ -= offset_;
    offset_ = 0;
    if (buffer_.size() - end_ < 65536) buffer_.resize(end_ + 65536);
    return asio::buffer(buffer_.data() + end_, buffer_.size() - end_);
  }
  void filled(std::size_t bytes) { end_ += bytes; }

 private:
  std::vector<char> buffer_;
  std::size_t offset_ = 0;
  std::size_t end_ = 0;
};

// One v2 message through a compressor that keeps its history, and alone.
void measureOwnCompressor(Deflate& history, std::string_view message) {
  thread_local Deflate alone(false);
  const auto timed = [](auto&& work) {
    const auto start = Clock::now();
    const std::size_t bytes = work();
    return std::pair{bytes, std::chrono::duration<double>(Clock::now() - start).count()};
  };
  const auto [kept, keptSeconds] = timed([&] { return history.run(message).size(); });
  const auto [own, ownSeconds] = timed([&] {
    alone.reset();
    return alone.run(message).size();
  });
  ++ownCompressor.messages;
  ownCompressor.plainBytes += message.size();
  ownCompressor.historyBytes += kept;
  ownCompressor.sharedBytes += own;
  ownCompressor.historySeconds += keptSeconds;
  ownCompressor.sharedSeconds += ownSeconds;
}

asio::awaitable<void> viewer(tcp::endpoint endpoint, std::string origin, std::string cookie, Arrivals& arrivals,
                             const std::atomic<bool>& stopping, std::string protocol, bool first) {
  ws::stream<tcp::socket> link(co_await asio::this_coro::executor);
  co_await link.next_layer().async_connect(endpoint, asio::use_awaitable);
  link.set_option(ws::stream_base::decorator([origin, cookie, protocol](ws::request_type& request) {
    request.set(bhttp::field::origin, origin);
    request.set(bhttp::field::cookie, "pz_session=" + cookie);
    if (protocol != "legacy") request.set(bhttp::field::sec_websocket_protocol, "wardmere.v2");
    if (protocol == "v2-deflate") request.set(bhttp::field::sec_websocket_extensions, "permessage-deflate; client_max_window_bits");
  }));
  ws::response_type answer;
  co_await link.async_handshake(answer, fmt::format("127.0.0.1:{}", endpoint.port()), "/ws", asio::use_awaitable);
  const bool messages = answer[bhttp::field::sec_websocket_protocol] == "wardmere.v2";
  const bool compressed = answer[bhttp::field::sec_websocket_extensions].starts_with("permessage-deflate");
  if (messages != (protocol != "legacy") || compressed != (protocol == "v2-deflate")) {
    fail("the server did not answer the protocol asked for");
  }
  std::optional<Deflate> inflater;
  if (compressed) inflater.emplace(true);
  std::optional<Deflate> history;
  if (first && messages && !compressed) history.emplace(false);
  ++connected;
  auto& socket = link.next_layer();
  std::uint64_t others = 0;
  FrameReader reader;
  bool open = true;
  while (open) {
    beast::error_code error;
    const std::size_t read =
        co_await socket.async_read_some(reader.space(), asio::redirect_error(asio::use_awaitable, error));
    if (error) break;
    wireBytes.fetch_add(read, std::memory_order_relaxed);
    reader.filled(read);
    ReadTally tally(arrivals, Clock::now());
    while (auto frame = reader.next()) {
      if (frame->opcode == 0x8) {
        open = false;
        break;
      }
      if (frame->opcode == 0x9) {
        // A masked pong with a zero key carries the ping's payload unchanged.
        std::string pong{'\x8a', static_cast<char>(0x80 | frame->payload.size()), 0, 0, 0, 0};
        pong.append(frame->payload);
        co_await asio::async_write(socket, asio::buffer(pong), asio::redirect_error(asio::use_awaitable, error));
        continue;
      }
      if (!messages) {
        if (!tally.add(snapshotOf(frame->payload))) ++others;
        continue;
      }
      const bool deflated = (frame->first & 0x40) != 0;
      const std::string_view text = deflated ? inflater->run(frame->payload) : frame->payload;
      if (history) measureOwnCompressor(*history, text);
      for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (!tally.add(snapshotOf(text.substr(start, end - start)))) ++others;
        start = end + 1;
      }
    }
    others += tally.finish();
  }
  if (!stopping) ++closedEarly;
  arrivals.otherFrames += others;
}

std::string snapshotBody(int number, int players) {
  std::string body = "{\"players\":[";
  for (int p = 0; p < players; ++p) {
    if (p > 0) body += ',';
    // Every player moves each snapshot; y carries the snapshot number.
    body += fmt::format(
        "{{\"id\":\"player-{0}\",\"username\":\"Survivor{0}\",\"x\":{1},\"y\":{2},\"z\":0,\"alive\":true,"
        "\"vehicle\":false}}",
        p, 10000 + p * 7 + number % 5, baseY + number);
  }
  return body + "]}";
}

double processCpuSeconds(int pid) {
  std::ifstream stat(fmt::format("/proc/{}/stat", pid));
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The fields after the command name, which is in parentheses and may hold blanks.
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int index = 3; rest >> field; ++index) {
    if (index == 14) utime = std::stod(field);
    if (index == 15) {
      stime = std::stod(field);
      break;
    }
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string statusField(int pid, std::string_view name) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name)) return line.substr(name.size() + 1);
  }
  return "?";
}

double percentile(const std::vector<double>& sorted, double fraction) {
  if (sorted.empty()) return 0;
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
  return sorted[index];
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  std::vector<char*> positional{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--protocol=")) {
      settings.protocol = std::string(arg.substr(11));
      if (settings.protocol != "legacy" && settings.protocol != "v2" && settings.protocol != "v2-deflate") {
        fail("unknown protocol " + settings.protocol);
      }
    } else {
      positional.push_back(argv[i]);
    }
  }
  argc = static_cast<int>(positional.size());
  argv = positional.data();
  if (argc < 2) fail("usage: feed_load [--protocol=legacy|v2|v2-deflate] <server binary> [viewers] [players] [seconds] [rate]");
  settings.server = std::filesystem::absolute(argv[1]).string();
  if (argc > 2) settings.viewers = std::stoi(argv[2]);
  if (argc > 3) settings.players = std::stoi(argv[3]);
  if (argc > 4) settings.seconds = std::stoi(argv[4]);
  if (argc > 5) settings.rate = std::stoi(argv[5]);
  if (argc > 6) settings.catalog = std::filesystem::absolute(argv[6]).string();
  if (argc > 7) settings.readers = std::stoi(argv[7]);

  wardmere::testing::TempDir work;
  const unsigned short httpPort = freePort();
  const unsigned short ingestPort = freePort();
  const std::string origin = fmt::format("http://127.0.0.1:{}", httpPort);
  const std::string databasePath = work.file("wardmere.db");
  const auto tokens = seedSessions(databasePath, settings.viewers);
  wardmere::testing::writeTextFile(work.file("config.yaml"),
                                   fmt::format("http:\n  listen: \"127.0.0.1:{}\"\n  origin: \"{}\"\n"
                                               "ingest:\n  listen: \"127.0.0.1:{}\"\n  key: \"{}\"\n"
                                               "database:\n  path: \"{}\"\n"
                                               "privacy:\n  player_see_all: true\n"
                                               "limits:\n  connections: 5000\n  connections_per_address: 5000\n"
                                               "  viewers: 5000\n  viewers_per_address: 5000\n"
                                               "catalog: \"{}\"\n",
                                               httpPort, origin, ingestPort, ingestKey, databasePath,
                                               settings.catalog.empty() ? work.file("none.json") : settings.catalog));

  wardmere::testing::Process server(settings.server, {.arguments = {"-config", work.file("config.yaml")}, .environment = {}, .workingDirectory = work.path()});
  const tcp::endpoint httpEndpoint(asio::ip::make_address("127.0.0.1"), httpPort);
  const tcp::endpoint ingestEndpoint(asio::ip::make_address("127.0.0.1"), ingestPort);
  {
    asio::io_context io;
    bool up = false;
    for (int attempt = 0; attempt < 200 && !up; ++attempt) {
      tcp::socket probe(io);
      beast::error_code error;
      probe.connect(httpEndpoint, error);
      up = !error;
      if (!up) std::this_thread::sleep_for(50ms);
    }
    if (!up) fail("server did not listen:\n" + server.out() + server.err());
  }

  const int snapshots = settings.seconds * settings.rate;
  // Viewers on two threads: one would fall behind the server and measure itself.
  Arrivals arrivals(snapshots);
  std::atomic<bool> stopping = false;
  asio::io_context clients;
  for (int v = 0; v < settings.viewers; ++v) {
    asio::co_spawn(clients,
                   viewer(httpEndpoint, origin, tokens[static_cast<std::size_t>(v)], arrivals, stopping,
                          settings.protocol, v == 0),
                   [](std::exception_ptr failure) {
                     if (failure) ++closedEarly;
                   });
  }
  std::vector<std::thread> clientThreads;
  for (int t = 0; t < 2; ++t) clientThreads.emplace_back([&clients] { clients.run(); });
  for (int wait = 0; wait < 600 && connected < settings.viewers; ++wait) std::this_thread::sleep_for(50ms);
  if (connected < settings.viewers) fail(fmt::format("only {} of {} viewers connected", connected.load(), settings.viewers));
  std::this_thread::sleep_for(500ms);  // every queue is in place once the initial pass is done

  // The readers, each on a thread of its own with one kept-alive connection.
  std::atomic<bool> reading = !settings.catalog.empty();
  std::atomic<std::uint64_t> reads = 0;
  std::vector<std::thread> readers;
  for (int r = 0; reading && r < settings.readers; ++r) {
    readers.emplace_back([&, r] {
      asio::io_context readerIo;
      beast::tcp_stream stream(readerIo);
      stream.connect(httpEndpoint);
      beast::flat_buffer buffer;
      for (int n = r; reading; ++n) {
        const char* target = n % 2 == 0 ? "/api/v1/loot/search?q=zzzz" : "/api/v1/bootstrap?compactLoot=1";
        bhttp::request<bhttp::empty_body> request{bhttp::verb::get, target, 11};
        request.set(bhttp::field::host, "127.0.0.1");
        bhttp::write(stream, request);
        bhttp::response_parser<bhttp::string_body> answer;
        answer.body_limit(boost::none);  // the compact bootstrap is some 15 MB
        bhttp::read(stream, buffer, answer);
        if (answer.get().result() != bhttp::status::ok) {
          fail(fmt::format("{} answered {}", target, answer.get().result_int()));
        }
        ++reads;
      }
    });
  }

  asio::io_context io;
  beast::tcp_stream ingest(io);
  ingest.connect(ingestEndpoint);
  const auto period = std::chrono::duration_cast<Clock::duration>(1s) / settings.rate;
  std::vector<double> answered;  // ms from the start of each POST to its answer
  const double cpuBefore = processCpuSeconds(server.pid());
  const auto started = Clock::now();
  for (int n = 0; n < snapshots; ++n) {
    std::this_thread::sleep_until(started + period * n);
    bhttp::request<bhttp::string_body> request{bhttp::verb::post, "/internal/pz/state", 11};
    request.set(bhttp::field::host, "127.0.0.1");
    request.set(bhttp::field::content_type, "application/json");
    request.set("X-PZ-Server-Key", ingestKey);
    request.body() = snapshotBody(n, settings.players);
    request.prepare_payload();
    arrivals.posting(n);
    bhttp::write(ingest, request);
    beast::flat_buffer buffer;
    bhttp::response<bhttp::string_body> answer;
    bhttp::read(ingest, buffer, answer);
    answered.push_back(std::chrono::duration<double, std::milli>(Clock::now() - arrivals.postedAt(n)).count());
    if (answer.result() != bhttp::status::ok) fail(fmt::format("ingest answered {}: {}", answer.result_int(), answer.body()));
  }
  std::this_thread::sleep_for(2s);  // the last frames
  const auto finished = Clock::now();
  const double cpuAfter = processCpuSeconds(server.pid());
  const std::string peak = statusField(server.pid(), "VmHWM:");

  reading = false;
  for (auto& reader : readers) reader.join();
  stopping = true;
  server.signal(SIGTERM);
  if (!server.wait(15s)) fail("server did not stop");
  for (auto& thread : clientThreads) thread.join();

  const std::uint64_t delivered = arrivals.total();
  const auto expected = static_cast<std::uint64_t>(settings.viewers) * static_cast<std::uint64_t>(settings.players) *
                        static_cast<std::uint64_t>(snapshots);
  const double wall = std::chrono::duration<double>(finished - started).count();
  const double cpu = cpuAfter - cpuBefore;
  fmt::print("protocol {} · viewers {} · players {} · snapshots {} at {}/s\n", settings.protocol, settings.viewers,
             settings.players, snapshots, settings.rate);
  fmt::print("player frames: {} of {} expected ({} missing); other frames: {}; viewers closed early: {}\n",
             delivered, expected, expected - std::min<std::uint64_t>(expected, delivered),
             arrivals.otherFrames, closedEarly.load());
  fmt::print("delay ingest POST -> frame: p50 {:.1f} ms, p99 {:.1f} ms, max {:.1f} ms\n", arrivals.percentile(0.5),
             arrivals.percentile(0.99), arrivals.largest());
  std::sort(answered.begin(), answered.end());
  if (!readers.empty()) {
    fmt::print("readers: {} looping search and compact bootstrap over the catalog; {} answers ({:.1f}/s)\n",
               readers.size(), reads.load(), static_cast<double>(reads.load()) / wall);
  }
  fmt::print("ingest answered after: p50 {:.1f} ms, p99 {:.1f} ms\n", percentile(answered, 0.5),
             percentile(answered, 0.99));
  fmt::print("frames per second: {:.0f} (player frames over {:.1f} s)\n", static_cast<double>(delivered) / wall,
             wall);
  fmt::print("load program CPU: {:.1f} s (viewers and ingest, on the same machine)\n", processCpuSeconds(getpid()));
  fmt::print("server CPU: {:.1f} s over {:.1f} s ({:.0f}% of one core); peak resident memory {}\n", cpu, wall,
             100 * cpu / wall, peak);
  // Over the publishing time: the handshake's bytes and the last frames' wait are small beside it.
  const double publishing = static_cast<double>(snapshots) / settings.rate;
  fmt::print("wire bytes per viewer: {:.2f} KiB/s ({} bytes read by {} viewers over {:.0f} s of snapshots)\n",
             static_cast<double>(wireBytes.load()) / settings.viewers / publishing / 1024, wireBytes.load(),
             settings.viewers, publishing);
  if (ownCompressor.messages > 0) {
    const auto perSecond = [&](std::uint64_t bytes) { return static_cast<double>(bytes) / publishing / 1024; };
    fmt::print("viewer 0's messages compressed: each alone (shared) {:.2f} KiB/s, {:.1f} us each; one stream with its "
               "history (a compressor per viewer) {:.2f} KiB/s, {:.1f} us each; uncompressed {:.2f} KiB/s\n",
               perSecond(ownCompressor.sharedBytes), 1e6 * ownCompressor.sharedSeconds / ownCompressor.messages,
               perSecond(ownCompressor.historyBytes), 1e6 * ownCompressor.historySeconds / ownCompressor.messages,
               perSecond(ownCompressor.plainBytes));
  }
  return 0;
}
