// Serving one file: conditional requests, byte ranges, precompressed forms.
#include "internal/http/static_files.hpp"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "internal/http/content_coding.hpp"
#include "internal/http/content_type.hpp"
#include "internal/http/header_lists.hpp"
#include "internal/http/reply.hpp"

namespace wardmere::http {

// Turns an opened file, or the reason it could not be opened, into a response. serveFile settles
// the index redirect and the open errors, then moves the file into serveContent. That picks the
// form to send, tests the request's conditions against that form's tag, and only then looks at
// ranges. The order matters: the tag depends on the form chosen, and a 412 or 304 ends the work
// before a range is parsed.
void serveError(Response& response, unsigned status, std::string_view text) {
  for (const char* name : {"Cache-Control", "Content-Encoding", "Etag", "Last-Modified"}) response.headers.remove(name);
  plainError(response, status, text);
}

void serveFile(const Request& request, Response& response, std::string_view name,
               std::expected<OpenedFile, OpenError> file) {
  // Checked before the open result, so the redirect goes out even when the file is missing.
  // "/docs/index.html?a=1" gets "./?a=1", which the client resolves to "/docs/?a=1".
  if (request.path.ends_with("/index.html")) {
    std::string location = "./";
    if (!request.rawQuery.empty()) location += "?" + request.rawQuery;
    response.headers.set("Location", location);
    response.status = 301;
    return;
  }
  if (!file) {
    switch (file.error()) {
      // A name or a file that may not be served is, to the client, no file.
      case OpenError::missing:
      case OpenError::directory:
      case OpenError::unsafe:
      case OpenError::refused: serveError(response, 404, "404 page not found"); return;
      case OpenError::failed: serveError(response, 500, "500 Internal Server Error"); return;
    }
  }
  serveContent(request, response, name, std::move(*file));
}

namespace {

enum class Condition { none, holds, fails };

// An absent or blank header gives none rather than holds, which lets the caller fall back to the
// date condition. "*" holds even for a file without a tag.
Condition ifMatch(const Request& request, std::string_view etag) {
  const std::string_view value = trimBlanks(request.headers.get("If-Match"));
  if (value.empty()) return Condition::none;
  return value == "*" || listsTag(value, etag, false) ? Condition::holds : Condition::fails;
}

Condition ifNoneMatch(const Request& request, std::string_view etag) {
  const std::string_view value = trimBlanks(request.headers.get("If-None-Match"));
  if (value.empty()) return Condition::none;
  // The reverse of If-Match: a listed tag means the client already has this form, so the condition
  // fails.
  return value == "*" || listsTag(value, etag, true) ? Condition::fails : Condition::holds;
}

// One comparison serves both date headers, with `unmodified` choosing its sense. For a file
// modified at second 100 and a header date of second 100, notNewer is true: If-Unmodified-Since
// holds, while If-Modified-Since fails and can lead to a 304. A modification time at or before the
// epoch counts as unknown, and an unreadable date is ignored.
Condition since(const Request& request, std::string_view header, std::optional<Seconds> modified, bool unmodified) {
  const std::string_view value = request.headers.get(header);
  if (value.empty() || !modified || modified->time_since_epoch().count() <= 0) return Condition::none;
  const auto date = parseHttpDate(value);
  if (!date) return Condition::none;
  const bool notNewer = *modified <= *date;
  if (unmodified) return notNewer ? Condition::holds : Condition::fails;
  return notNewer ? Condition::fails : Condition::holds;
}

// A Range header applies unless If-Range names another version.
bool rangeApplies(const Request& request, std::optional<Seconds> modified, std::string_view etag) {
  const std::string_view value = trimBlanks(request.headers.get("If-Range"));
  if (value.empty()) return true;
  // A tag must match exactly and a weak one never does. A date must be equal too, not merely later
  // as in since(), because pieces of two versions must not be joined.
  if (value.starts_with('"')) return !etag.empty() && value == etag;
  if (value.starts_with("W/")) return false;
  const auto date = parseHttpDate(value);
  return date && modified && *date == *modified;
}

// The end is inclusive, hence the minus one: start 0 and length 500 of 1234 bytes give "bytes
// 0-499/1234". The length must be at least 1, or the end would fall before the start.
std::string contentRange(const ByteRange& range, std::uint64_t size) {
  return "bytes " + std::to_string(range.start) + "-" + std::to_string(range.start + range.length - 1) + "/" +
         std::to_string(size);
}

std::string boundary() {
  // One generator per thread, seeded on first use, needs no lock.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 30; ++i) text.push_back(digits[random() % 16]);
  return text;
}

// The representation sent: a precompressed form the client accepts unless it
// asked for a byte range, which always counts in the identity bytes.
struct Representation {
  Coding coding = Coding::identity;
  // Borrowed from the file, like the bytes' tag below, so the file must outlive this value.
  std::string_view bytes;
  std::string_view fileTag;
  std::string codedTag;  // the file's tag marked with the coding, for a coded form

