// Writing a response's status line and header fields.
#include "internal/http/response_head.hpp"

#include <boost/beast/http/status.hpp>
#include <algorithm>
#include <charconv>

#include "internal/common/ascii.hpp"

namespace wardmere::http {

namespace {

bool breaksHeader(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool framing(std::string_view name) {
  return ascii::equalsIgnoringCase(name, "Content-Length") || ascii::equalsIgnoringCase(name, "Connection") || ascii::equalsIgnoringCase(name, "Transfer-Encoding");
}

// A 64-bit number has at most 20 digits, so the buffer always suffices and the conversion's error
// code needs no check. to_chars writes no terminator, hence the append up to its end pointer.
void appendNumber(std::string& out, std::size_t number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

void appendField(std::string& out, std::string_view name, std::string_view value) {
  out.append(name);
  out.append(": ");
  out.append(value);
  out.append("\r\n");
}

}  // namespace

bool carriesBody(unsigned status) { return status >= 200 && status != 204 && status != 304; }

bool writeHead(std::string& out, unsigned version, const Response& response, std::string_view date, bool keepAlive) {
  // `out` may already hold bytes from before this call, so a rejected field cuts back to this
  // length instead of clearing it.
  const std::size_t start = out.size();
  out.append(version >= 11 ? "HTTP/1.1 " : "HTTP/1.0 ");
  appendNumber(out, response.status);
  out.push_back(' ');
  out.append(boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(response.status)));
  out.append("\r\n");
  bool dated = false;
  for (const auto& field : response.headers.fields()) {
    // Skipped before the check for line breaks, so a bad value in a field that is dropped anyway
    // does not fail the whole head.
    if (framing(field.name)) continue;
    if (breaksHeader(field.name) || breaksHeader(field.value)) {
      out.resize(start);
      return false;
    }
    dated = dated || ascii::equalsIgnoringCase(field.name, "Date");
    appendField(out, field.name, trimBlanks(field.value));
  }
  if (!dated) appendField(out, "Date", date);
  // HTTP/1.1 keeps the connection unless told otherwise, HTTP/1.0 closes it
  // unless told otherwise.
  if (version >= 11 && !keepAlive) appendField(out, "Connection", "close");
  if (version < 11 && keepAlive) appendField(out, "Connection", "keep-alive");
  // An empty body still gets "Content-Length: 0" here, which tells a client on a kept connection
  // that the answer is over. A 204 or 304 gets no such field.
  if (carriesBody(response.status)) {
    out.append("Content-Length: ");
    appendNumber(out, response.size());
    out.append("\r\n");
  }
  out.append("\r\n");
  return true;
}

}  // namespace wardmere::http
