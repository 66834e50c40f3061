// The key under which rooms of the same names share one loot list.
#include <algorithm>

#include <botan/hash.h>
#include <botan/hex.h>

#include "internal/common/lower_case.hpp"
#include "internal/loot/loot.hpp"

namespace wardmere::loot {

// Lowercases the names, sorts them and drops repeats before hashing, so that order, letter case
// and duplicates do not change the key, which is the SHA-256 digest as 64 lowercase hex digits.
std::string RoomKey(std::span<const std::string> rooms) {
  std::vector<std::string> names;
  names.reserve(rooms.size());
  for (const std::string& room : rooms) names.push_back(utf8::lowerCase(room));
  std::ranges::sort(names);
  const auto repeated = std::ranges::unique(names);
  names.erase(repeated.begin(), repeated.end());

  std::string joined;
  for (std::size_t index = 0; index < names.size(); ++index) {
    // The zero byte keeps the sets ab, c and a, bc from joining to the same bytes.
    if (index > 0) joined.push_back('\0');
    joined.append(names[index]);
  }
  const std::unique_ptr<Botan::HashFunction> sha256 = Botan::HashFunction::create_or_throw("SHA-256");
  sha256->update(reinterpret_cast<const std::uint8_t*>(joined.data()), joined.size());
  const Botan::secure_vector<std::uint8_t> digest = sha256->final();
  return Botan::hex_encode(digest.data(), digest.size(), false);
}

}  // namespace wardmere::loot
