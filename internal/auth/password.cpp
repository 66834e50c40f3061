// Password hashing and checking with bcrypt.
#include "internal/auth/password.hpp"

#include <botan/bcrypt.h>
#include <botan/system_rng.h>

#include "internal/auth/auth.hpp"
#include "internal/common/utf8.hpp"

namespace wardmere::auth {

bool validPassword(std::string_view password) {
  // This limit is in bytes, since bcrypt uses no more than 72 of them.
  if (password.size() > 72) return false;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < password.size();) {
    const auto decoded = utf8::decode(password, at);
    if (decoded.rune < 0) return false;
    // Steps by whole code points, so eight two-byte letters count as 8 characters, not 16.
    at += decoded.size;
    ++characters;
  }
  return characters >= 8;
}

std::string hashPassword(std::string_view password) {
  return Botan::generate_bcrypt(std::string(password), Botan::system_rng(), 12, 'a');
}

bool checkPassword(std::string_view password, const std::string& hash) {
  try {
    return Botan::check_bcrypt(std::string(password), hash);
  } catch (const std::exception&) {
    // Botan throws on a hash it cannot parse; that is a plain mismatch here.
    return false;
  }
}

const std::string& dummyHash() {
  // The first caller pays for a full bcrypt run; later calls return the same string.
  static const std::string hash = hashPassword("wardmere-no-account-password");
  return hash;
}

}  // namespace wardmere::auth
