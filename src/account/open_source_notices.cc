/*
 * Builds the entries of the licence page and fetches their texts. bundledNotices and
 * linkedLibraryNotices only describe each entry as a list of parts: literal text, an asset file,
 * or a Debian package pattern. No file is read until a NoticeTextStore is asked for an entry's
 * text. The store resolves the parts through partText, which keeps every result, failures
 * included, in one map guarded by a mutex. loadedTextOf answers from that map alone, and textOf
 * fills the gaps by reading from disk.
 */
#include "account/open_source_notices.h"

#include <fnmatch.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// A row serves two lookups: family must equal what fontFileFamily yields, letter case included,
// and it also names the licence file below fonts/licences. A shipped font without a matching row
// gets no entry on the page.
struct FontRow {
  const char* name;
  const char* family;  // the family part of its font files' names
};

// The order of the licence page.
constexpr FontRow kFontTable[] = {
    {"Anton", "Anton"},
    {"Archivo Black", "ArchivoBlack"},
    {"Bangers", "Bangers"},
    {"Bebas Neue", "BebasNeue"},
    {"Bowlby One", "BowlbyOne"},
    {"Fredoka", "Fredoka"},
    {"Inter", "Inter"},
    {"Lilita One", "LilitaOne"},
    {"Luckiest Guy", "LuckiestGuy"},
    {"Montserrat", "Montserrat"},
    {"Nunito", "Nunito"},
    {"Oswald", "Oswald"},
    {"Permanent Marker", "PermanentMarker"},
    {"Plus Jakarta Sans", "PlusJakartaSans"},
    {"Poppins", "Poppins"},
    {"Raleway", "Raleway"},
    {"Righteous", "Righteous"},
    {"Roboto", "Roboto"},
    {"Rubik", "Rubik"},
    {"Titan One", "TitanOne"},
};

// Compiled in as a text part, so it shows without an asset or an installed package.
constexpr const char* kOpenH264Licence =
    "Copyright (c) 2013, Cisco Systems\n"
    "All rights reserved.\n\n"
    "Redistribution and use in source and binary forms, with or without modification, are "
    "permitted provided that the following conditions are met:\n\n"
    "* Redistributions of source code must retain the above copyright notice, this list of "
    "conditions and the following disclaimer.\n\n"
    "* Redistributions in binary form must reproduce the above copyright notice, this list of "
    "conditions and the following disclaimer in the documentation and/or other materials "
    "provided with the distribution.\n\n"
    "THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS \"AS IS\" AND ANY "
    "EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE IMPLIED WARRANTIES OF "
    "MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL THE "
    "COPYRIGHT HOLDER OR CONTRIBUTORS BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, "
    "EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF "
    "SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION) "
    "HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR "
    "TORT (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE OF THIS "
    "SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.";

constexpr const char* kGgmlLicence =
    "MIT License\n\n"
    "Copyright (c) 2023-2026 The ggml authors\n\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy of this "
    "software and associated documentation files (the \"Software\"), to deal in the Software "
    "without restriction, including without limitation the rights to use, copy, modify, merge, "
    "publish, distribute, sublicense, and/or sell copies of the Software, and to permit persons "
    "to whom the Software is furnished to do so, subject to the following conditions:\n\n"
    "The above copyright notice and this permission notice shall be included in all copies or "
    "substantial portions of the Software.\n\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, "
    "INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR "
    "PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE "
    "FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR "
    "OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER "
    "DEALINGS IN THE SOFTWARE.";

NoticePart text(std::string value) { return {NoticePart::Kind::text, std::move(value)}; }

NoticePart package(const NoticeTexts& texts, std::string pattern) {
  const std::string name = pattern.substr(0, pattern.find_first_of("*?["));
  // Built before the return statement, which moves pattern away.
  std::string missing = texts.notInstalled ? texts.notInstalled(name) : std::string();
  return {NoticePart::Kind::package, std::move(pattern), std::move(missing)};
}

// None means the file could not be opened. An empty file gives an empty text instead, which textOf
// leaves out without showing the part's fallback.
std::optional<std::string> readWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return content.str();
}

// The copyright file of the first documentation folder matching the
// pattern, in name order.
fs::path copyrightFileOf(const fs::path& docsDir, const std::string& pattern) {
  std::vector<fs::path> folders;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an end iterator rather than an
  // exception, so a missing docsDir simply has no matches.
  for (const auto& entry : fs::directory_iterator(docsDir, error)) {
    if (fnmatch(pattern.c_str(), entry.path().filename().c_str(), 0) == 0) {
      folders.push_back(entry.path());
    }
  }
  // Directory iteration has no defined order; sorting makes the choice the same on each run.
  std::sort(folders.begin(), folders.end());
  for (const auto& folder : folders) {
    if (fs::is_regular_file(folder / "copyright", error)) return folder / "copyright";
  }
  // The empty path tells partText that there is nothing to read.
  return {};
}

}  // namespace

std::string fontFileFamily(const std::string& fontFile) {
  const auto stem = fs::path(fontFile).stem().string();
  // Cuts at the last hyphen only, so "Open-Sans-700.ttf" gives "Open-Sans". Without a hyphen rfind
  // returns npos and the whole stem is the family.
  return stem.substr(0, stem.rfind('-'));
}

std::vector<NoticeFont> shippedNoticeFonts(const std::vector<std::string>& shippedFontFiles) {
  std::vector<NoticeFont> fonts;
  // Walking the table instead of the files gives the page order and drops duplicates:
  // Roboto-700.ttf, Inter-400.ttf and Inter-700.ttf give Inter, then Roboto.
  for (const FontRow& row : kFontTable) {
    const bool ships = std::ranges::any_of(shippedFontFiles, [&](const std::string& file) {
      return fontFileFamily(file) == row.family;
    });
    if (ships) {
      fonts.push_back({row.name, std::string("fonts/licences/") + row.family + ".txt"});
    }
  }
  return fonts;
}

