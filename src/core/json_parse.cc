/*
 * Turns JSON text into a Json value in one forward pass. JsonScanner walks the bytes, checks the
 * grammar and calls DocumentBuilder for each value, key and container edge; the builder keeps a
 * stack of open containers and hands each finished one to its parent. The scanner's own stack
 * remembers which bracket must close next, so the two stacks grow and shrink together. Broken
 * input throws JsonReadError from wherever it is found, and the half-built value is dropped with
 * the builder.
 */
#include "core/json_parse.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_read.h"

namespace tandrel {

namespace {

// Builds the value bottom-up: members and elements are gathered in plain
// vectors (which move their values when they grow) and become an object or
// array when the container closes.
class DocumentBuilder : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return add(Json()); }
  bool boolean(bool value) override { return add(Json(value)); }
  bool number_integer(number_integer_t value) override { return add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return add(Json(value)); }
  bool string(string_t& value) override { return add(Json(std::move(value))); }
  bool binary(binary_t& value) override { return add(Json::binary(std::move(value))); }

  bool start_object(std::size_t) override {
    frames_.push_back({true, {}, {}, {}});
    return true;
  }
  bool key(string_t& value) override {
    frames_.back().pendingKey = std::move(value);
    return true;
  }
  bool end_object() override {
    // Taken off the stack before add runs, because add puts the closed object into whatever frame
    // is then on top, which must be its parent.
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    Json object = Json::object();
    auto& members = object.get_ref<Json::object_t&>();
    // An ordered object is a vector of pairs with const keys, which a growing vector copies,
    // values and all; reserving avoids that.
    members.reserve(frame.members.size());
    // Assignment by key lets the last duplicate win at the place of the first: {"a":1,"b":2,"a":3}
    // becomes {"a":3,"b":2}.
    for (auto& [key, value] : frame.members) members[key] = std::move(value);
    return add(std::move(object));
  }
  bool start_array(std::size_t) override {
    frames_.push_back({false, {}, {}, {}});
    return true;
  }
  bool end_array() override {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    return add(Json(std::move(frame.elements)));
  }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    throw JsonReadError(std::string("not valid JSON: ") + error.what());
  }

  Json result() && { return std::move(root_); }

 private:
  struct Frame {
    bool isObject;
    std::vector<std::pair<std::string, Json>> members;
    Json::array_t elements;
    std::string pendingKey;
  };

  bool add(Json value) {
    if (frames_.empty()) {
      root_ = std::move(value);
    } else if (Frame& top = frames_.back(); top.isObject) {
      // The key is moved out here; the scanner calls key() again before the next member's value.
      top.members.emplace_back(std::move(top.pendingKey), std::move(value));
    } else {
      top.elements.push_back(std::move(value));
    }
    return true;
  }

  std::vector<Frame> frames_;
  Json root_;
};

// Bytes inside a string that end its plain run: the quote, the backslash,
// control characters (refused) and the start of other UTF-8.
const std::array<bool, 256>& stringStops() {
  // Byte 0x7F is not a stop, as JSON allows it unescaped. The table is built once, on first use.
  static const auto table = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = true;
    for (int c = 0x80; c < 0x100; ++c) t[c] = true;
    t['"'] = true;
    t['\\'] = true;
    return t;
  }();
  return table;
}

