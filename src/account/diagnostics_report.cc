/*
 * Assembles the text of a problem report: version, system and toolkit first, then the tail of one
 * log and the whole last-error file. Without a usable log folder the report ends after the toolkit
 * line. A section whose file is absent is left out, while a file that is found but cannot be read
 * ends the whole report with FileSystemFailure. Text from both files passes through toValidUtf8
 * before it is appended.
 */
#include "account/diagnostics_report.h"

#include <sys/utsname.h>

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/app_failure.h"
#include "core/line_splitter.h"

namespace tandrel {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLogLines = 100;
constexpr std::streamoff kBlock = std::streamoff{64} * 1024;

[[noreturn]] void unreadable(const fs::path& file, int error) {
  throw FileSystemFailure(std::error_code(error, std::generic_category()).message() + ": " +
                          file.string());
}

// Line terminators in the text ("\r\n" counts once).
std::size_t terminators(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "\r" directly before "\n" is skipped and the "\n" counted instead, so "a\r\nb\rc" holds
    // two terminators. A "\r" that ends the text counts by itself.
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++count;
    }
  }
  return count;
}

// Lines split at "\n", "\r\n" and "\r"; a terminator at the very end ends the
// last line rather than starting an empty one.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(std::move(line));
      // A moved-from string has an unspecified value, so it is cleared before it collects the next
      // line.
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// The last lines of the file, read backwards in blocks until enough are in.
std::string lastLines(const fs::path& file) {
  // Opening at the end makes tellg below give the file size. Binary mode keeps offsets equal to
  // byte counts.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) unreadable(file, errno ? errno : EIO);
  const std::streamoff size = in.tellg();
  std::streamoff offset = size;
  std::string tail;
  // Stops at 102 terminators or more, or at the start of the file. 102 terminators split into at
  // least 102 lines; dropping the partial first one leaves at least 101, enough for the 100
  // wanted. The margin also covers a block that starts between "\r" and "\n", whose lone "\n"
  // counts as a terminator.
  while (offset > 0 && terminators(tail) <= kLogLines + 1) {
    // The step shrinks at the start of the file: 150 KiB are read as 64, 64 and 22 KiB, from the
    // end forwards.
    const std::streamoff step = std::min(kBlock, offset);
    offset -= step;
    std::string block(static_cast<std::size_t>(step), '\0');
    in.seekg(offset);
    if (!in.read(block.data(), step)) unreadable(file, EIO);
    tail.insert(0, block);
  }
  std::vector<std::string> lines = splitLines(tail);
  // Cut inside the file: the first line is only the end of a line.
  if (offset > 0 && !lines.empty()) lines.erase(lines.begin());
  const std::size_t first = lines.size() > kLogLines ? lines.size() - kLogLines : 0;
  std::string joined;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i > first) joined += '\n';
    joined += lines[i];
  }
  // Converted only after the partial first line is gone, so a character cut in two by the block
  // boundary leaves no replacement mark.
  return toValidUtf8(joined);
}

std::string wholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) unreadable(file, errno ? errno : EIO);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) unreadable(file, EIO);
  return toValidUtf8(text);
}

}  // namespace

std::string operatingSystemText() {
  utsname name{};
  if (uname(&name) != 0) return "linux";
  return std::string("linux ") + name.release + " " + name.version;
}

std::string buildDiagnosticsReport(const std::optional<fs::path>& logFolder,
                                   const std::string& toolkit) {
  std::string report =
      std::string("Quorvel ") + kProductVersion + " " + operatingSystemText() + "\n" + toolkit;
  std::error_code error;
  if (!logFolder || !fs::is_directory(*logFolder, error)) return report;

  std::vector<fs::path> logs;
  for (fs::directory_iterator it(*logFolder, error), end; !error && it != end;
       it.increment(error)) {
    // Has its own error code because the loop ends on `error`: an entry whose type cannot be read
    // is passed over, and the search goes on.
    std::error_code kind;
    if (it->path().filename().string().starts_with("tandrel-") && it->is_regular_file(kind)) {
      logs.push_back(it->path());
    }
  }
  // A failed open or increment turns the iterator into the end iterator, so the loop just stops;
  // only this check tells that from a complete listing.
  if (error) unreadable(*logFolder, error.value());
  if (!logs.empty()) {
    // Newest means the greatest path in lexical order; modification times are not looked at, so
    // log names have to sort by age.
    const fs::path newest = *std::max_element(logs.begin(), logs.end());
    report += "\n--- log (last 100 lines) ---\n" + lastLines(newest);
  }
  const fs::path lastError = *logFolder / "last_error.txt";
  if (fs::exists(lastError, error)) {
    report += "\n\n--- last error (full stack trace) ---\n" + wholeFile(lastError);
  }
  return report;
}

}  // namespace tandrel
