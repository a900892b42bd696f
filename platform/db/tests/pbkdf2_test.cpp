/*
 * Checks the module's PBKDF2-HMAC-SHA256 in three ways: against a published vector, against
 * OpenSSL's PKCS5_PBKDF2_HMAC over a grid of inputs, and on arguments it must refuse. Both
 * derivations get the same password, salt, rounds and length, and their outputs are compared byte
 * for byte. The tests share no state apart from the hex helper, which turns key bytes into
 * readable text.
 */
#include "platform/db/pbkdf2.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

namespace {

// The high half of a byte comes first, so 0xac gives "ac", the order in which the expected strings
// are written.
std::string Pbkdf2Hex(const std::vector<unsigned char>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The published vector (RFC 7914, section 11): one round, two blocks.
TEST(Pbkdf2, PublishedVector) {
  const std::string password = "passwd", salt = "salt";
  // SHA-256 yields 32 bytes a block, so 64 bytes make the second row of the expected hex depend on
  // the block index being counted on correctly.
  std::vector<unsigned char> out(64);
  ASSERT_TRUE(platform::db::pbkdf2HmacSha256(password.data(), password.size(),
                                             reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), 1,
                                             out.data(), out.size()));
  EXPECT_EQ(Pbkdf2Hex(out),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
}

// The same bytes as the general library call, for keys shorter than, as
// long as and longer than a hash block, empty and long salts, one to many
// rounds, and outputs of part of a block to several blocks.
TEST(Pbkdf2, SameAsLibraryDerivation) {
  // HMAC-SHA256 pads a key to 64 bytes and hashes a longer one first, so 64 and 65 lie on either
  // side of that switch. The 0xfe bytes would expose a mix-up of signed and unsigned chars.
  const std::vector<std::string> passwords = {"", "a", "口令123", std::string(64, 'k'), std::string(65, 'k'),
                                              std::string(200, '\xfe')};
  // The derivation appends a 4-byte block index to the salt. With 55 bytes that makes 59, and
  // SHA-256's 9 bytes of least padding bring it to 68, which spills into another 64-byte hash
  // block; 16 bytes of salt still fit in one.
  const std::vector<std::string> salts = {"", std::string(16, '\x01'), std::string(55, 's'), std::string(120, 'x')};
  const std::vector<int> rounds = {1, 2, 3, 1000};
  // 33 takes a single byte from the second block, and 100 is three whole blocks plus 4 bytes, so
  // cutting the last block short is covered too.
  const std::vector<std::size_t> lengths = {1, 20, 32, 33, 64, 100};
  for (const std::string& password : passwords)
    for (const std::string& salt : salts)
      for (int n : rounds)
        for (std::size_t length : lengths) {
          std::vector<unsigned char> fast(length), library(length);
          const auto* s = reinterpret_cast<const unsigned char*>(salt.data());
          ASSERT_TRUE(platform::db::pbkdf2HmacSha256(password.data(), password.size(), s, salt.size(), n,
                                                     fast.data(), length));
          ASSERT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), s,
                                      static_cast<int>(salt.size()), n, EVP_sha256(), static_cast<int>(length),
                                      library.data()),
                    1);
          EXPECT_EQ(Pbkdf2Hex(fast), Pbkdf2Hex(library))
              << "password " << password.size() << " salt " << salt.size() << " rounds " << n << " length " << length;
        }
  // The rounds the program's files and operators use.
  const std::string password = "口令", salt(16, '\x5a');
  std::vector<unsigned char> fast(32), library(32);
  const auto* s = reinterpret_cast<const unsigned char*>(salt.data());
  ASSERT_TRUE(platform::db::pbkdf2HmacSha256(password.data(), password.size(), s, salt.size(), 100000, fast.data(),
                                             fast.size()));
  ASSERT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), s, 16, 100000, EVP_sha256(), 32,
                              library.data()),
            1);
  EXPECT_EQ(fast, library);
}

TEST(Pbkdf2, RefusesNoRoundsOrNoOutput) {
  // The calls below have a valid password and salt, so the refusal can only come from the rounds
  // (0 and -5) or from the output length of 0.
  unsigned char out[32] = {};
  const unsigned char salt[4] = {1, 2, 3, 4};
  EXPECT_FALSE(platform::db::pbkdf2HmacSha256("pw", 2, salt, 4, 0, out, sizeof out));
  EXPECT_FALSE(platform::db::pbkdf2HmacSha256("pw", 2, salt, 4, -5, out, sizeof out));
  EXPECT_FALSE(platform::db::pbkdf2HmacSha256("pw", 2, salt, 4, 1, out, 0));
}

}  // namespace
