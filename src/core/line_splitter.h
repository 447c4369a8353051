#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tandrel {

// The text with each maximal ill-formed UTF-8 subsequence replaced by one
// U+FFFD ("\xE2\x82A" gives U+FFFD then "A").
std::string toValidUtf8(std::string_view bytes);

// Turns a byte stream into non-empty UTF-8 lines, split at "\n", "\r\n" and
// "\r" (terminators dropped). Chunks may cut lines and characters anywhere.
// Not thread-safe: one reader feeds it.
class LineSplitter {
 public:
  using LineSink = std::function<void(std::string&& line)>;
  explicit LineSplitter(LineSink sink) : sink_(std::move(sink)) {}

  void feed(std::string_view chunk);
  // Delivers the unterminated rest at the end of the stream.
  void finish();

 private:
  void emit(std::string_view bytes);
  LineSink sink_;
  std::string partial_;
};

}  // namespace tandrel
