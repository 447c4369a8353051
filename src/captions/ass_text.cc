/*
 * Prepares text, colours and times for ASS subtitle scripts and builds the keys that words are
 * compared by. Escaping runs first and font fallback second: escapeAssText replaces the text's own
 * backslashes and braces, fallbackFontRuns splits the result by script, and applyFallbackFonts
 * writes real override blocks around the runs. In the other order the added blocks would be
 * escaped too. Text is taken as UTF-8 and decoded with GLib.
 */
#include "captions/ass_text.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>

namespace tandrel {
namespace {

std::string_view fallbackFamily(gunichar c) {
  // These are the full-width backslash and braces that escapeAssText writes. They lie within the
  // 0xFF01..0xFF60 range below, so without this line an escaped brace would switch fonts.
  if (c == 0xFF3C || c == 0xFF5B || c == 0xFF5D) return {};
  if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
      (c >= 0x3000 && c <= 0x30FF) || (c >= 0xFF01 && c <= 0xFF60) ||
      (c >= 0x20000 && c <= 0x2FA1F)) {
    return "Noto Sans CJK SC";
  }
  if ((c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) ||
      (c >= 0x3130 && c <= 0x318F)) {
    return "Noto Sans CJK KR";
  }
  if (c >= 0x0900 && c <= 0x097F) return "Noto Sans Devanagari";
  return {};
}

// Digits, square brackets, braces and the backslash are not included, so the \N of a line break
// ends a fallback run.
bool keepsFamily(gunichar c) { return (c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x40); }

// Walks UTF-8 text by code point; an invalid byte is passed on alone.
template <class Visit>
void eachCodePoint(std::string_view text, Visit visit) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == gunichar(-1) || c == gunichar(-2)) {
      // The visitor sees the replacement character but gets the original byte, so offsets and
      // copied text stay exact.
      visit(gunichar(0xFFFD), std::string_view(p, 1));
      ++p;
      continue;
    }
    const char* next = g_utf8_next_char(p);
    visit(c, std::string_view(p, std::size_t(next - p)));
    p = next;
  }
}

}  // namespace

std::string assColour(int64_t argb) {
  const auto v = static_cast<uint32_t>(argb);
  char text[16];
  // ASS counts alpha as transparency, hence the subtraction: opaque red 0xFFFF0000 gives
  // &H000000FF.
  std::snprintf(text, sizeof text, "&H%02X%02X%02X%02X", 255 - (v >> 24), v & 0xFF, (v >> 8) & 0xFF,
                (v >> 16) & 0xFF);
  return text;
}

std::string assOverrideColour(int64_t argb) {
  const auto v = static_cast<uint32_t>(argb);
  char text[16];
  std::snprintf(text, sizeof text, "&H%02X%02X%02X&", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
  return text;
}

void appendAssTime(std::string& out, int64_t ms) {
  // Half away from zero; a script holds no negative times.
  const int64_t c = std::max<int64_t>(0, (ms + 5) / 10);
  // 3723456 ms is 372346 centiseconds and comes out as 1:02:03.46.
  out += std::to_string(c / 360000);
  // Writes exactly two digits, so v must be 0..99; the remainders below see to that.
  const auto two = [&](int64_t v) {
    out += char('0' + v / 10);
    out += char('0' + v % 10);
  };
  out += ':';
  two(c / 6000 % 60);
  out += ':';
  two(c / 100 % 60);
  out += '.';
  two(c % 100);
}

std::string formatAssTime(int64_t ms) {
  std::string text;
  appendAssTime(text, ms);
  return text;
}

std::string escapeAssText(std::string_view text) { return escapeAssText(text, {}); }

std::string escapeAssText(std::string_view text, const FallbackFontTags& fallbackTags) {
  // Plain printable ASCII needs neither escaping nor a fallback family.
  if (std::all_of(text.begin(), text.end(), [](char c) {
        // Whether char is signed or not, bytes from 0x80 up fail one of the two bounds, so
        // non-ASCII text takes the long way.
        return c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}';
      })) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\':
        out += "\uFF3C";
        break;
      case '{':
        out += "\uFF5B";
        break;
      case '}':
        out += "\uFF5D";
        break;
      case '\r':
        // Skipping the LF makes CR LF a single break.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += "\\N";
        break;
      case '\n':
        out += "\\N";
        break;
      case '\t':
        out += ' ';
        break;
      default:
        // libass draws a missing-glyph box for control characters, and NUL
        // would end the line.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) break;
        out += c;
    }
  }
  return applyFallbackFonts(out, fallbackTags);
}

