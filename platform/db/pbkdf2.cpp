#include "platform/db/pbkdf2.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cstdint>
#include <cstring>

// The one-block hash steps (SHA256_Init, SHA256_Transform...) are marked
// deprecated since OpenSSL 3.0 in favour of the EVP interface, which has no
// way to start from a saved state without copying a context each time. They
// remain part of the library's interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace platform::db {

namespace {

constexpr std::size_t kShaBlock = 64;
constexpr std::size_t kShaDigest = 32;

// The hash state's words as the digest's bytes (big-endian).
void Sha256StateBytes(const SHA256_CTX& ctx, unsigned char* out) {
  for (int i = 0; i < 8; ++i) {
    const std::uint32_t v = ctx.h[i];
    out[4 * i] = static_cast<unsigned char>(v >> 24);
    out[4 * i + 1] = static_cast<unsigned char>(v >> 16);
    out[4 * i + 2] = static_cast<unsigned char>(v >> 8);
    out[4 * i + 3] = static_cast<unsigned char>(v);
  }
}

}  // namespace

bool pbkdf2HmacSha256(const void* password, std::size_t passwordLen, const unsigned char* salt,
                      std::size_t saltLen, int rounds, unsigned char* out, std::size_t outLen) {
  if (rounds < 1 || outLen == 0) return false;
  // HMAC's key block: a key longer than a block is hashed first.
  unsigned char key[kShaBlock] = {};
  if (passwordLen > kShaBlock) {
    if (!SHA256(static_cast<const unsigned char*>(password), passwordLen, key)) return false;
  } else if (passwordLen > 0) {
    std::memcpy(key, password, passwordLen);
  }
  unsigned char pad[kShaBlock];
  SHA256_CTX inner, outer;
  for (std::size_t i = 0; i < kShaBlock; ++i) pad[i] = static_cast<unsigned char>(key[i] ^ 0x36);
  bool ok = SHA256_Init(&inner) == 1 && SHA256_Update(&inner, pad, kShaBlock) == 1;
  for (std::size_t i = 0; i < kShaBlock; ++i) pad[i] = static_cast<unsigned char>(key[i] ^ 0x5c);
  ok = ok && SHA256_Init(&outer) == 1 && SHA256_Update(&outer, pad, kShaBlock) == 1;

  // A round's message (a digest) after the key block, padded to one block:
  // the digest, the end bit, and the length of key block and digest in bits.
  unsigned char block[kShaBlock] = {};
  block[kShaDigest] = 0x80;
  constexpr std::uint64_t kBits = (kShaBlock + kShaDigest) * 8;
  for (int i = 0; i < 8; ++i) block[kShaBlock - 1 - i] = static_cast<unsigned char>(kBits >> (8 * i));

  unsigned char u[kShaDigest], t[kShaDigest];
  SHA256_CTX ctx;
  for (std::uint32_t index = 1; ok && outLen > 0; ++index) {
    // U1 = HMAC(password, salt || INT(index)).
    const unsigned char be[4] = {static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                                 static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
    ctx = inner;
    ok = SHA256_Update(&ctx, salt, saltLen) == 1 && SHA256_Update(&ctx, be, 4) == 1 && SHA256_Final(u, &ctx) == 1;
    ctx = outer;
    ok = ok && SHA256_Update(&ctx, u, kShaDigest) == 1 && SHA256_Final(u, &ctx) == 1;
    std::memcpy(t, u, kShaDigest);
    // U2..Un, each the HMAC of the one before, from the saved states.
    for (int r = 1; ok && r < rounds; ++r) {
      std::memcpy(block, u, kShaDigest);
      ctx = inner;
      SHA256_Transform(&ctx, block);
      Sha256StateBytes(ctx, block);
      ctx = outer;
      SHA256_Transform(&ctx, block);
      Sha256StateBytes(ctx, u);
      for (std::size_t i = 0; i < kShaDigest; ++i) t[i] ^= u[i];
    }
    const std::size_t n = outLen < kShaDigest ? outLen : kShaDigest;
    std::memcpy(out, t, n);
    out += n;
    outLen -= n;
  }
  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(pad, sizeof pad);
  OPENSSL_cleanse(block, sizeof block);
  OPENSSL_cleanse(u, sizeof u);
  OPENSSL_cleanse(t, sizeof t);
  OPENSSL_cleanse(&inner, sizeof inner);
  OPENSSL_cleanse(&outer, sizeof outer);
  OPENSSL_cleanse(&ctx, sizeof ctx);
  return ok;
}

}  // namespace platform::db

#pragma GCC diagnostic pop
