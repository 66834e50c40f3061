// The one JSON request decoder every handler uses.
#include "internal/http/decode.hpp"

#include "internal/common/json_read.hpp"

namespace wardmere::http {

Result<boost::json::value> readJson(Request& request) {
  auto body = request.readBody(maxBodyBytes);
  if (!body) return fail(body.error());
  return json::parseOne(*body);
}

}  // namespace wardmere::http