  // For a coded form the view points into this object's own string, so it is good only while the
  // object stays in place.
  std::string_view etag() const { return coding == Coding::identity ? fileTag : std::string_view(codedTag); }
};

Representation represent(const Request& request, Response& response, const OpenedFile& file) {
  const Precompressed& compressed = file.compressed();
  Representation chosen{Coding::identity, file.data(), file.etag(), {}};
  if (compressed.gzip.empty() && compressed.brotli.empty()) return chosen;
  // Set before the choice, since the answer depends on Accept-Encoding even when the identity form
  // wins; a cache must know that in either case.
  response.headers.set("Vary", "Accept-Encoding");
  // The header's mere presence decides. If If-Range later rules the range out, the whole file
  // still goes out uncoded.
  if (request.headers.has("Range")) return chosen;
  chosen.coding = negotiate(request.headers.get("Accept-Encoding"), !compressed.brotli.empty(), !compressed.gzip.empty());
  if (chosen.coding == Coding::identity) return chosen;
  chosen.bytes = chosen.coding == Coding::brotli ? compressed.brotli : compressed.gzip;
  chosen.codedTag = codedTag(chosen.fileTag, chosen.coding);
  return chosen;
}

}  // namespace

void serveContent(const Request& request, Response& response, std::string_view name, OpenedFile file) {
  const std::string_view data = file.data();
  const std::optional<Seconds> modified = file.modified();
  // Set ahead of the conditions, so that a 304 or 412 carries the validators too.
  if (!file.lastModified().empty()) response.headers.set("Last-Modified", file.lastModified());
  const Representation sent = represent(request, response, file);
  const std::string_view etag = sent.etag();
  if (!etag.empty()) response.headers.set("ETag", etag);

  Condition match = ifMatch(request, etag);
  // The date is consulted only when If-Match is absent or blank.
  if (match == Condition::none) match = since(request, "If-Unmodified-Since", modified, true);
  if (match == Condition::fails) {
    response.status = 412;
    response.body.clear();
    return;
  }
  const Condition noneMatch = ifNoneMatch(request, etag);
  // If-None-Match, when present, silences If-Modified-Since: with a different tag but an equal
  // date, the condition holds and the content is sent, not a 304.
  const bool notModified = noneMatch == Condition::fails ||
                           (noneMatch == Condition::none &&
                            since(request, "If-Modified-Since", modified, false) == Condition::fails);
  if (notModified && (request.method == "GET" || request.method == "HEAD")) {
    response.headers.remove("Content-Type");
    response.headers.remove("Content-Length");
    response.headers.remove("Content-Encoding");
    response.status = 304;
    response.body.clear();
    return;
  }

  // A type set earlier wins. Otherwise it is worked out from the plain bytes even when a coded
  // form is sent, as the type describes the file and not its coding.
  const std::string type =
      response.headers.has("Content-Type") ? std::string(response.headers.get("Content-Type")) : contentType(name, data);
  response.headers.set("Accept-Ranges", "bytes");

  const std::uint64_t size = data.size();
  const std::string_view rangeHeader = request.headers.get("Range");
  std::vector<ByteRange> ranges;
  RangeOutcome outcome = RangeOutcome::whole;
  // Without a range that applies, the outcome stays whole and the answer is a 200.
  if (!rangeHeader.empty() && rangeApplies(request, modified, etag)) outcome = parseRanges(rangeHeader, size, ranges);
  switch (outcome) {
    case RangeOutcome::invalid:
    case RangeOutcome::noOverlap:
      response.headers.set("Content-Range", "bytes */" + std::to_string(size));
      serveError(response, 416,
                 outcome == RangeOutcome::invalid ? "invalid range" : "invalid range: failed to overlap");
      return;
    case RangeOutcome::whole:
      response.headers.set("Content-Type", type);
      response.status = 200;
      if (sent.coding != Coding::identity) response.headers.set("Content-Encoding", token(sent.coding));
      // The owner goes along with the view because `file` is a by-value parameter and ends with
      // this call.
      response.share(sent.bytes, file.owner());
      return;
    case RangeOutcome::ranges: break;
  }
  response.status = 206;
  if (ranges.size() == 1) {
    response.headers.set("Content-Type", type);
    response.headers.set("Content-Range", contentRange(ranges.front(), size));
    response.body.assign(data.substr(ranges.front().start, ranges.front().length));
    return;
  }
  const std::string separator = boundary();
  response.headers.set("Content-Type", "multipart/byteranges; boundary=" + separator);
  std::string body;
  for (const ByteRange& range : ranges) {
    // Each part repeats the file's own type, since the answer's Content-Type now names the
    // multipart wrapper. The line break after the data belongs to the next separator, not to the
    // range's bytes.
    body += "--" + separator + "\r\nContent-Range: " + contentRange(range, size) + "\r\nContent-Type: " + type +
            "\r\n\r\n";
    body.append(data.substr(range.start, range.length));
    body += "\r\n";
  }
  body += "--" + separator + "--\r\n";
  response.body = std::move(body);
}

}  // namespace wardmere::http
