// The Cookie headers of a request and the sign-in bodies: both come from anyone who can reach the public listener.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "internal/api/team/bodies.hpp"
#include "internal/auth/cookie.hpp"
#include "internal/common/json_read.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wardmere;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Headers split at NUL bytes, as a request may carry several.
  auth::RequestCookies cookies;
  for (std::size_t start = 0; start <= bytes.size();) {
    const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
    cookies.Headers.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  for (const char* name : {"pz_session", "a", ""}) {
    if (auto value = cookies.first(name); value && value->size() > bytes.size()) std::abort();
  }
  if (auto value = json::parseOne(bytes)) {
    api::team::Credentials credentials;
    (void)api::team::decode(*value, credentials);
    api::team::TeamAccess access;
    (void)api::team::decode(*value, access);
  }
  return 0;
}
