// The request and response as handlers see them, and their header fields.
#pragma once

#include <boost/container/small_vector.hpp>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internal/common/error.hpp"

namespace wardmere::http {

struct Route;  // router.hpp

// Header fields in the order set; names compare without regard to letter case.
class Headers {
 public:
  struct Field {
    std::string name;
    std::string value;
  };

  // Room for the fields of a usual message from the start, rather than
  // growing field by field.
  Headers() { fields_.reserve(8); }

  // The first value, or empty when absent.
  std::string_view get(std::string_view name) const;
  bool has(std::string_view name) const;
  std::vector<std::string_view> values(std::string_view name) const;
  // Replaces every field of that name by one.
  void set(std::string_view name, std::string_view value);
  void add(std::string_view name, std::string_view value);
  void remove(std::string_view name);

  const std::vector<Field>& fields() const { return fields_; }

 private:
  std::vector<Field> fields_;
};

// Without the spaces and tabs around it: HTTP's optional white space.
std::string_view trimBlanks(std::string_view text);

// One request as handlers see it. The server reads the body before the
// handler runs, up to the route's limit.
class Request {
 public:
  std::string method;
  std::string target;    // as received
  std::string path;      // the target's path, percent-decoded
  std::string rawQuery;  // after "?", as received
  Headers headers;
  std::string remoteAddress;  // "ip:port" of the peer
  // The client's IP: the peer's, or what a trusted proxy forwarded. What
  // per-client limits and log lines go by.
  std::string client;
  // Path parameters of the matched route ("*" holds the rest of the path).
  std::map<std::string, std::string, std::less<>> params;
  // The body as read, or why it could not be ("http: request body too large"
  // past the route's limit); empty for a route that takes no body.
  Result<std::string> body = std::string();
  // The pattern of the route that took the request ("/api/v1/players/{id}"),
  // empty when none did; it lives as long as the router.
  std::string_view route;
  // The route matched for the request, once, when its header was read (null
  // when none takes its method; `allowed` then lists the methods its path
  // takes, for the 405); it lives as long as the router.
  const Route* matched = nullptr;
  std::vector<std::string> allowed;

  std::string_view param(std::string_view name) const;
  // The first value of a query parameter, decoded; empty when absent.
  std::string query(std::string_view name) const;

  // Takes the body once, refusing one of more than `limit` bytes with
  // "http: request body too large"; later calls see it consumed.
  Result<std::string> readBody(std::size_t limit);
};

struct Response {
  unsigned status = 200;
  Headers headers;
  std::string body;
  // Close the connection without sending anything.
  bool drop = false;

  // Bytes sent as they are, never copied; `owner` keeps them alive (null for
  // bytes of the program image).
  struct Piece {
    std::string_view bytes;
    std::shared_ptr<const void> owner;
  };
  // Sends `bytes` instead of `body`.
  void share(std::string_view bytes, std::shared_ptr<const void> owner) {
    shared_.assign(1, Piece{bytes, std::move(owner)});
  }
  // Sends the pieces, back to back, instead of `body`: an answer made of
  // bytes shared with other answers and its own holds no copy of the shared ones.
  void share(std::span<const Piece> pieces) {
    lists_.clear();
    shared_.assign(pieces.begin(), pieces.end());
  }
  using Pieces = std::vector<Piece>;
  using PieceLists = std::vector<std::shared_ptr<const Pieces>>;
  // Sends the lists' pieces, back to back: lists of many pieces (a catalog's)
  // are shared whole, so an answer holds a few pointers, not a piece each.
  // The coding of such an answer is its maker's choice, never redone per answer.
  void share(PieceLists lists) {
    shared_.clear();
    lists_ = std::move(lists);
  }
  bool sharesLists() const { return !lists_.empty(); }

  std::size_t size() const {
    if (shared_.empty() && lists_.empty()) return body.size();
    std::size_t size = 0;
    eachPiece([&](std::string_view bytes) { size += bytes.size(); });
    return size;
  }
  // Each run of the body's bytes in order.
  template <typename Visit>
  void eachPiece(Visit&& visit) const {
    if (!lists_.empty()) {
      for (const auto& list : lists_) {
        for (const Piece& piece : *list) visit(piece.bytes);
      }
      return;
    }
    if (shared_.empty()) {
      visit(std::string_view(body));
      return;
    }
    for (const Piece& piece : shared_) visit(piece.bytes);
  }
  // The body as one run of bytes; pieces are joined into `body` first.
  std::string_view content();
  // Sends `bytes` as the body, whatever was shared before.
  void replace(std::string bytes) {
    shared_.clear();
    lists_.clear();
    body = std::move(bytes);
  }

 private:
  // One piece for most shared answers: kept in place, no allocation.
  boost::container::small_vector<Piece, 1> shared_;
  PieceLists lists_;
};

// The pieces' bytes back to back.
std::string joined(std::span<const Response::Piece> pieces);
std::string joined(const Response::PieceLists& lists);

}  // namespace wardmere::http
