// The live feed's WebSocket handler: the handshake, the choice of protocol, and each viewer's read and write loops.
#include "internal/api/feed/websocket.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "internal/api/feed/coalesce.hpp"
#include "internal/api/feed/filter.hpp"
#include "internal/api/feed/gathering_stream.hpp"
#include "internal/api/feed/handshake_offers.hpp"
#include "internal/api/feed/by_loop.hpp"
#include "internal/api/feed/loop_hops.hpp"
#include "internal/api/feed/loop_wakes.hpp"
#include "internal/api/feed/shared_messages.hpp"
#include "internal/api/feed/shared_pass.hpp"
#include "internal/api/feed/ws_frames.hpp"
#include "internal/api/feed/viewer_cache.hpp"
#include "internal/api/feed/viewer_count.hpp"
#include "internal/http/upgrade.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/auth/auth.hpp"
#include "internal/common/log.hpp"

namespace wardmere::api::feed {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace ws = boost::beast::websocket;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto asTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t largestClientMessage = 1024;
constexpr std::size_t gatherLimit = 64 * 1024;
constexpr std::string_view authChangedFrame = "{\"type\":\"auth.changed\",\"data\":null}\n";
constexpr std::string_view messageProtocol = "wardmere.v2";

using UpgradeRequestHeader = bhttp::request<bhttp::string_body>;

// What every connection of the feed shares: the service, the periods, the
// watch on sign-in changes and the count of viewers.
struct Feed {
  Feed(const HandlerDeps& deps, Timings timings)
      : deps(deps),
        service(deps.state),
        timings(timings),
        watch(deps.db),
        viewers(deps.config.Limits.Viewers, deps.config.Limits.ViewersPerAddress) {}
  const HandlerDeps deps;
  StateService& service;
  const Timings timings;
  SessionWatch watch;
  ViewerCount viewers;
  SharedPass shared;
  SharedMessages messages;
  ByLoop<LoopHops> hops;
  ByLoop<LoopWakes> wakes;
};

// The values of every `field` header of the request.
std::vector<std::string_view> headerValues(const UpgradeRequestHeader& request, bhttp::field field) {
  std::vector<std::string_view> values;
  for (auto [at, end] = request.equal_range(field); at != end; ++at) values.emplace_back(at->value());
  return values;
}

// What the client asked for beyond the plain feed.
struct Agreed {
  bool messages = false;               // one message per publication
  std::optional<std::string> deflate;  // the extension's answer, when compressing
};

Agreed agreedFor(const UpgradeRequestHeader& request) {
  Agreed agreed;
  agreed.messages = offersSubprotocol(headerValues(request, bhttp::field::sec_websocket_protocol), messageProtocol);
  if (agreed.messages) agreed.deflate = acceptDeflate(headerValues(request, bhttp::field::sec_websocket_extensions));
  return agreed;
}

// "ip:port" or "[ip]:port" without the port.
std::string hostOf(const std::string& remoteAddress) {
  const auto colon = remoteAddress.rfind(':');
  return colon == std::string::npos ? remoteAddress : remoteAddress.substr(0, colon);
}

// The connection's place among the subscribers, left on every way out.
class Subscription {
 public:
  explicit Subscription(StateService& service) : service_(service) {}
  ~Subscription() {
    if (queue_) service_.unsubscribe(queue_);
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  void start(Subscriber::Waker waker, Subscriber::WhenFull whenFull) {
    queue_ = service_.subscribe(std::move(waker), &start_, whenFull);
  }
  Subscriber& queue() { return *queue_; }
  // The world the queue's first event follows.
  const LiveWorld& start() const { return *start_; }

 private:
  StateService& service_;
  std::shared_ptr<Subscriber> queue_;
  std::shared_ptr<const LiveWorld> start_;
};

// The close codes a peer may send: the defined ones that are not reserved
// for the endpoints' own use, and those left to applications and libraries.
bool validCloseCode(std::uint16_t code) {
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1013) || (code >= 3000 && code <= 4999);
}

bool isBase64Key(std::string_view key) {
  // 16 bytes in base64: 22 significant characters and "==".
  if (key.size() != 24 || !key.ends_with("==")) return false;
  for (const char c : key.substr(0, 22)) {
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                          c == '/';
    if (!alphabet) return false;
  }
  return true;
}

bool wellFormedHandshake(const UpgradeRequestHeader& request) {
  return ws::is_upgrade(request) && request[bhttp::field::sec_websocket_version] == "13" &&
         isBase64Key(request[bhttp::field::sec_websocket_key]);
}

// Byte for byte; a missing header never matches, even an empty origin.
bool fromOrigin(const UpgradeRequestHeader& request, const std::string& origin) {
  const auto header = request.find(bhttp::field::origin);
  return header != request.end() && header->value() == origin;
}

asio::awaitable<void> refuse(beast::tcp_stream& stream, bhttp::status status, std::chrono::milliseconds deadline) {
  bhttp::response<bhttp::string_body> response{status, 11};
  response.set(bhttp::field::content_type, "text/plain; charset=utf-8");
  response.set("X-Content-Type-Options", "nosniff");
  response.set(bhttp::field::sec_websocket_version, "13");
  response.body() = std::string(bhttp::obsolete_reason(status)) + "\n";
  response.keep_alive(false);
  response.prepare_payload();
  stream.expires_after(deadline);
  co_await bhttp::async_write(stream, response, asTuple);
  beast::error_code ignored;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  stream.expires_never();
}

auth::RequestCookies cookiesOf(const UpgradeRequestHeader& request) {
  auth::RequestCookies cookies;
  for (const auto& field : request) {
    if (field.name() == bhttp::field::cookie) cookies.Headers.emplace_back(field.value());
  }
  return cookies;
}

std::string idOf(const Viewer& viewer) { return viewer ? viewer->ID : std::string(); }

// One viewer's open feed. Everything but `filter`, `viewers` and `initialUser` is used
// on the connection's event loop only (one thread), so the flags need no lock;
// those three are used by the blocking step, which the loop awaits.
struct ViewerSession : std::enable_shared_from_this<ViewerSession> {
  ViewerSession(Feed& feed, http::UpgradeRequest& upgrade, ViewerCount::Place place)
      : feed(feed),
        place(std::move(place)),
        subscription(feed.service),
        blockingRunner(upgrade.blocking),
        hops(feed.hops.of(upgrade.stream.get_executor())),
        wakes(feed.wakes.of(upgrade.stream.get_executor())),
        gather(upgrade.stream),
        link(gather),
        wake(upgrade.stream.get_executor()),
        ticker(upgrade.stream.get_executor()),
        readWatch(upgrade.stream.get_executor()),
        writeWatch(upgrade.stream.get_executor()),
        writeFree(upgrade.stream.get_executor()),
        agreed(agreedFor(upgrade.request)) {}

