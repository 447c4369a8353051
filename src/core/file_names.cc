/*
 * Cleans text into a file name and finds a path that is still free. The cleaning walks the text
 * one character at a time, with inSpace remembering whether the last kept one was a space. The
 * search only looks and reserves nothing, so a caller planning several files must put each answer
 * into the claimed set before asking again.
 */
#include "core/file_names.h"

#include <glib.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/trim_white_space.h"

namespace tandrel {
namespace {

constexpr std::string_view kRemoved = "<>:\"/\\|?*";

// Looks at the entry itself, so a broken link counts as occupied, and so does a path whose state
// cannot be read.
bool occupied(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() !=
         std::filesystem::file_type::not_found;
}

}  // namespace

std::string sanitizeFileName(std::string_view text) {
  const std::string trimmed = trimWhiteSpace(text);
  std::string out;
  out.reserve(trimmed.size());
  bool inSpace = false;
  const char* at = trimmed.data();
  const char* const end = trimmed.data() + trimmed.size();
  while (at < end) {
    const auto byte = static_cast<unsigned char>(*at);
    if (byte < 0x80) {
      ++at;
      // A dropped character leaves inSpace alone, so "a : b" becomes "a b" with one space.
      if (byte < 32 || kRemoved.find(static_cast<char>(byte)) != std::string_view::npos) continue;
      const bool space = byte == ' ';
      if (!(space && inSpace)) out += static_cast<char>(byte);
      inSpace = space;
      continue;
    }
    // The length limit stops a character cut off at the end from being read past the buffer; it
    // gives -2, an invalid one -1.
    const gunichar c = g_utf8_get_char_validated(at, end - at);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      // A byte that is not UTF-8 is kept as it is: file names are bytes.
      out += *at++;
      inSpace = false;
      continue;
    }
    const char* next = g_utf8_next_char(at);
    if (g_unichar_isspace(c)) {
      if (!inSpace) out += ' ';
      inSpace = true;
    } else {
      out.append(at, next);
      inSpace = false;
    }
    at = next;
  }
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  return out.empty() ? "Untitled" : out;
}

std::string uniqueFilePath(const std::string& desired, const std::set<std::string>& claimed) {
  if (!claimed.contains(desired) && !occupied(desired)) return desired;
  const std::filesystem::path path(desired);
  const auto folder = path.parent_path();
  const auto stem = path.stem().string();
  const auto extension = path.extension().string();
  // The plain name counts as the first, so "clip.mp4" is followed by "clip (2).mp4", then "clip
  // (3).mp4".
  for (int n = 2;; ++n) {
    const auto candidate = (folder / (stem + " (" + std::to_string(n) + ")" + extension)).string();
    if (!claimed.contains(candidate) && !occupied(candidate)) return candidate;
  }
}

}  // namespace tandrel
