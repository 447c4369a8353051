#include "core/line_splitter.h"

#include <glib.h>

namespace tandrel {
namespace {

// The length of the well-formed sequence starting at p (size bytes left), or,
// when it is ill-formed, minus the length of its maximal subpart (the longest prefix
// that could still begin a well-formed sequence, at least one byte).
int sequenceLength(const unsigned char* p, size_t size) {
  const unsigned char lead = p[0];
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  int i = 1;
  for (; i < length && size_t(i) < size; ++i) {
    const unsigned char c = p[i];
    const bool inRange = i == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!inRange) return -i;
  }
  return i == length ? length : -i;
}

}  // namespace

std::string toValidUtf8(std::string_view bytes) {
  const char* end = nullptr;
  if (g_utf8_validate_len(bytes.data(), bytes.size(), &end)) return std::string(bytes);
  // Slow path, kept byte-exact for valid parts (NUL bytes included): each
  // maximal ill-formed subsequence becomes one U+FFFD, as Unicode recommends.
  std::string result(bytes.data(), size_t(end - bytes.data()));
  const auto* p = reinterpret_cast<const unsigned char*>(end);
  const auto* const last = reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size());
  while (p < last) {
    if (*p < 0x80) {
      result.push_back(char(*p++));
      continue;
    }
    const int length = sequenceLength(p, size_t(last - p));
    if (length > 0) {
      result.append(reinterpret_cast<const char*>(p), size_t(length));
      p += length;
    } else {
      result.append("\xEF\xBF\xBD");
      p += -length;
    }
  }
  return result;
}

void LineSplitter::emit(std::string_view bytes) {
  if (bytes.empty()) return;
  sink_(toValidUtf8(bytes));
}

void LineSplitter::feed(std::string_view chunk) {
  // "\n" and "\r" never occur inside a multi-byte UTF-8 sequence, so lines can
  // be cut on bytes and validated whole. A "\r\n" split over two chunks gives
  // one empty line, which is dropped like every empty line.
  while (!chunk.empty()) {
    const char* data = chunk.data();
    const char* end = data + chunk.size();
    const char* stop = data;
    while (stop < end && *stop != '\n' && *stop != '\r') ++stop;
    if (stop == end) {
      partial_.append(chunk);
      return;
    }
    const std::string_view piece(data, size_t(stop - data));
    if (partial_.empty()) {
      emit(piece);
    } else {
      partial_.append(piece);
      emit(partial_);
      partial_.clear();
    }
    chunk.remove_prefix(size_t(stop - data) + 1);
  }
}

void LineSplitter::finish() {
  emit(partial_);
  partial_.clear();
}

}  // namespace tandrel
