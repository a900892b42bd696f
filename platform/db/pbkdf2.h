#pragma once
// PBKDF2 with HMAC-SHA-256 (RFC 8018), the derivation that checks the
// passwords of the data files and of the operators.
//
// The result is the standard one, byte for byte, for the same password,
// salt and rounds: the rounds are all made, so a derivation costs an
// attacker what it did. It only leaves out what the general-purpose library
// call repeats at every round (copying, allocating and wiping two hash
// contexts): the key's inner and outer hash states are computed once, and
// each round hashes its one block from them. That makes a derivation of
// 100,000 rounds about three times faster, which a user waits for at every
// login.

#include <cstddef>

namespace platform::db {

// Writes `outLen` bytes derived from the password and the salt in `rounds`
// rounds (at least 1) to `out`. False when rounds or outLen is not positive,
// or the hash is not available.
bool pbkdf2HmacSha256(const void* password, std::size_t passwordLen, const unsigned char* salt,
                      std::size_t saltLen, int rounds, unsigned char* out, std::size_t outLen);

}  // namespace platform::db
