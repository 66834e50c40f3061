// Posts one simulated snapshot to the server's ingest endpoint.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <optional>

#include "cmd/simulate/delivery.hpp"

namespace wardmere::simulate {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

constexpr auto answerWithin = std::chrono::seconds(10);

class Poster final : public Delivery {
 public:
  Poster(Target target, std::string key) : target_(std::move(target)), key_(std::move(key)) {}

  Delivered deliver(const api::State& state, timefmt::Time) override {
    Delivered delivered;
    delivered.body = api::encode(state);
    // Started after the encoding, so the latency covers any connecting, the sending and the
    // reading of the answer, but not the building of the JSON.
    const auto started = std::chrono::steady_clock::now();
    beast::error_code error;
    const auto status = exchange(delivered.body, error);
    delivered.latency = std::chrono::steady_clock::now() - started;
    // A failed exchange may leave half a message on the connection, so it is dropped. This
    // snapshot is not sent again; the next one reconnects.
    if (!status) {
      stream_.reset();
      delivered.detail = error.message();
      return delivered;
    }
    delivered.outcome = *status == 200 ? Outcome::sent : Outcome::refused;
    delivered.detail = std::to_string(*status);
    return delivered;
  }

 private:
  // Gives the status code, or nothing with `error` set.
  std::optional<unsigned> exchange(const std::string& body, beast::error_code& error) {
    if (!stream_) {
      stream_.emplace(io_);
      stream_->expires_after(answerWithin);
      const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(target_.host), target_.port);
      stream_->connect(endpoint, error);
      if (error) return std::nullopt;
    }
    http::request<http::string_body> request{http::verb::post, "/internal/pz/state", 11};
    request.set(http::field::host, target_.host + ":" + std::to_string(target_.port));
    request.set(http::field::content_type, "application/json");
    request.set("X-PZ-Server-Key", key_);
    request.body() = body;
    // Sets Content-Length from the body, so it has to follow the assignment above.
    request.prepare_payload();
    stream_->expires_after(answerWithin);
    http::write(*stream_, request, error);
    if (error) return std::nullopt;
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(*stream_, buffer, response, error);
    if (error) return std::nullopt;
    // When the server is going to close the connection, dropping it now spares the next snapshot a
    // failure on a dead stream.
    if (!response.keep_alive()) stream_.reset();
    return response.result_int();
  }

  Target target_;
  std::string key_;
  // Declared before the stream so that it is destroyed after it; the stream's socket depends on
  // this context.
  asio::io_context io_;
  std::optional<beast::tcp_stream> stream_;
};

}  // namespace

std::unique_ptr<Delivery> postTo(Target target, std::string key) {
  return std::make_unique<Poster>(std::move(target), std::move(key));
}

}  // namespace wardmere::simulate
