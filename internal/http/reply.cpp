// The JSON and plain-text answers handlers write.
#include "internal/http/reply.hpp"

#include <array>

namespace wardmere::http {

void writeEncoded(Response& response, unsigned status, std::string json) {
  response.headers.set("Content-Type", "application/json");
  response.status = status;
  // The line feed becomes part of the body itself, so callers pass the bare JSON value without
  // one.
  json.push_back('\n');
  response.body = std::move(json);
}

// The pointer must not be null, as it is dereferenced at once. The view is taken before the
// pointer moves into the piece; moving the pointer leaves the string where it is, so the view
// stays valid while the piece holds its owner.
void writeShared(Response& response, unsigned status, std::shared_ptr<const std::string> json) {
  const std::string_view bytes = *json;
  writeShared(response, status, std::array{Response::Piece{bytes, std::move(json)}});
}

void writeShared(Response& response, unsigned status, std::span<const Response::Piece> json) {
  response.headers.set("Content-Type", "application/json");
  response.status = status;
  response.share(json);
}

void writeShared(Response& response, unsigned status, Response::PieceLists json) {
  response.headers.set("Content-Type", "application/json");
  response.status = status;
  response.share(std::move(json));
}

void fail(Response& response, unsigned status, std::string_view message) {
  std::string json;
  JsonWriter(json).beginObject().key("error").string(message).endObject();
  writeEncoded(response, status, std::move(json));
}

void plainError(Response& response, unsigned status, std::string_view text) {
  response.headers.set("Content-Type", "text/plain; charset=utf-8");
  // Keeps a browser from guessing another type, such as HTML, from text that may quote part of a
  // request.
  response.headers.set("X-Content-Type-Options", "nosniff");
  response.status = status;
  response.body.assign(text);
  response.body.push_back('\n');
}

void notFound(Response& response) { plainError(response, 404, "404 page not found"); }

}  // namespace wardmere::http