// The length of the well-formed UTF-8 sequence at `p` (RFC 3629: no
// overlong forms, no surrogates, at most U+10FFFF), or 0.
size_t utf8Length(const unsigned char* p, const unsigned char* end) {
  // Each byte is checked against the end before it is read, and && stops at the first bad one. The
  // narrower second-byte ranges do the work: E0 needs A0 or more, since less would be overlong; ED
  // stops at 9F, since ED A0 80 would be the surrogate D800; F4 stops at 8F, as F4 8F BF BF is
  // U+10FFFF. C0 and C1 match no case and give 0.
  const auto in = [&](size_t i, unsigned char lo, unsigned char hi) {
    return p + i < end && p[i] >= lo && p[i] <= hi;
  };
  const unsigned char b = p[0];
  if (b >= 0xC2 && b <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
  if (b == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
  if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
    return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (b == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
  if (b == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  if (b >= 0xF1 && b <= 0xF3) {
    return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  }
  if (b == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  return 0;
}

// Splits the code point into groups of six bits behind a lead byte: U+20AC becomes E2 82 AC. It
// checks nothing, so surrogates must be refused or paired by the caller.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A strict JSON (RFC 8259) reader that hands each value to the builder, as
// the JSON library's SAX parser does, with the same results: the library's
// lexer copies every byte twice, which made reading a 9 MB document of long
// texts cost 50 ms. Nesting is kept on a heap stack, so deep input cannot
// exhaust the thread's stack. A UTF-8 byte order mark at the start is
// skipped, as the library does.
class JsonScanner {
 public:
  JsonScanner(std::string_view text, DocumentBuilder& builder)
      : p_(reinterpret_cast<const unsigned char*>(text.data())),
        end_(p_ + text.size()),
        begin_(p_),
        builder_(builder) {
    // begin_ stays in front of the mark, so byte positions in errors count it.
    if (end_ - p_ >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) p_ += 3;
  }

  // The outer loop reads one value; the inner one deals with what follows it. For [1,{"a":2}] the
  // bracket is pushed, 1 is read, and the comma leads back to the outer loop. There the brace is
  // pushed and its key read, then 2 is the value. The inner loop now closes the object and the
  // array in turn, finds nothing open and returns.
  void run() {
    // Containers still open: true for an object.
    std::vector<bool> open;
    skipSpace();
    for (;;) {
      // At the start of a value.
      const unsigned char c = peek();
      if (c == '{' || c == '[') {
        ++p_;
        skipSpace();
        const bool object = c == '{';
        if (object) {
          builder_.start_object(std::size_t(-1));
        } else {
          builder_.start_array(std::size_t(-1));
        }
        // An empty container is accepted only here, right after its opening bracket. After a comma
        // a key or value is required, so [1,] and {"a":1,} are refused.
        if (peek() == closingOf(object)) {
          ++p_;
          if (object) {
            builder_.end_object();
          } else {
            builder_.end_array();
          }
        } else {
          open.push_back(object);
          if (object) readKey();
          continue;
        }
      } else {
        scalar();
      }
      // After a value: close containers or move on to the next member.
      for (;;) {
        skipSpace();
        if (open.empty()) {
          // Compares positions rather than using peek, for which a zero byte in the text looks
          // like the end.
          if (p_ != end_) fail("unexpected text after the value");
          return;
        }
        const bool object = open.back();
        const unsigned char next = peek();
        if (next == ',') {
          ++p_;
          skipSpace();
          if (object) readKey();
          break;
        }
        if (next != closingOf(object)) fail("expected ',' or the end of the container");
        ++p_;
        open.pop_back();
        if (object) {
          builder_.end_object();
        } else {
          builder_.end_array();
        }
      }
    }
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw JsonReadError(std::string("not valid JSON: ") + what + " at byte " +
                        std::to_string(p_ - begin_));
  }
  // Gives 0 at the end of the text. No branch accepts 0, so callers need no end check of their own
  // and run into fail.
  unsigned char peek() const { return p_ < end_ ? *p_ : 0; }
  static unsigned char closingOf(bool object) { return object ? '}' : ']'; }
  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  // Looks at the word's own length only: "truex" passes as true here, and run then refuses the x.
  void expectWord(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() ||
        std::string_view(reinterpret_cast<const char*>(p_), word.size()) != word) {
      fail("unknown word");
    }
    p_ += word.size();
  }

  // An object member's key and its colon; leaves p_ at the value.
  void readKey() {
    if (peek() != '"') fail("expected a key");
    std::string key = readString();
    builder_.key(key);
    skipSpace();
    if (peek() != ':') fail("expected ':'");
    ++p_;
    skipSpace();
  }

  void scalar() {
    const unsigned char c = peek();
    if (c == '"') {
      std::string text = readString();
      builder_.string(text);
    } else if (c == 't') {
      expectWord("true");
      builder_.boolean(true);
    } else if (c == 'f') {
      expectWord("false");
      builder_.boolean(false);
    } else if (c == 'n') {
      expectWord("null");
      builder_.null();
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      readNumber();
    } else {
      fail("expected a value");
    }
  }

  uint32_t hex4() {
    if (end_ - p_ < 4) fail("short \\u escape");
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const unsigned char h = *p_++;
      value <<= 4;
      if (h >= '0' && h <= '9') {
        value |= h - '0';
      } else if (h >= 'a' && h <= 'f') {
        value |= h - 'a' + 10;
      } else if (h >= 'A' && h <= 'F') {
        value |= h - 'A' + 10;
      } else {
        fail("bad \\u escape");
      }
    }
    return value;
  }

  // Expects p_ on the opening quote and leaves it after the closing one. Plain runs are copied
  // whole; at a stop byte the tests for quote, control character and UTF-8 come in turn, so what
  // remains below them is a backslash.
  std::string readString() {
    ++p_;  // the opening quote
    const auto& stops = stringStops();
    std::string out;
    for (;;) {
      const unsigned char* run = p_;
      while (p_ < end_ && !stops[*p_]) ++p_;
      out.append(reinterpret_cast<const char*>(run), p_ - run);
      if (p_ == end_) fail("unterminated string");
      const unsigned char c = *p_;
      if (c == '"') {
        ++p_;
        return out;
      }
      if (c < 0x20) fail("control character in a string");
      if (c >= 0x80) {
        const size_t length = utf8Length(p_, end_);
        if (length == 0) fail("invalid UTF-8");
        out.append(reinterpret_cast<const char*>(p_), length);
        p_ += length;
        continue;
      }
      // A backslash.
      ++p_;
      if (p_ == end_) fail("unterminated string");
      switch (*p_++) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t cp = hex4();
          // A low half is valid only when the branch below reads it, straight after its high half.
          if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone low surrogate");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') fail("lone high surrogate");
            p_ += 2;
            const uint32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("lone high surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8(out, cp);
          break;
        }
        default:
          fail("unknown escape");
      }
    }
  }

  void readNumber() {
    // The grammar is checked first, then the same bytes are converted. The form picks the type: 5
    // is unsigned, -5 signed, and 5.0 or 5e0 a double.
    const unsigned char* start = p_;
    const bool negative = peek() == '-';
    if (negative) ++p_;
    const auto digits = [&] {
      const unsigned char* from = p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ - from;
    };
    // A leading zero stands alone: 01 is read as 0, and run then refuses the 1.
    if (peek() == '0') {
      ++p_;
    } else if (digits() == 0) {
      fail("expected a digit");
    }
    bool integral = true;
    if (peek() == '.') {
      ++p_;
      integral = false;
      if (digits() == 0) fail("expected a digit after '.'");
    }
    if (peek() == 'e' || peek() == 'E') {
      ++p_;
      integral = false;
      if (peek() == '+' || peek() == '-') ++p_;
      if (digits() == 0) fail("expected a digit in the exponent");
    }
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(p_);
    if (integral) {
      if (negative) {
        int64_t value = 0;
        // As the digits are already checked, this fails only when the value is out of range. It
        // then falls through to double, so 18446744073709551616, one past the largest uint64_t, is
        // still read, though rounded.
        if (std::from_chars(first, last, value).ec == std::errc()) {
          builder_.number_integer(value);
          return;
        }
      } else {
        uint64_t value = 0;
        if (std::from_chars(first, last, value).ec == std::errc()) {
          builder_.number_unsigned(value);
          return;
        }
      }
    }
    // As the library reads it: strtod's rounding, and a number beyond the
    // range of double refused.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod_l needs a terminated string, which a view does not promise. The fixed C locale keeps
    // '.' as the decimal point whatever locale the process uses.
    const std::string token(first, last);
    std::string unused;
    const double value = strtod_l(token.c_str(), nullptr, cLocale);
    // 1e400 becomes infinity and is refused, while a tiny number such as 1e-400 just underflows
    // and passes.
    if (!std::isfinite(value)) fail("number overflow");
    builder_.number_float(value, unused);
  }

  // The constructor sets end_ and begin_ from p_, so p_ must stay declared before them.
  const unsigned char* p_;
  const unsigned char* end_;
  const unsigned char* begin_;
  DocumentBuilder& builder_;
};

}  // namespace

// Empty text is an error too, as run requires a value.
Json parseJsonDocument(std::string_view text) {
  DocumentBuilder builder;
  JsonScanner(text, builder).run();
  return std::move(builder).result();
}

}  // namespace tandrel
