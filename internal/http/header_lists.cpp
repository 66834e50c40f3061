// Each request-header list parsed in one place, on the one list splitter.
#include "internal/http/header_lists.hpp"

#include <algorithm>
#include <charconv>

#include "internal/common/ascii.hpp"

namespace wardmere::http {

// Parses the list-valued request headers into plain values: coding weights, byte ranges, entity
// tag matches and forwarding hops. Each list goes through eachListItem with a callback that
// returns true to go on and false to stop, and the walk's own result tells whether it was stopped.
// Weights are whole thousandths, so no floating point is involved. Text results are views into the
// header, which must outlive them.
std::optional<int> qvalue(std::string_view text) {
  if (text.empty() || text.size() > 5 || (text[0] != '0' && text[0] != '1')) return std::nullopt;
  int value = (text[0] - '0') * 1000;
  if (text.size() == 1) return value;
  if (text[1] != '.') return std::nullopt;
  // Each digit counts a tenth of the one before: "0.85" gives 800 + 50 = 850. The length limit of
  // five allows three decimals, and "1.5" reaches 1500 and is refused below.
  int scale = 100;
  for (const char digit : text.substr(2)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value += (digit - '0') * scale;
    scale /= 10;
  }
  if (value > 1000) return std::nullopt;
  return value;
}

// An item with a malformed weight is skipped and the rest still count. "gzip;q=0.5, *;q=0.1" gives
// gzip 500 and brotli 100.
CodingWeights weighCodings(std::string_view acceptEncoding) {
  CodingWeights named;
  int wildcard = -1;
  eachListItem(acceptEncoding, ',', [&](std::string_view item) {
    const auto semicolon = item.find(';');
    const std::string_view name = trimBlanks(item.substr(0, semicolon));
    int weight = 1000;
    if (semicolon != std::string_view::npos) {
      std::string_view parameters = trimBlanks(item.substr(semicolon + 1));
      if (parameters.size() < 2 || (parameters[0] != 'q' && parameters[0] != 'Q')) return true;
      parameters = trimBlanks(parameters.substr(1));
      if (!parameters.starts_with('=')) return true;
      const auto parsed = qvalue(trimBlanks(parameters.substr(1)));
      if (!parsed) return true;
      weight = *parsed;
    }
    if (ascii::equalsIgnoringCase(name, "br")) {
      named.brotli = weight;
    } else if (ascii::equalsIgnoringCase(name, "gzip") || ascii::equalsIgnoringCase(name, "x-gzip")) {
      named.gzip = std::max(named.gzip, weight);
    } else if (name == "*") {
      wildcard = weight;
    }
    return true;
  });
  // A negative weight means not named. An explicit q=0 is 0, so the wildcard does not override
  // that refusal.
  if (named.brotli < 0) named.brotli = wildcard;
  if (named.gzip < 0) named.gzip = wildcard;
  return named;
}

namespace {

std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty()) return std::nullopt;
  // The whole text must be digits: "12a" stops early and is refused, as is a number too large for
  // 64 bits.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// Appends to ranges, which should arrive empty, and may leave some there even when the outcome is
// invalid or whole. For 1000 bytes, "bytes=0-99,-50" gives offset 0 length 100 and offset 950
// length 50.
RangeOutcome parseRanges(std::string_view header, std::uint64_t size, std::vector<ByteRange>& ranges) {
  constexpr std::string_view prefix = "bytes=";
  if (!header.starts_with(prefix)) return RangeOutcome::invalid;
  header.remove_prefix(prefix.size());
  bool overlap = false;
  const bool wellFormed = eachListItem(header, ',', [&](std::string_view item) {
    const std::string_view spec = trimBlanks(item);
    if (spec.empty()) return true;
    const auto dash = spec.find('-');
    if (dash == std::string_view::npos) return false;
    const std::string_view first = trimBlanks(spec.substr(0, dash));
    const std::string_view last = trimBlanks(spec.substr(dash + 1));
    if (first.empty()) {
      // "-n": the final n bytes.
      const auto suffix = number(last);
      if (!suffix || *suffix == 0) return false;
      // Of an empty representation no byte can be named.
      if (size == 0) return true;
      const std::uint64_t take = std::min(*suffix, size);
      overlap = true;
      ranges.push_back({size - take, take});
      return true;
    }
    const auto start = number(first);
    if (!start) return false;
    std::uint64_t end = size == 0 ? 0 : size - 1;
    if (!last.empty()) {
      const auto parsed = number(last);
      if (!parsed || *parsed < *start) return false;
      // An end past the file is cut to its last byte: 900-2000 of 1000 bytes becomes 900-999,
      // length 100.
      end = std::min(*parsed, end);
    }
    if (*start < size) {
      overlap = true;
      ranges.push_back({*start, end - *start + 1});
    }
    return true;
  });
  if (!wellFormed) return RangeOutcome::invalid;
  if (ranges.empty()) return overlap ? RangeOutcome::whole : RangeOutcome::noOverlap;
  std::uint64_t total = 0;
  for (const ByteRange& range : ranges) total += range.length;
  // Asking for more than the file holds is served as the whole file.
  if (total > size) return RangeOutcome::whole;
  return RangeOutcome::ranges;
}

bool listsTag(std::string_view list, std::string_view etag, bool weak) {
  if (etag.empty()) return false;
  // The callback stops the walk at a match, so a walk that was cut short means the tag was found.
  return !eachListItem(list, ',', [&](std::string_view raw) {
    std::string_view item = trimBlanks(raw);
    if (item.starts_with("W/")) {
      if (!weak) return true;
      item.remove_prefix(2);
    }
    return item != etag;
  });
}

std::vector<std::string_view> forwardedHops(const Headers& headers) {
  std::vector<std::string_view> hops;
  for (const std::string_view field : headers.values("X-Forwarded-For")) {
    eachListItem(field, ',', [&](std::string_view entry) {
      hops.push_back(entry);
      return true;
    });
  }
  // Forwarded is read only when X-Forwarded-For gave no entry; the two are never mixed.
  if (!hops.empty()) return hops;
  for (const std::string_view field : headers.values("Forwarded")) {
    eachListItem(field, ',', [&](std::string_view element) {
      std::string_view forValue;
      eachListItem(element, ';', [&](std::string_view pair) {
        const auto equals = pair.find('=');
        if (equals != std::string_view::npos && ascii::equalsIgnoringCase(trimBlanks(pair.substr(0, equals)), "for")) {
          forValue = pair.substr(equals + 1);
        }
        return true;
      });
      // An element without a "for" still adds an empty hop, so that positions in the chain are
      // kept.
      hops.push_back(forValue);
      return true;
    });
  }
  return hops;
}

}  // namespace wardmere::http
