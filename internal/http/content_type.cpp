// The media type of a file from its extension, or sniffed from its first bytes.
#include "internal/http/content_type.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "internal/common/ascii.hpp"

namespace wardmere::http {

namespace {

// Finds a file's media type by its extension in this table, and falls back to the leading bytes of
// the content when the name has no extension or an unlisted one. The lookup is a binary search
// with a lowercased key, so entries must stay sorted by extension, in lower case and with the dot,
// and the array size must match their number: unfilled entries would sit at the end with empty
// keys and break the order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> types{{
    {".avif", "image/avif"},
    {".css", "text/css; charset=utf-8"},
    {".gif", "image/gif"},
    {".htm", "text/html; charset=utf-8"},
    {".html", "text/html; charset=utf-8"},
    {".ico", "image/vnd.microsoft.icon"},
    {".jpeg", "image/jpeg"},
    {".jpg", "image/jpeg"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".pdf", "application/pdf"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".txt", "text/plain; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".webmanifest", "application/manifest+json"},
    {".webp", "image/webp"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".xml", "text/xml; charset=utf-8"},
}};

// Signatures are tried before the text checks, and whatever matches nothing is split into binary
// or plain text. Empty content has no binary byte and comes out as plain text.
std::string_view sniff(std::string_view content) {
  content = content.substr(0, 512);
  if (content.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (content.starts_with("\xff\xd8\xff")) return "image/jpeg";
  if (content.starts_with("GIF87a") || content.starts_with("GIF89a")) return "image/gif";
  // Bytes 4 to 7 of a RIFF file hold its size and differ from file to file, so they are skipped.
  if (content.size() >= 14 && content.starts_with("RIFF") && content.substr(8, 6) == "WEBPVP") return "image/webp";
  if (content.starts_with("%PDF-")) return "application/pdf";
  // Blanks are skipped only for the HTML checks; the binary test below still sees the content from
  // its start.
  std::string_view text = content;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                           text.front() == '\r' || text.front() == '\f')) {
    text.remove_prefix(1);
  }
  if (ascii::startsWithIgnoringCase(text, "<!doctype html") || ascii::startsWithIgnoringCase(text, "<html") ||
      ascii::startsWithIgnoringCase(text, "<head") || ascii::startsWithIgnoringCase(text, "<body")) {
    return "text/html; charset=utf-8";
  }
  const bool binary = std::any_of(content.begin(), content.end(), [](char c) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed and count as
    // binary, which would misjudge UTF-8 text.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x08 || byte == 0x0b || (byte >= 0x0e && byte <= 0x1a) || (byte >= 0x1c && byte <= 0x1f);
  });
  return binary ? "application/octet-stream" : "text/plain; charset=utf-8";
}

}  // namespace

std::string contentType(std::string_view name, std::string_view content) {
  // Only the last path segment counts, so a dot in a directory name, as in "v1.2/README", is not
  // taken for an extension.
  const auto slash = name.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const auto dot = base.find_last_of('.');
  if (dot != std::string_view::npos) {
    const std::string extension = ascii::lowered(base.substr(dot));
    const auto found = std::lower_bound(types.begin(), types.end(), extension,
                                        [](const auto& entry, const std::string& key) { return entry.first < key; });
    // The search gives the first entry not below the key, which need not be equal: ".gz" lands on
    // ".htm" and must go on to sniffing.
    if (found != types.end() && found->first == extension) return std::string(found->second);
  }
  return std::string(sniff(content));
}

}  // namespace wardmere::http
