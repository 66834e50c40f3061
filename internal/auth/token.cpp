// Random session tokens and the hashes under which they are stored.
#include <botan/hash.h>
#include <botan/hex.h>
#include <botan/system_rng.h>

#include <array>
#include <cstdint>

#include "internal/auth/auth.hpp"

namespace wardmere::auth {

// Makes session tokens of 32 system random bytes, written as 64 lowercase hex digits, and hashes
// text with unsalted SHA-256, so that the same token always gives the same hash and a session can
// be found by it.
std::string Token() {
  std::array<std::uint8_t, 32> bytes{};
  Botan::system_rng().randomize(bytes.data(), bytes.size());
  return Botan::hex_encode(bytes.data(), bytes.size(), false);
}

std::string Hash(std::string_view text) {
  auto sha256 = Botan::HashFunction::create_or_throw("SHA-256");
  sha256->update(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const auto digest = sha256->final();
  return Botan::hex_encode(digest.data(), digest.size(), false);
}

}  // namespace wardmere::auth