  Feed& feed;
  const ViewerCount::Place place;
  Subscription subscription;
  const LoopHops::Runner blockingRunner;
  const std::shared_ptr<LoopHops> hops;
  const std::shared_ptr<LoopWakes> wakes;
  GatheringStream<beast::tcp_stream> gather;
  ws::stream<GatheringStream<beast::tcp_stream>&> link;
  asio::steady_timer wake;  // never expires by itself; cancelled to wake the handler
  asio::steady_timer ticker;
  asio::steady_timer readWatch;
  asio::steady_timer writeWatch;
  asio::steady_timer writeFree;  // cancelled when a write of the feed's own frames ends
  bool writing = false;          // one of them is being written
  bool closeSent = false;
  Clock::time_point readDeadline;
  // With one message per publication the feed writes and reads the frames
  // itself, so that a message compressed once can go to every viewer.
  const Agreed agreed;
  MessageViewer messageViewer;
  // A wake-up for queued events is on its way. Shared with the waker, which
  // must never hold the connection: it runs under the publisher's lock, and
  // the last hold on the connection would end it there, unsubscribing under
  // that very lock.
  const std::shared_ptr<std::atomic<bool>> signalled = std::make_shared<std::atomic<bool>>(false);
  bool woken = false;
  bool done = false;  // the reader ended, or the client missed the read deadline
  bool tickDue = false;
  bool stopping = false;
  int helpers = 0;  // reader, read watch and ticker still running

