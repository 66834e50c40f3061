// The password rule, tokens and token hashing.
#include <gtest/gtest.h>

#include <set>

#include "internal/auth/auth.hpp"
#include "internal/auth/password.hpp"

namespace wardmere::auth {
namespace {

TEST(PasswordTest, Rule) {
  // One emoji takes four bytes in UTF-8, so 18 of them fill the 72 bytes exactly while counting as
  // just 18 characters.
  std::string emoji18;
  for (int i = 0; i < 18; ++i) emoji18 += "\xF0\x9F\x98\x80";
  // The minimum counts characters and the maximum counts bytes: seven two-byte letters fail
  // although they take 14 bytes, and 19 characters fail once they reach 73 bytes. The malformed
  // rows start with eight good letters, so length alone would let them pass.
  const struct {
    const char* name;
    std::string password;
    bool valid;
  } cases[] = {
      {"8 ASCII characters", "abcdefgh", true},
      {"7 ASCII characters", "abcdefg", false},
      {"empty", "", false},
      {"8 two-byte characters", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", true},
      {"7 two-byte characters (14 bytes)", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", false},
      {"72 bytes", std::string(72, 'x'), true},
      {"73 bytes", std::string(73, 'x'), false},
      {"72 bytes in 18 characters", emoji18, true},
      {"73 bytes in 19 characters", emoji18 + "x", false},
      {"invalid UTF-8", "abcdefgh\xFF", false},
      {"truncated sequence", "abcdefgh\xC3", false},
      {"encoded surrogate", "abcdefgh\xED\xA0\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(validPassword(c.password), c.valid) << c.name;
}

TEST(PasswordTest, TokensAreRandomLowerCaseHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const auto token = Token();
    // 64 hex digits carry 32 bytes, or 256 bits.
    ASSERT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(PasswordTest, HashIsSha256Hex) {
  EXPECT_EQ(Hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Hash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(PasswordTest, BcryptFormAndCheck) {
  const auto hash = hashPassword("correct horse");
  EXPECT_EQ(hash.size(), 60u);
  EXPECT_EQ(hash.substr(0, 7), "$2a$12$");
  EXPECT_TRUE(checkPassword("correct horse", hash));
  EXPECT_FALSE(checkPassword("correct horsE", hash));
  // A stored value that is not a bcrypt string gives a plain false, not an exception.
  EXPECT_FALSE(checkPassword("correct horse", "not a hash"));
  EXPECT_FALSE(checkPassword("correct horse", ""));
  EXPECT_EQ(dummyHash().substr(0, 7), "$2a$12$");
  // Equal addresses show that the hash is made once and handed out by reference, so later calls
  // don't pay for bcrypt again.
  EXPECT_EQ(&dummyHash(), &dummyHash());
}

}  // namespace
}  // namespace wardmere::auth
