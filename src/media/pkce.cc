/*
 * Makes random tokens, SHA-256 challenges and percent-encoded values as plain ASCII strings.
 * Tokens and challenges share one base64url encoder, and no state is kept between calls.
 */
#include "media/pkce.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tandrel {
namespace {

std::string base64UrlWithoutPadding(const unsigned char* bytes, size_t size) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string text;
  // The exact length, rounded up: 32 bytes give (128 + 2) / 3 = 43 characters.
  text.reserve((size * 4 + 2) / 3);
  for (size_t i = 0; i < size; i += 3) {
    const size_t left = size - i;
    const uint32_t group = (uint32_t(bytes[i]) << 16) |
                           (left > 1 ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (left > 2 ? uint32_t(bytes[i + 2]) : 0);
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    // A short last group yields one character more than it has bytes: the single byte 0xFF gives
    // "_w".
    if (left > 1) text += kAlphabet[(group >> 6) & 63];
    if (left > 2) text += kAlphabet[group & 63];
  }
  return text;
}

}  // namespace

std::string randomUrlSafeToken(size_t byteCount) {
  std::vector<unsigned char> bytes(byteCount);
  // An unchecked failure would turn the zero-filled buffer into a predictable token.
  if (RAND_bytes(bytes.data(), int(bytes.size())) != 1) {
    throw std::runtime_error("the secure random source failed");
  }
  return base64UrlWithoutPadding(bytes.data(), bytes.size());
}

std::string codeChallengeOf(std::string_view verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  return base64UrlWithoutPadding(digest.data(), digest.size());
}

std::string percentEncode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : value) {
    // Where char is signed, bytes from 0x80 up are negative and would index kHex out of range.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      encoded += c;
    } else {
      encoded += '%';
      // High half first: a space (0x20) becomes %20.
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

}  // namespace tandrel
