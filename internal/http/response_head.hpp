// A response's status line and header fields as sent.
#pragma once

#include <string>
#include <string_view>

#include "internal/http/message.hpp"

namespace wardmere::http {

// Whether an answer of this status carries a body: never 1xx, 204 or 304.
bool carriesBody(unsigned status);

// Appends to `out` the status line and header fields that go before
// `response`'s body, for a request of HTTP version `version` (10 or 11): the
// response's own fields in order (values trimmed of spaces and tabs around
// them), `date` as Date unless the response set one, Connection as
// `keepAlive` needs for that version, and Content-Length for a status that
// carries a body. The framing is the server's own: Connection, Content-Length
// and Transfer-Encoding set by a handler are left out. False, with `out` as
// it was, when a name or value holds CR, LF or NUL, which would end the
// header early.
bool writeHead(std::string& out, unsigned version, const Response& response, std::string_view date, bool keepAlive);

}  // namespace wardmere::http