  std::optional<ViewerCache> viewers;
  std::string initialUser;
  Filter filter;

  void wakeHandler() {
    woken = true;
    wake.cancel();
  }

  // Waits until something was signalled since the last wait.
  asio::awaitable<void> waitForWake() {
    while (!woken) {
      wake.expires_at(Clock::time_point::max());
      co_await wake.async_wait(asTuple);
    }
    woken = false;
  }

  // The publisher's wake-up: at most one post on its way at a time.
  Subscriber::Waker waker() {
    return [weak = weak_from_this(), signalled = signalled, wakes = wakes] {
      if (signalled->exchange(true)) return;
      wakes->post([weak] {
        if (const auto self = weak.lock()) self->wakeHandler();
      });
    };
  }

  asio::awaitable<void> reader() {
    beast::flat_buffer buffer;
    while (true) {
      auto [error, read] = co_await link.async_read(buffer, asTuple);
      if (error) break;
      buffer.consume(buffer.size());
    }
    done = true;
    finishHelper();
  }

  // The client's frames, read by the feed itself: pings answered, pongs move
  // the read deadline, a close is answered and ends the feed, and so does a
  // frame against the protocol or a message over the limit.
  asio::awaitable<void> ownReader() {
    using ws_frames::Opcode;
    ws_frames::ClientFrameReader frames(agreed.deflate.has_value(), largestClientMessage);
    std::array<char, 2048> chunk{};
    std::optional<std::string> answer;  // the close frame to end with
    bool broken = false;
    while (!answer && !broken) {
      auto [error, read] = co_await gather.next_layer().async_read_some(asio::buffer(chunk), asTuple);
      if (error) break;
      frames.append({chunk.data(), read});
      while (!answer && !broken) {
        auto got = frames.next();
        if (!got) {
          answer = closeFrame(got.error());
          break;
        }
        if (!*got) break;
        const ws_frames::ControlFrame& control = **got;
        if (control.opcode == Opcode::Ping) {
          const std::string pong = ws_frames::frame(Opcode::Pong, control.payload);
          broken = static_cast<bool>(co_await ownWrite(pong));
        } else if (control.opcode == Opcode::Pong) {
          readDeadline = Clock::now() + feed.timings.read;
        } else {
          answer = closeAnswer(control.payload);
        }
      }
    }
    if (answer) co_await ownWrite(*answer, true);
    done = true;
    finishHelper();
  }

