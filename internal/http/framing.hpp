// The strict framing rules a request's header block must pass before it is served.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <cstddef>
#include <optional>
#include <string_view>

namespace wardmere::http {

// The end of the header block ("\r\n\r\n" included) in `bytes`, searched from
// `from`; 0 when it has not come yet.
std::size_t headerEnd(std::string_view bytes, std::size_t from);

// A field line continued on the next (obsolete line folding): a line that
// starts with a space or a tab.
bool foldedLine(std::string_view header);

// Why a parsed header is refused before anything else: 400 for a missing or
// doubled Host, 501 for a transfer coding other than chunked alone; none when
// it passes. Refused requests end their connection, so that no byte after
// them is read as a request of its own.
std::optional<boost::beast::http::status> refusalOf(const boost::beast::http::request_header<>& header);

}  // namespace wardmere::http
