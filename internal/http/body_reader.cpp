// The body read within the route's limit and the read deadline.
#include "internal/http/body_reader.hpp"

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "internal/common/ascii.hpp"
#include "internal/http/message.hpp"

namespace wardmere::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

// Finishes reading a request whose header the parser already holds, and hands back the body or a
// failure. A declared length over the limit is refused first, then a client waiting for the
// interim answer gets it, and only then is the rest read. The body is moved out of the parser, so
// a second call would not find it again.
boost::asio::awaitable<Result<std::string>> readBody(beast::tcp_stream& stream, RequestParser& parser,
                                                     beast::flat_buffer& buffer, std::size_t limit,
                                                     SteadyTime deadline) {
  if (parser.is_done()) co_return std::move(parser.get().body());
  if (const auto length = parser.content_length(); length && *length > limit) {
    co_return fail("http: request body too large");
  }
  if (ascii::equalsIgnoringCase(std::string_view(parser.get()[bhttp::field::expect]), "100-continue")) {
    bhttp::response<bhttp::empty_body> proceed{bhttp::status::continue_, 11};
    // The deadline is a point in time, so this write and the read below share it instead of each
    // getting a full allowance.
    stream.expires_at(deadline);
    auto [error, written] = co_await bhttp::async_write(stream, proceed, asTuple);
    if (error) co_return fail(lowerFirst(error.message()));
  }
  // A chunked body declares no length and so passes the check above; this limit stops it during
  // the read.
  parser.body_limit(limit);
  stream.expires_at(deadline);
  auto [error, read] = co_await bhttp::async_read(stream, buffer, parser, asTuple);
  if (error == bhttp::error::body_limit) co_return fail("http: request body too large");
  if (error == bhttp::error::partial_message || error == bhttp::error::end_of_stream) co_return fail("unexpected EOF");
  if (error) co_return fail(lowerFirst(error.message()));
  co_return std::move(parser.get().body());
}

}  // namespace wardmere::http
