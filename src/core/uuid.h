#pragma once

#include <string>

namespace tandrel {

// A random version-4 UUID text (lower-case, 36 characters) from 16 bytes of
// OpenSSL's RAND_bytes. Thread-safe.
std::string newUuidV4();

}  // namespace tandrel
