// Header block ends, folded lines, and the Host and Transfer-Encoding rules.
#include "internal/http/framing.hpp"

#include <algorithm>

#include "internal/common/ascii.hpp"
#include "internal/http/message.hpp"

namespace wardmere::http {

namespace bhttp = boost::beast::http;

// Checks a request's header block in steps: find where it ends as bytes arrive, look for folded
// lines in the raw text, then judge Host and Transfer-Encoding on the parsed fields. The functions
// keep no state.
std::size_t headerEnd(std::string_view bytes, std::size_t from) {
  // Steps back three bytes, since the terminator may straddle two reads: from 10 searches from 7.
  const auto found = bytes.find("\r\n\r\n", from < 3 ? 0 : from - 3);
  return found == std::string_view::npos ? 0 : found + 4;
}

bool foldedLine(std::string_view header) {
  for (std::size_t at = header.find('\n'); at != std::string_view::npos && at + 1 < header.size();
       at = header.find('\n', at + 1)) {
    if (header[at + 1] == ' ' || header[at + 1] == '\t') return true;
  }
  return false;
}

std::optional<bhttp::status> refusalOf(const bhttp::request_header<>& header) {
  const auto hosts =
      std::count_if(header.begin(), header.end(), [](const auto& field) { return field.name() == bhttp::field::host; });
  if (hosts > 1 || (hosts == 0 && header.version() >= 11)) return bhttp::status::bad_request;
  std::size_t codings = 0;
  bool chunkedAlone = true;
  for (const auto& field : header) {
    if (field.name() != bhttp::field::transfer_encoding) continue;
    ++codings;
    // A single field saying "gzip, chunked" fails this comparison and gets 501; with no such field
    // the flag stays true.
    chunkedAlone = ascii::equalsIgnoringCase(trimBlanks(std::string_view(field.value())), "chunked");
  }
  if (codings > 1 || !chunkedAlone) return bhttp::status::not_implemented;
  return std::nullopt;
}

}  // namespace wardmere::http
