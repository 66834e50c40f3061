// Reading the subprotocols and permessage-deflate offers of a WebSocket handshake.
#include "internal/api/feed/handshake_offers.hpp"

#include <set>

#include "internal/api/feed/deflate.hpp"

namespace wardmere::api::feed {

namespace {

constexpr std::string_view blanks = " \t";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// `text` cut at each `separator` outside double quotes.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (quoted && text[i] == '\\') {
      ++i;  // an escaped character
      continue;
    }
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (text[i] == separator && !quoted) {
      parts.push_back(trim(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  parts.push_back(trim(text.substr(std::min(start, text.size()))));
  return parts;
}

// A window size as the extension writes it: 8 to 15, no leading zero,
// possibly quoted.
std::optional<int> windowBits(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  if (value.empty() || value.size() > 2 || value.front() == '0') return std::nullopt;
  int bits = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    bits = bits * 10 + (c - '0');
  }
  if (bits < 8 || bits > 15) return std::nullopt;
  return bits;
}

// Whether one permessage-deflate offer's parameters can be honoured.
bool honourable(const std::vector<std::string_view>& parameters) {
  std::set<std::string_view> seen;
  for (const std::string_view parameter : parameters) {
    const auto equals = parameter.find('=');
    const std::string_view name = trim(parameter.substr(0, equals));
    const std::optional<std::string_view> value =
        equals == std::string_view::npos ? std::nullopt : std::optional(trim(parameter.substr(equals + 1)));
    if (!seen.insert(name).second) return false;
    if (name == "server_no_context_takeover" || name == "client_no_context_takeover") {
      if (value) return false;
    } else if (name == "server_max_window_bits") {
      const auto bits = value ? windowBits(*value) : std::nullopt;
      if (!bits || *bits < deflateWindowBits) return false;
    } else if (name == "client_max_window_bits") {
      // Without a value the client only says it could use a smaller window.
      if (value && !windowBits(*value)) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

bool offersSubprotocol(const std::vector<std::string_view>& headerValues, std::string_view name) {
  for (const std::string_view value : headerValues) {
    for (const std::string_view offered : split(value, ',')) {
      if (offered == name) return true;
    }
  }
  return false;
}

std::optional<std::string> acceptDeflate(const std::vector<std::string_view>& headerValues) {
  for (const std::string_view value : headerValues) {
    for (const std::string_view offer : split(value, ',')) {
      auto parts = split(offer, ';');
      if (parts.front() != "permessage-deflate") continue;
      parts.erase(parts.begin());
      if (!honourable(parts)) continue;
      // No history on either side: the server's messages are shared, and the
      // client's are inflated one at a time only to be counted.
      return "permessage-deflate; server_no_context_takeover; client_no_context_takeover";
    }
  }
  return std::nullopt;
}

}  // namespace wardmere::api::feed
