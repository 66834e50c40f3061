// Random secrets of this server, made once and kept in its database.
#include "internal/api/state/server_secret.hpp"

#include <botan/hex.h>
#include <botan/system_rng.h>

#include <algorithm>
#include <array>

#include "internal/database/run_statement.hpp"
#include "internal/database/database.hpp"

namespace wardmere::api {

using database::runStatement;

Result<std::vector<std::uint8_t>> serverSecret(database::Database& db, std::string_view name) {
  std::array<std::uint8_t, 32> fresh{};
  Botan::system_rng().randomize(fresh.data(), fresh.size());
  auto connection = db.write();
  // A secret already made stays: only the first insert counts.
  auto made = runStatement(connection, "INSERT OR IGNORE INTO server_secrets(name,value) VALUES(?,?)", name,
                           Botan::hex_encode(fresh.data(), fresh.size(), false));
  if (!made) return std::unexpected(made.error());
  auto row = connection.prepare("SELECT value FROM server_secrets WHERE name=?");
  if (!row) return std::unexpected(row.error());
  row->bind(1, name);
  auto found = row->step();
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::unexpected(Error("server secret missing"));
  const std::string hex = row->text(0);
  // Anything but what this code writes was put there by hand; it is refused, not guessed at.
  const bool readable = hex.size() == 2 * fresh.size() && std::ranges::all_of(hex, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
  if (!readable) return std::unexpected(Error("server secret unreadable"));
  return Botan::hex_decode(hex, false);
}

}  // namespace wardmere::api
