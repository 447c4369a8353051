#include "core/line_splitter.h"

#include <glib.h>

namespace tandrel {

std::string toValidUtf8(std::string_view bytes) {
  const char* end = nullptr;
  if (g_utf8_validate_len(bytes.data(), bytes.size(), &end)) return std::string(bytes);
  // Slow path, kept byte-exact for valid parts (NUL bytes included): each
  // byte that starts no valid sequence becomes one U+FFFD.
  std::string result(bytes.data(), size_t(end - bytes.data()));
  const char* p = end;
  const char* const last = bytes.data() + bytes.size();
  while (p < last) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      result.push_back(*p++);
      continue;
    }
    const gunichar c = g_utf8_get_char_validated(p, last - p);
    if (c == gunichar(-1) || c == gunichar(-2)) {
      result.append("\xEF\xBF\xBD");
      ++p;
    } else {
      const int length = g_utf8_skip[static_cast<unsigned char>(*p)];
      result.append(p, size_t(length));
      p += length;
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