  static std::string closeFrame(std::uint16_t code) {
    const std::string payload{static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
    return ws_frames::frame(ws_frames::Opcode::Close, payload);
  }

  // The answer to a client's close: its code echoed when valid, none when it
  // gave none, a protocol error otherwise.
  static std::string closeAnswer(std::string_view payload) {
    if (payload.empty()) return ws_frames::frame(ws_frames::Opcode::Close, {});
    if (payload.size() < 2) return closeFrame(ws_frames::protocolError);
    const auto code = static_cast<std::uint16_t>(static_cast<unsigned char>(payload[0]) << 8 |
                                                 static_cast<unsigned char>(payload[1]));
    return closeFrame(validCloseCode(code) ? code : ws_frames::protocolError);
  }

  // Writes whole frames of the feed's own, one write at a time, none after a
  // close frame; the error, if any.
  asio::awaitable<beast::error_code> ownWrite(std::string_view bytes, bool closing = false) {
    while (writing) {
      writeFree.expires_at(Clock::time_point::max());
      co_await writeFree.async_wait(asTuple);
    }
    if (closeSent) co_return asio::error::operation_aborted;
    closeSent = closing;
    writing = true;
    auto [error, written] = co_await asio::async_write(gather.next_layer(), asio::buffer(bytes.data(), bytes.size()),
                                                       asTuple);
    writing = false;
    writeFree.cancel();
    co_return error;
  }

  asio::awaitable<void> watchReads() {
    while (!stopping) {
      if (Clock::now() >= readDeadline) {
        done = true;
        break;
      }
      readWatch.expires_at(readDeadline);
      co_await readWatch.async_wait(asTuple);
    }
    finishHelper();
  }

  asio::awaitable<void> tick() {
    while (!stopping) {
      ticker.expires_after(feed.timings.ping);
      auto [error] = co_await ticker.async_wait(asTuple);
      if (error || stopping) break;
      tickDue = true;
      wakeHandler();
    }
    finishHelper();
  }

  void finishHelper() {
    --helpers;
    wakeHandler();
  }

  // Each helper holds the connection, so it never outlives what it refers to.
  void startHelper(asio::awaitable<void> (ViewerSession::*helper)()) {
    ++helpers;
    asio::co_spawn(
        link.get_executor(),
        [self = shared_from_this(), helper]() -> asio::awaitable<void> { co_await ((*self).*helper)(); },
        asio::detached);
  }

  // One write under the write deadline; false when it failed or ran out of time.
  template <typename Write>
  asio::awaitable<bool> timedWrite(Write write) {
    // Shared with the watch, which may still run after a write that finished just in time.
    auto late = std::make_shared<bool>(false);
    writeWatch.expires_after(feed.timings.write);
    writeWatch.async_wait([self = shared_from_this(), late](beast::error_code error) {
      if (error) return;
      *late = true;
      beast::error_code ignored;
      beast::get_lowest_layer(self->link).socket().cancel(ignored);
    });
    const beast::error_code error = co_await write();
    writeWatch.cancel();
    // Cut for falling behind, as much as one dropped for a full queue; one
    // dropped that way already is not counted again.
    if (*late && !subscription.queue().closed()) feed.deps.metrics.viewerDropped();
    co_return !error && !*late;
  }

  asio::awaitable<bool> send(std::string_view frame) {
    if (agreed.messages) co_return co_await sendOwn(ws_frames::frame(ws_frames::Opcode::Text, frame));
    co_return co_await timedWrite([this, frame]() -> asio::awaitable<beast::error_code> {
      auto [error, written] = co_await link.async_write(asio::buffer(frame.data(), frame.size()), asTuple);
      co_return error;
    });
  }

  // Whole frames of the feed's own under the write deadline.
  asio::awaitable<bool> sendOwn(std::string_view frames) {
    co_return co_await timedWrite([this, frames]() { return ownWrite(frames); });
  }

  // The frames of a batch leave in few writes. With `shared`, the encoded
  // frames of all but the last, those bytes are sent as they are; otherwise
  // frames are kept by the layer below until about `gatherLimit` bytes are
  // kept, which bounds what a connection holds however far behind it is.
  // Either way the next frame's write sends what is kept, under its deadline.
  asio::awaitable<bool> sendAll(const std::vector<EventPtr>& frames, std::shared_ptr<const std::string> shared) {
    if (shared) {
      gather.keepShared(std::move(shared));
      co_return co_await send(frames.back()->Frame);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const std::string& frame = frames[i]->Frame;
      if (i + 1 < frames.size() && kept < gatherLimit) {
        gather.keepTextFrame(frame);
        kept += frame.size();
        continue;
      }
      if (!co_await send(frame)) co_return false;
      kept = 0;
    }
    co_return true;
  }

  asio::awaitable<bool> ping() {
    if (agreed.messages) co_return co_await sendOwn(ws_frames::frame(ws_frames::Opcode::Ping, {}));
    co_return co_await timedWrite([this]() -> asio::awaitable<beast::error_code> {
      auto [error] = co_await link.async_ping({}, asTuple);
      co_return error;
    });
  }

  // Runs `work` on the server's handler threads, with the other viewers of
  // this loop asking meanwhile, and comes back to this loop.
  asio::awaitable<void> blocking(const std::function<void()>& work) { co_await hops->run(blockingRunner, work); }

  asio::awaitable<void> run(const UpgradeRequestHeader& request) {
    viewers.emplace(feed.deps.accounts, feed.watch, cookiesOf(request));
    link.read_message_max(largestClientMessage);
    link.text(true);
    if (agreed.messages) {
      messageViewer.deflate = agreed.deflate.has_value();
      link.set_option(ws::stream_base::decorator([agreed = agreed](ws::response_type& response) {
        response.set(bhttp::field::sec_websocket_protocol, messageProtocol);
        if (agreed.deflate) response.set(bhttp::field::sec_websocket_extensions, *agreed.deflate);
      }));
    }
    // Subscribed before the handshake's answer, so that whatever is published
    // after the client sees it reaches the client. A viewer sent one message
    // per publication is never dropped for falling behind: it catches up on
    // what it missed merged.
    subscription.start(waker(), agreed.messages ? Subscriber::WhenFull::KeepForMerging : Subscriber::WhenFull::Refuse);
    auto [refused] = co_await link.async_accept(request, asTuple);
    if (refused) co_return;
    log::info("websocket connected");

    readDeadline = Clock::now() + feed.timings.read;
    if (!agreed.messages) link.control_callback([this](ws::frame_type kind, beast::string_view) {
      if (kind == ws::frame_type::pong) readDeadline = Clock::now() + feed.timings.read;
      // Called before the close is answered; a code the WebSocket layer takes
      // for valid but is not (5000 and up) is answered as a protocol error.
      const auto code = link.reason().code;
      if (kind == ws::frame_type::close && code != ws::close_code::none && !validCloseCode(code)) {
        gather.closeWith(ws::close_code::protocol_error);
      }
    });
    startHelper(agreed.messages ? &ViewerSession::ownReader : &ViewerSession::reader);
    startHelper(&ViewerSession::watchReads);
    startHelper(&ViewerSession::tick);

    // The session lookup stays off this loop. The first look at the players is
    // at the world the queue starts from, so each queued event meets the
    // players as they were before it.
    std::exception_ptr failure;
    try {
      co_await blocking([this] {
        const Viewer viewer = viewers->resolve();
        initialUser = idOf(viewer);
        filter.prime(feed.service, subscription.start(), viewer);
      });
      co_await loop();
    } catch (...) {
      failure = std::current_exception();
    }

    // The way out, whatever ended the loop: ticker, connection, helpers.
    stopping = true;
    ticker.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(link).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(link).socket().close(ignored);
    readWatch.cancel();
    writeWatch.cancel();
    writeFree.cancel();
    // The helpers refer to the stream, which the server frees once this ends.
    while (helpers > 0) co_await waitForWake();
    link.control_callback();
    if (failure) std::rethrow_exception(failure);
  }

  // What taking from the queue came to.
  enum class Taken { Nothing, Sent, End };

  asio::awaitable<void> loop() {
    while (true) {
      if (done) co_return;
      signalled->store(false);
      Taken taken = Taken::Nothing;
      if (agreed.messages) {
        taken = co_await sendMessage();
      } else {
        taken = co_await sendFrames();
      }
      if (taken == Taken::End) co_return;
      if (taken == Taken::Sent) continue;
      if (tickDue) {
        tickDue = false;
        bool signedOut = false;
        co_await blocking([&] { signedOut = idOf(viewers->resolve()) != initialUser; });
        if (signedOut) {
          co_await send(authChangedFrame);
          co_return;
        }
        if (!co_await ping()) co_return;
        continue;
      }
      co_await waitForWake();
    }
  }

  // The viewer as of `last`, the last event taken; false when its sign-in changed.
  bool sameViewer(const EventPtr& last, Viewer& viewer) {
    // One look at the sign-in serves everything taken at once: it is taken
    // after its last event was published, so a change before any of its
    // events shows in that look. Connections at the same publication end at
    // the same event and share the look.
    viewer = viewers->resolve(last);
    return idOf(viewer) == initialUser;
  }

  asio::awaitable<Taken> signOut() {
    co_await send(authChangedFrame);
    co_return Taken::End;
  }

  // One frame per event, one publication at a time.
  asio::awaitable<Taken> sendFrames() {
    const Subscriber::Taken taken = subscription.queue().takeBatch();
    if (taken.events) {
      SharedPass::Sent sent;
      bool signedOut = false;
      co_await blocking([&] {
        Viewer viewer;
        if (!sameViewer(taken.events->back(), viewer)) {
          signedOut = true;
          return;
        }
        const privacy::Sight sight{feed.deps.config.Privacy, feed.service.world()->demo};
        if (taken.whole) {
          sent = feed.shared.pass(taken.events, sight, viewer, filter);
        } else {
          sent.frames = std::make_shared<const std::vector<EventPtr>>(filter.pass(sight, *taken.events, viewer));
        }
      });
      if (sent.frames && !sent.frames->empty()) {
        if (!co_await sendAll(*sent.frames, sent.allButLast)) co_return Taken::End;
        feed.deps.metrics.framesSent(sent.frames->size());
      }
      if (signedOut) co_return co_await signOut();
    }
    // Dropped for slowness: what was queued is sent, then the end.
    if (taken.closed) co_return Taken::End;
    co_return taken.events ? Taken::Sent : Taken::Nothing;
  }

  // Everything queued as one message: a publication as the viewer's sight
  // class shares it, or a backlog merged to the latest state.
  asio::awaitable<Taken> sendMessage() {
    const Subscriber::TakenAll taken = subscription.queue().takeAll();
    if (!taken.batches.empty()) {
      std::shared_ptr<const std::string> wire;
      std::size_t frames = 0;
      bool signedOut = false;
      co_await blocking([&] {
        Viewer viewer;
        if (!sameViewer(taken.batches.back()->back(), viewer)) {
          signedOut = true;
          return;
        }
        const privacy::Sight sight{feed.deps.config.Privacy, feed.service.world()->demo};
        if (taken.batches.size() == 1 && taken.whole) {
          const SharedPass::Sent sent = feed.shared.pass(taken.batches.front(), sight, viewer, filter);
          frames = sent.frames->size();
          wire = feed.messages.frame(taken.batches.front(), privacy::sightClass(sight, viewer), sent.frames,
                                     messageViewer);
        } else {
          const auto own = filter.pass(sight, coalesce(taken.batches), viewer);
          frames = own.size();
          wire = SharedMessages::ownFrame(own, messageViewer);
        }
      });
      if (wire) {
        if (!co_await sendOwn(*wire)) co_return Taken::End;
        feed.deps.metrics.framesSent(frames);
      }
      if (signedOut) co_return co_await signOut();
    }
    if (taken.closed) co_return Taken::End;
    co_return taken.batches.empty() ? Taken::Nothing : Taken::Sent;
  }
};

}  // namespace

std::shared_ptr<const http::UpgradeHandler> websocket(const HandlerDeps& deps, Timings timings) {
  auto feed = std::make_shared<Feed>(deps, timings);
  return std::make_shared<const http::UpgradeHandler>(http::UpgradeHandler{
      [feed](http::UpgradeRequest& upgrade) -> asio::awaitable<void> {
        if (!wellFormedHandshake(upgrade.request)) {
          co_await refuse(upgrade.stream, bhttp::status::bad_request, feed->timings.write);
          co_return;
        }
        if (!fromOrigin(upgrade.request, feed->deps.config.HTTP.Origin)) {
          co_await refuse(upgrade.stream, bhttp::status::forbidden, feed->timings.write);
          co_return;
        }
        auto place = feed->viewers.take(upgrade.client.empty() ? hostOf(upgrade.remoteAddress) : upgrade.client);
        if (!place) {
          co_await refuse(upgrade.stream, bhttp::status::service_unavailable, feed->timings.write);
          co_return;
        }
        auto session = std::make_shared<ViewerSession>(*feed, upgrade, std::move(*place));
        co_await session->run(upgrade.request);
      }});
}

}  // namespace wardmere::api::feed
