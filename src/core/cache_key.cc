#include "core/cache_key.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <nlohmann/json.hpp>

namespace tandrel {

namespace {

// OpenSSL frees its tables from an exit handler by default, while a worker
// may still be hashing (a waveform's cache key during shutdown): the process
// then crashes on its way out. The tables are left to the process's end
// instead; this runs at load, before anything else starts OpenSSL.
const bool kOpenSslKeptUntilExit = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

std::string digestHex(std::string_view bytes, const EVP_MD* kind) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, kind, nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) { return digestHex(bytes, EVP_sha256()); }

std::string sha1Hex(std::string_view bytes) { return digestHex(bytes, EVP_sha1()); }

std::string cacheKeyOf(const Json& values) {
  // Invalid UTF-8 in a prompt must not fail the key: it is replaced.
  return sha256Hex(values.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace tandrel
