/*
 * Chooses between brotli, gzip and no coding from an Accept-Encoding header, and labels the
 * choice. weigh() reduces the header to one weight per coding; negotiate() drops what the caller
 * does not offer and compares the rest. The resulting Coding then feeds token() and codedTag().
 */
#include "internal/http/content_coding.hpp"

#include <algorithm>
#include <optional>

#include "internal/http/message.hpp"

namespace wardmere::http {

namespace {

// A qvalue in thousandths: "1", "1.000", "0.5"; nullopt when malformed.
std::optional<int> qvalue(std::string_view text) {
  // Five characters allow at most three decimals, so scale is still at least 1 for the last digit.
  if (text.empty() || text.size() > 5 || (text[0] != '0' && text[0] != '1')) return std::nullopt;
  int value = (text[0] - '0') * 1000;
  if (text.size() == 1) return value;
  if (text[1] != '.') return std::nullopt;
  int scale = 100;
  for (const char digit : text.substr(2)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    // "0.25" adds 2 * 100 and 5 * 10, giving 250.
    value += (digit - '0') * scale;
    scale /= 10;
  }
  // Catches forms such as "1.5", which add up to 1500.
  if (value > 1000) return std::nullopt;
  return value;
}

// Weights (thousandths) that the header gives brotli and gzip; -1 when the
// header does not speak of them.
struct Weights {
  int brotli = -1;
  int gzip = -1;
};

Weights weigh(std::string_view header) {
  Weights named;
  int wildcard = -1;
  while (!header.empty()) {
    const auto comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    const auto semicolon = item.find(';');
    const std::string_view name = trimBlanks(item.substr(0, semicolon));
    int weight = 1000;
    if (semicolon != std::string_view::npos) {
      std::string_view parameters = trimBlanks(item.substr(semicolon + 1));
      if (parameters.size() < 2 || (parameters[0] != 'q' && parameters[0] != 'Q')) continue;
      parameters = trimBlanks(parameters.substr(1));
      if (!parameters.starts_with('=')) continue;
      const auto parsed = qvalue(trimBlanks(parameters.substr(1)));
      if (!parsed) continue;  // a malformed weight makes the item meaningless
      weight = *parsed;
    }
    if (equalFold(name, "br")) {
      named.brotli = weight;
    } else if (equalFold(name, "gzip") || equalFold(name, "x-gzip")) {
      // Two names share this weight and the higher wins: "gzip;q=0, x-gzip" gives 1000.
      named.gzip = std::max(named.gzip, weight);
    } else if (name == "*") {
      wildcard = weight;
    }
  }
  // The wildcard fills only codings that were not named, so "gzip;q=0, *" still refuses gzip while
  // brotli gets 1000.
  if (named.brotli < 0) named.brotli = wildcard;
  if (named.gzip < 0) named.gzip = wildcard;
  return named;
}

}  // namespace

Coding negotiate(std::string_view acceptEncoding, bool brotliOffered, bool gzipOffered) {
  Weights weights = weigh(acceptEncoding);
  if (!brotliOffered) weights.brotli = -1;
  if (!gzipOffered) weights.gzip = -1;
  // A tie goes to brotli; "gzip, br;q=0.5" compares 500 with 1000 and falls through to gzip.
  // Weights of 0 and -1 both rule a coding out.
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

std::string codedTag(std::string_view etag, Coding coding) {
  std::string tag(etag);
  if (coding != Coding::identity && tag.size() >= 2 && tag.back() == '"') {
    // Inserted inside the closing quote, so "abc" in quotes becomes "abc-br" and each coded form
    // has its own tag.
    tag.insert(tag.size() - 1, "-" + std::string(token(coding)));
  }
  return tag;
}

bool compressibleType(std::string_view contentType) {
  // Cuts off parameters such as a charset; without a semicolon the whole string is kept.
  const std::string_view type = contentType.substr(0, contentType.find(';'));
  if (type.starts_with("text/")) return true;
  for (const std::string_view listed : {"application/json", "application/javascript", "application/manifest+json",
                                        "application/xml", "application/wasm"}) {
    if (equalFold(type, listed)) return true;
  }
  return false;
}

}  // namespace wardmere::http
