// Writing answers: JSON (owned or shared bytes), {"error": ...} and plain-text errors.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "internal/http/message.hpp"
#include "internal/common/json_writer.hpp"

namespace wardmere::http {

// The JSON answer: Content-Type "application/json", the status, the encoded
// value and one line feed. `json` must come from a JsonWriter.
void writeEncoded(Response& response, unsigned status, std::string json);

// The same for JSON that already ends in its line feed and is shared with
// other answers: the bytes are sent as they are, never copied.
void writeShared(Response& response, unsigned status, std::shared_ptr<const std::string> json);
// The same for JSON sent as pieces, some of them shared with other answers.
void writeShared(Response& response, unsigned status, std::span<const Response::Piece> json);
void writeShared(Response& response, unsigned status, Response::PieceLists json);

// Encodes `value` with its writeJson overload and answers it.
template <typename T>
void write(Response& response, unsigned status, const T& value) {
  std::string json;
  JsonWriter writer(json);
  writeJson(writer, value);
  writeEncoded(response, status, std::move(json));
}

// {"error": message}.
void fail(Response& response, unsigned status, std::string_view message);

// A plain-text error page: the text and a line feed.
void plainError(Response& response, unsigned status, std::string_view text);
// 404 "404 page not found".
void notFound(Response& response);

}  // namespace wardmere::http