std::vector<FallbackFontRun> fallbackFontRuns(std::string_view text) {
  std::vector<FallbackFontRun> runs;
  std::size_t at = 0;
  eachCodePoint(text, [&](gunichar c, std::string_view bytes) {
    const std::size_t next = at + bytes.size();
    const std::string_view family = fallbackFamily(c);
    // For "Hi 你好, ok" the runs are bytes 0..3 in the text's own font, 3..11 in Noto Sans CJK SC
    // including the comma and blank, and 11..13 in the own font again.
    if (!runs.empty() && (runs.back().family == family || (family.empty() && keepsFamily(c)))) {
      runs.back().end = next;
    } else {
      runs.push_back({at, next, family});
    }
    at = next;
  });
  return runs;
}

std::string applyFallbackFonts(std::string_view text, const FallbackFontTags& fallbackTags) {
  std::string out;
  out.reserve(text.size());
  // What switches back to the style's font after a fallback run.
  std::string_view back;
  for (const FallbackFontRun& run : fallbackFontRuns(text)) {
    // The reset is held until the next run or the end of the text, so two neighbouring fallback
    // runs also pass through the style's font. It is empty after a run in the text's own font.
    out += back;
    back = {};
    if (!run.family.empty()) {
      const std::string tags = fallbackTags ? fallbackTags(run.family) : std::string();
      out += "{\\fn";
      out += run.family;
      out += tags;
      out += '}';
      // \fs without a value returns to the style's size.
      back = tags.empty() ? "{\\fn}" : "{\\fn\\fs}";
    }
    out += text.substr(run.begin, run.end - run.begin);
  }
  out += back;
  return out;
}

std::string assFieldText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // These are single bytes that never occur inside a multi-byte UTF-8 character, so replacing
    // byte by byte is enough.
    if (c == ',' || c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

std::string upperCased(std::string_view text) {
  // GLib returns a new string that must be released with g_free; its length can differ, as ß
  // becomes SS.
  gchar* upper = g_utf8_strup(text.data(), gssize(text.size()));
  std::string out(upper);
  g_free(upper);
  return out;
}

std::string keywordWordKey(std::string_view word) {
  std::string key;
  keywordWordKey(word, key);
  return key;
}

void keywordWordKey(std::string_view word, std::string& key) {
  key.clear();
  // Pure ASCII words need no allocation by GLib and keep the same characters as the general path
  // below: "Don't!" becomes "dont".
  if (std::all_of(word.begin(), word.end(), [](char c) { return (c & 0x80) == 0; })) {
    for (char c : word) {
      if (c >= 'A' && c <= 'Z') {
        key += char(c - 'A' + 'a');
      } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        key += c;
      }
    }
    return;
  }
  gchar* lower = g_utf8_strdown(word.data(), gssize(word.size()));
  eachCodePoint(lower, [&](gunichar c, std::string_view bytes) {
    switch (g_unichar_type(c)) {
      case G_UNICODE_LOWERCASE_LETTER:
      case G_UNICODE_UPPERCASE_LETTER:
      case G_UNICODE_TITLECASE_LETTER:
      case G_UNICODE_MODIFIER_LETTER:
      case G_UNICODE_OTHER_LETTER:
      case G_UNICODE_DECIMAL_NUMBER:
      case G_UNICODE_LETTER_NUMBER:
      case G_UNICODE_OTHER_NUMBER:
        key += bytes;
        break;
      default:
        break;
    }
  });
  g_free(lower);
}

}  // namespace tandrel
