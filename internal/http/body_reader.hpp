// Reads a request's body on the I/O side, before its handler is dispatched.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <string>

#include "internal/common/error.hpp"
#include "internal/http/wire.hpp"

namespace wardmere::http {

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// The rest of the body, at most `limit` bytes, by `deadline`: "http: request
// body too large" past the limit (a declared length over it is refused before
// a byte is read), "unexpected EOF" when the client stops short. Answers
// "100 Continue" first when the client waits for it.
boost::asio::awaitable<Result<std::string>> readBody(boost::beast::tcp_stream& stream, RequestParser& parser,
                                                     boost::beast::flat_buffer& buffer, std::size_t limit,
                                                     SteadyTime deadline);

}  // namespace wardmere::http