std::vector<OpenSourceNotice> bundledNotices(const NoticeTexts& texts,
                                             const std::vector<std::string>& shippedFontFiles) {
  // FFmpeg runs from the system's package, so its notice is that package's
  // copyright file: the package decides the licence (Debian's build is GPL).
  std::vector<OpenSourceNotice> notices = {
      {{"FFmpeg"}, {text(texts.ffmpeg), package(texts, "ffmpeg")}},
      {{"OpenH264"}, {text(kOpenH264Licence)}},
      {{"whisper.cpp", "ggml"}, {text(kGgmlLicence)}},
      {{"yt-dlp"}, {text(texts.ytDlp + "\nhttps://github.com/yt-dlp/yt-dlp")}},
      {{"Whisper models (OpenAI)"}, {text(texts.whisperModels)}},
      {{texts.twemojiName},
       {text(texts.twemojiAttribution),
        {NoticePart::Kind::asset, "stickers/twemoji/LICENSE-GRAPHICS.txt"}}},
  };
  // These parts carry no fallback, so a font whose licence file cannot be read keeps its entry but
  // has an empty text. Without a fontEntry callback the plain font name is the title.
  for (const NoticeFont& font : shippedNoticeFonts(shippedFontFiles)) {
    notices.push_back({{texts.fontEntry ? texts.fontEntry(font.name) : font.name},
                       {{NoticePart::Kind::asset, font.licenceAsset}}});
  }
  return notices;
}

std::vector<OpenSourceNotice> linkedLibraryNotices(const NoticeTexts& texts) {
  // The patterns leave room for version numbers and suffixes in package names: "libgtk-3-0*" also
  // matches libgtk-3-0t64. Where a digit must follow, as in "libicu[0-9]*", libicu72 matches but
  // libicu-dev does not.
  const std::pair<const char*, const char*> libraries[] = {
      {"libmpv", "libmpv[0-9]*"},
      {"GTK", "libgtk-3-0*"},
      {"gtkmm", "libgtkmm-3.0-1*"},
      {"GLib", "libglib2.0-0*"},
      {"libcurl", "libcurl4*"},
      {"SQLite", "libsqlite3-0*"},
      {"OpenSSL", "libssl3*"},
      {"ICU", "libicu[0-9]*"},
      {"PCRE2", "libpcre2-8-0*"},
      {"libsecret", "libsecret-1-0*"},
      {"libnotify", "libnotify4*"},
      {"libayatana-appindicator", "libayatana-appindicator3-1*"},
      {"cpp-httplib", "libcpp-httplib*"},
      {"nlohmann-json", "nlohmann-json3-dev"},
  };
  std::vector<OpenSourceNotice> notices;
  for (const auto& [name, pattern] : libraries) {
    notices.push_back({{name}, {package(texts, pattern)}});
  }
  return notices;
}

NoticeTextStore::NoticeTextStore(fs::path assetsDir, fs::path docsDir)
    : assetsDir_(std::move(assetsDir)), docsDir_(std::move(docsDir)) {}

std::string NoticeTextStore::textOf(const OpenSourceNotice& notice) {
  std::string joined;
  for (const NoticePart& part : notice.parts) {
    const auto piece = partText(part, true).value_or("");
    // Skipping empty pieces keeps separators from piling up: "A", "" and "B" join to "A", one
    // empty line, "B".
    if (piece.empty()) continue;
    if (!joined.empty()) joined += "\n\n";
    joined += piece;
  }
  return joined;
}

// First checks each part without loading, then lets textOf join them. Entries are never removed
// from files_, so that second pass finds all it needs and reads nothing. A file that was tried and
// could not be read counts as loaded.
std::optional<std::string> NoticeTextStore::loadedTextOf(const OpenSourceNotice& notice) {
  for (const NoticePart& part : notice.parts) {
    if (!partText(part, false)) return std::nullopt;
  }
  return textOf(notice);
}

std::optional<std::string> NoticeTextStore::partText(const NoticePart& part, bool load) {
  if (part.kind == NoticePart::Kind::text) return part.value;
  // The prefix keeps an asset path and a package pattern with the same spelling apart in the
  // shared map.
  const std::string key =
      (part.kind == NoticePart::Kind::asset ? "asset:" : "package:") + part.value;
  {
    const std::lock_guard lock(mutex_);
    if (auto it = files_.find(key); it != files_.end()) {
      // The map stores only that a file was unreadable, not the message, so each caller gets the
      // fallback of its own part, for example after a change of language. Such a failure is kept
      // as long as the store lives; a package installed later is not noticed.
      return it->second.value_or(part.whenMissing);
    }
  }
  if (!load) return std::nullopt;
  // Read outside the lock; two readers of one file store the same text.
  const fs::path file = part.kind == NoticePart::Kind::asset
                            ? assetsDir_ / part.value
                            : copyrightFileOf(docsDir_, part.value);
  std::optional<std::string> content = file.empty() ? std::nullopt : readWhole(file);
  if (content) {
    // Trailing line ends would add to the separator in textOf and widen the gap between parts.
    while (!content->empty() && (content->back() == '\n' || content->back() == '\r')) {
      content->pop_back();
    }
  }
  const std::lock_guard lock(mutex_);
  // emplace keeps an entry that another thread stored in the meantime, so the result is taken from
  // the map and not from content, which may have been moved from.
  auto [it, added] = files_.emplace(key, std::move(content));
  return it->second.value_or(part.whenMissing);
}

}  // namespace tandrel
