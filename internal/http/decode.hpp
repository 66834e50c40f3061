// Decoding a request body as exactly one JSON value, within the body limit.
#pragma once

#include <boost/json/value.hpp>
#include <cstddef>

#include "internal/http/message.hpp"
#include "internal/common/error.hpp"

namespace wardmere::http {

// The largest request body a JSON handler reads.
inline constexpr std::size_t maxBodyBytes = 4194304;

// Reads the body, at most maxBodyBytes, as exactly one JSON value followed by
// nothing but white space.
Result<boost::json::value> readJson(Request& request);

// readJson, then the record's own decode (members it does not know are
// ignored; a member of the wrong JSON type fails). Callers answer any failure
// with a 400 of their own; the error text is not for clients.
template <typename T>
Status decode(Request& request, T& target) {
  auto value = readJson(request);
  if (!value) return fail(value.error());
  return decode(*value, target);
}

}  // namespace wardmere::http
