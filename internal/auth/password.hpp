// Password hashing and checking with bcrypt.
#pragma once

#include <string>
#include <string_view>

namespace wardmere::auth {

// bcrypt, version 2a, cost 12: "$2a$12$" and 53 more characters.
std::string hashPassword(std::string_view password);
// Compares in time independent of where the inputs differ; a malformed hash
// never matches.
bool checkPassword(std::string_view password, const std::string& hash);
// A cost-12 hash of a fixed text that is no account's password, made once.
const std::string& dummyHash();

}  // namespace wardmere::auth
