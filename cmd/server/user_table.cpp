// The account list that -list-users prints.
#include "cmd/server/user_table.hpp"

#include <algorithm>
#include <chrono>

#include "internal/common/flags.hpp"
#include "internal/common/timefmt.hpp"

namespace wardmere::server {

namespace {

// Builds the account list as one tab-separated string. Account texts pass through a helper that
// marks empty values and quotes those that could be mistaken for that mark or break the columns;
// the sign-in time is formatted here and skips it.
std::string field(std::string_view value) {
  if (value.empty()) return "-";
  const bool plain = value.front() != '-' && value.front() != '"' &&
                     std::none_of(value.begin(), value.end(), [](char c) {
                       // Where char is signed, bytes of non-ASCII letters are negative and would
                       // count as below 0x20; the cast keeps such names unquoted.
                       const auto byte = static_cast<unsigned char>(c);
                       return byte < 0x20 || byte == 0x7f;
                     });
  return plain ? std::string(value) : quote(value);
}

}  // namespace

std::string userTable(const std::vector<auth::Account>& accounts) {
  std::string table = "USERNAME\tROLE\tPLAYER\tFACTION\tLAST SIGN-IN\n";
  for (const auth::Account& account : accounts) {
    const std::string lastLogin =
        account.LastLogin ? timefmt::formatSeconds(timefmt::Time(std::chrono::seconds(*account.LastLogin))) : "never";
    for (const std::string& part : {field(account.Username), field(account.Role), field(account.PlayerID),
                                    field(account.Faction), lastLogin}) {
      table += part;
      table += '\t';
    }
    // Five parts leave five tabs; the last one becomes the line end.
    table.back() = '\n';
  }
  return table;
}

}  // namespace wardmere::server
