// A connection's loop: the wait, the header, the pipeline, the answer, keep-alive.
#include "internal/http/session.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/http/error.hpp>
#include <algorithm>
#include <tuple>

#include "internal/common/log.hpp"
#include "internal/common/timefmt.hpp"
#include "internal/http/client_address.hpp"
#include "internal/http/crash_report.hpp"
#include "internal/http/framing.hpp"
#include "internal/http/handler_thread.hpp"
#include "internal/http/response_head.hpp"
#include "internal/http/upgrade_handover.hpp"
#include "internal/http/url.hpp"

namespace wardmere::http {

namespace {

// The Date header, formatted once per second per thread.
const std::string& dateHeader() {
  thread_local std::chrono::sys_seconds formattedFor{};
  thread_local std::string text;
  const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  if (now != formattedFor) {
    formattedFor = now;
    text = timefmt::formatHttpDate(now);
  }
  return text;
}

std::string_view bufferText(const beast::flat_buffer& buffer) {
  return {static_cast<const char*>(buffer.data().data()), buffer.size()};
}

}  // namespace

Session::Session(std::shared_ptr<SessionContext> context, std::shared_ptr<Connection> connection)
    : context_(std::move(context)),
      connection_(std::move(connection)),
      buffer_(context_->limits.maxHeaderBytes),
      start_(std::chrono::steady_clock::now()) {}

asio::awaitable<void> Session::run() {
  const BookedConnection booked{context_->books, connection_};
  // Reads and writes on the session's own path never block: they take or
  // send what they can and leave the rest to the loop.
  beast::error_code ignored;
  connection_->stream.socket().non_blocking(true, ignored);
  while (true) {
    if (!co_await awaitRequest()) co_return;
    Request request;
    if (!co_await readRequest(request)) co_return;
    context_->site.pipeline.route(request);
    if (request.matched != nullptr && request.matched->upgrade) {
      co_await handOver(*context_, connection_, *request.matched->upgrade, parsing_->release(),
                        std::move(request.client));
      co_return;
    }
    // A reserved place serves only the requests it is kept for.
    if (connection_->reservedPlace && !(context_->site.reserved && context_->site.reserved(request))) {
      context_->books.release(*connection_);
      co_await writeSimple(connection_->stream, bhttp::status::service_unavailable, "too many connections\n",
                           context_->limits.write);
      co_await lingeringClose(connection_->stream);
      co_return;
    }
    Response response;
    if (!co_await serve(request, response)) co_return;
    if (!co_await writeAnswer(response)) co_return;
    parsing_.reset();  // a body read stays no longer than its request
    first_ = false;
    context_->books.setState(connection_, ConnectionState::idle);
  }
}

asio::awaitable<bool> Session::awaitRequest() {
  const Limits& limits = context_->limits;
  auto& stream = connection_->stream;
  if (buffer_.size() == 0) {
    // What has come already is taken at once: the timed wait on the loop is
    // for when nothing has.
    beast::error_code error;
    std::size_t read = stream.socket().read_some(buffer_.prepare(4096), error);
    if (error == asio::error::would_block) {
      const auto idle =
          first_ || !context_->books.underPressure() ? limits.idle : std::min(limits.idle, limits.idleUnderPressure);
      stream.expires_at(first_ ? start_ + limits.readHeader : std::chrono::steady_clock::now() + idle);
      std::tie(error, read) = co_await stream.async_read_some(buffer_.prepare(4096), asTuple);
    }
    if (error) co_return false;
    buffer_.commit(read);
  }
  if (!first_) start_ = std::chrono::steady_clock::now();
  co_return context_->books.setState(connection_, ConnectionState::active);
}

asio::awaitable<bool> Session::readRequest(Request& request) {
  const Limits& limits = context_->limits;
  auto& stream = connection_->stream;
  // The header block whole before it is parsed, so that its lines can be
  // looked at as they came.
  std::size_t headerSize = headerEnd(bufferText(buffer_), 0);
  bool tooLarge = false;
  while (headerSize == 0 && !tooLarge) {
    if (buffer_.size() >= limits.maxHeaderBytes) {
      tooLarge = true;
      break;
    }
    const std::size_t searched = buffer_.size();
    stream.expires_at(start_ + std::min(limits.readHeader, limits.read));
    auto [readError, read] =
        co_await stream.async_read_some(buffer_.prepare(limits.maxHeaderBytes - buffer_.size()), asTuple);
    if (readError) co_return false;
    buffer_.commit(read);
    headerSize = headerEnd(bufferText(buffer_), searched);
  }

  auto& parser = parsing_.emplace();
  parser.header_limit(static_cast<std::uint32_t>(limits.maxHeaderBytes));
  parser.body_limit(boost::none);  // set when the body is read
  beast::error_code error;
  if (tooLarge) {
    error = bhttp::error::header_limit;
  } else if (foldedLine(bufferText(buffer_).substr(0, headerSize - 2))) {
    error = bhttp::error::bad_field;
  } else {
    buffer_.consume(parser.put(asio::buffer(buffer_.data().data(), headerSize), error));
    if (!error && !parser.is_header_done()) error = bhttp::error::bad_field;
  }
  if (error == bhttp::error::header_limit) {
    co_await writeSimple(stream, bhttp::status::request_header_fields_too_large, "431 Request Header Fields Too Large",
                         limits.write);
    co_await lingeringClose(stream);
    co_return false;
  }
  if (error == bhttp::error::end_of_stream || error == beast::error::timeout ||
      error == asio::error::operation_aborted || error == asio::error::connection_reset ||
      error == asio::error::eof) {
    co_return false;
  }
  if (error) {
    co_await writeSimple(stream, bhttp::status::bad_request, "400 Bad Request", limits.write);
    co_await lingeringClose(stream);
    co_return false;
  }
  const auto& header = parser.get();
  const auto target = parseTarget(std::string_view(header.target()));
  const auto refusal = target ? refusalOf(header) : bhttp::status::bad_request;
  if (refusal) {
    co_await writeSimple(stream, *refusal,
                         *refusal == bhttp::status::not_implemented ? "501 Not Implemented" : "400 Bad Request",
                         limits.write);
    co_await lingeringClose(stream);
    co_return false;
  }

  request.method = std::string(header.method_string());
  request.target = std::string(header.target());
  request.path = target->path;
  request.rawQuery = target->rawQuery;
  request.remoteAddress = connection_->remote;
  for (const auto& field : header) request.headers.add(field.name_string(), field.value());
  // Forwarding headers count only from a trusted proxy; from anyone else the
  // peer's own address stands.
  request.client = clientAddress(connection_->address, request.headers, limits.trustedProxies);
  co_return true;
}

asio::awaitable<bool> Session::serve(Request& request, Response& response) {
  const Pipeline& pipeline = context_->site.pipeline;
  // A throw that no middleware caught ends the connection without an answer.
  bool crashed = false;
  bool answered = false;
  try {
    answered = pipeline.answerEarly(request, response);
  } catch (...) {
    reportCrash(describe(std::current_exception()));
    co_return false;
  }
  if (!answered) {
    const std::size_t maxBody = request.matched != nullptr ? request.matched->maxBody : 0;
    if (maxBody > 0) {
      request.body = co_await readBody(connection_->stream, *parsing_, buffer_, maxBody, start_ + context_->limits.read);
    }
    co_await onHandlerThread(context_->handlers, [&] {
      try {
        pipeline.answer(request, response);
      } catch (...) {
        reportCrash(describe(std::current_exception()));
        crashed = true;
      }
    });
  }
  // Or the handler's own choice.
  co_return !crashed && !response.drop;
}

asio::awaitable<bool> Session::writeAnswer(Response& response) {
  auto& stream = connection_->stream;
  const auto& header = parsing_->get();
  const bool bodyRead = parsing_->is_done();
  const bool keepAlive = header.keep_alive() && bodyRead && !context_->books.stopping();
  head_.clear();
  if (!writeHead(head_, header.version(), response, dateHeader(), keepAlive)) {
    reportCrash("http: a header field holds CR, LF or NUL");
    co_return false;
  }
  // The head and the body's pieces, shared or owned by the response, in one
  // write, at once as far as the socket takes them; the timed write on the
  // loop is for what it does not.
  out_.clear();
  out_.push_back(asio::buffer(head_));
  if (carriesBody(response.status)) {
    response.eachPiece([&](std::string_view piece) { out_.push_back(asio::buffer(piece.data(), piece.size())); });
  }
  beast::error_code writeError;
  const std::size_t sent = stream.socket().write_some(out_, writeError);
  if (writeError && writeError != asio::error::would_block) co_return false;
  if (sent < asio::buffer_size(out_)) {
    if (!co_await writeRest(sent)) co_return false;
  }
  if (keepAlive) co_return true;
  if (!bodyRead) {
    co_await lingeringClose(stream);
  } else {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }
  co_return false;
}

// The rest of an answer, however long it takes while the client reads: the
// deadline is on progress, not on the whole, so a large answer to a slow
// reader arrives whole. One that the deadline ends is logged, as its client
// sees a declared length cut short.
asio::awaitable<bool> Session::writeRest(std::size_t sent) {
  const Limits& limits = context_->limits;
  beast::buffers_suffix<std::vector<asio::const_buffer>> rest(out_);
  rest.consume(sent);
  const std::size_t total = asio::buffer_size(out_);
  while (sent < total) {
    connection_->stream.expires_after(limits.write);
    auto [error, written] = co_await connection_->stream.async_write_some(rest, asTuple);
    rest.consume(written);
    sent += written;
    if (!error) continue;
    if (error == beast::error::timeout) {
      log::warn("answer cut off: the client took nothing within the write time-out",
                {{"remote", connection_->remote},
                 {"sentBytes", std::to_string(sent)},
                 {"answerBytes", std::to_string(total)},
                 {"timeoutMs", std::to_string(limits.write.count())}});
    }
    co_return false;
  }
  co_return true;
}

}  // namespace wardmere::http
