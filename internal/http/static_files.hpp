// Serving files: conditional requests, byte ranges, precompressed forms and error pages.
#pragma once

#include <optional>
#include <string_view>

#include "internal/http/files.hpp"
#include "internal/http/message.hpp"

namespace wardmere::http {

// Serves `file`, opened under the relative, cleaned `name`: content type from
// the extension, conditional requests from the entity tag and the modification
// time, byte ranges, and the file's precompressed forms as the client accepts
// them (never for a byte range). A request path ending in "/index.html" is redirected to its folder.
// A missing file, a folder, an unsafe name or a file that may not be served
// (not regular, or outside the folder) is 404, a read failure 500;
// error answers drop the caching headers set before.
void serveFile(const Request& request, Response& response, std::string_view name,
               std::expected<OpenedFile, OpenError> file);

// The body and status for one file's contents under the request's
// conditional and range headers.
void serveContent(const Request& request, Response& response, std::string_view name, OpenedFile file);

// plainError after removing Cache-Control, Content-Encoding, Etag and
// Last-Modified, so that an error is never cached as the file.
void serveError(Response& response, unsigned status, std::string_view text);

}  // namespace wardmere::http
