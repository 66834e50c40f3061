// Choosing the answer's coding, and the media types worth coding.
#include "internal/http/content_coding.hpp"

#include "internal/common/ascii.hpp"
#include "internal/http/header_lists.hpp"
#include "internal/http/message.hpp"

namespace wardmere::http {

// Picks the coding for an answer from the client's weights, names it for the header, derives the
// matching entity tag and tells which media types are worth coding. A coding that is not offered
// gets a negative weight, so it fails the same above-zero test as one the client refuses.
Coding negotiate(std::string_view acceptEncoding, bool brotliOffered, bool gzipOffered) {
  CodingWeights weights = weighCodings(acceptEncoding);
  if (!brotliOffered) weights.brotli = -1;
  if (!gzipOffered) weights.gzip = -1;
  if (weights.brotli > 0 && weights.brotli >= weights.gzip) return Coding::brotli;
  if (weights.gzip > 0) return Coding::gzip;
  return Coding::identity;
}

std::string_view token(Coding coding) {
  switch (coding) {
    case Coding::identity: return {};
    case Coding::gzip: return "gzip";
    case Coding::brotli: return "br";
  }
  return {};
}

// The suffix goes inside the closing quote: "abc" in gzip becomes "abc-gzip". A tag that does not
// end in a quote is returned unchanged.
std::string codedTag(std::string_view etag, Coding coding) {
  std::string tag(etag);
  if (coding != Coding::identity && tag.size() >= 2 && tag.back() == '"') {
    tag.insert(tag.size() - 1, "-" + std::string(token(coding)));
  }
  return tag;
}

bool compressibleType(std::string_view contentType) {
  // Parameters are cut off, so "application/json; charset=utf-8" is compared as
  // "application/json"; without a semicolon the whole string is kept.
  const std::string_view type = contentType.substr(0, contentType.find(';'));
  if (type.starts_with("text/")) return true;
  for (const std::string_view listed : {"application/json", "application/javascript", "application/manifest+json",
                                        "application/xml", "application/wasm"}) {
    if (ascii::equalsIgnoringCase(type, listed)) return true;
  }
  return false;
}

}  // namespace wardmere::http
