#include "core/uuid.h"

#include <openssl/rand.h>

#include <array>
#include <random>
#include <stdexcept>

namespace tandrel {

std::string newUuidV4() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), int(b.size())) != 1) throw std::runtime_error("RAND_bytes failed");
  b[6] = (b[6] & 0x0F) | 0x40;  // version 4
  b[8] = (b[8] & 0x3F) | 0x80;  // RFC 4122 variant
  // Lower-case hex with dashes after bytes 4, 6, 8 and 10; written by hand,
  // since ids are made for every segment of every parsed text.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  id.reserve(36);
  for (size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += kHex[b[i] >> 4];
    id += kHex[b[i] & 0x0F];
  }
  return id;
}

}  // namespace tandrel
