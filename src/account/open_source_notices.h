#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tandrel {

// Where one part of a notice's text comes from.
struct NoticePart {
  enum class Kind { text, asset, package };
  Kind kind = Kind::text;
  // The text itself, the path below the assets folder, or the Debian
  // package whose copyright file is read (an fnmatch pattern such as
  // "libicu[0-9]*": the first matching folder of the documentation, in name
  // order).
  std::string value;
  // Shown for an asset or copyright file that cannot be read; empty leaves
  // the part out.
  std::string whenMissing{};
  bool operator==(const NoticePart&) const = default;
};

// One entry of the licence page: the names it covers and its text, the
// parts joined by an empty line.
struct OpenSourceNotice {
  std::vector<std::string> names;
  std::vector<NoticePart> parts;
  bool operator==(const OpenSourceNotice&) const = default;
};

// The localized texts of the notices, taken on the main thread.
struct NoticeTexts {
  std::string ffmpeg;
  std::string ytDlp;
  std::string whisperModels;
  std::string twemojiName;
  std::string twemojiAttribution;
  std::function<std::string(const std::string& font)> fontEntry;
  std::function<std::string(const std::string& path)> notInstalled;
};

// A caption font of the licence page and its licence below the assets.
struct NoticeFont {
  std::string name;
  std::string licenceAsset;
  bool operator==(const NoticeFont&) const = default;
};

// The fonts among the shipped font files ("BebasNeue-400.ttf"), in the
// licence page's order, once each.
std::vector<NoticeFont> shippedNoticeFonts(const std::vector<std::string>& shippedFontFiles);
// The family part of a font file's name ("BebasNeue-400.ttf" gives
// "BebasNeue").
std::string fontFileFamily(const std::string& fontFile);

// What the application ships or runs, in this order: FFmpeg, OpenH264,
// whisper.cpp and ggml, yt-dlp, the Whisper models, Twemoji, one entry per
// shipped caption font.
std::vector<OpenSourceNotice> bundledNotices(const NoticeTexts& texts,
                                             const std::vector<std::string>& shippedFontFiles);
// The libraries the program links, each with its Debian package's
// copyright file.
std::vector<OpenSourceNotice> linkedLibraryNotices(const NoticeTexts& texts);

// The notices' texts, read from their assets and files once and kept.
// Thread-safe.
class NoticeTextStore {
 public:
  // docsDir: where the packages' documentation folders are.
  NoticeTextStore(std::filesystem::path assetsDir,
                  std::filesystem::path docsDir = "/usr/share/doc");

  // The notice's text; reads (blocking) what was not read yet.
  std::string textOf(const OpenSourceNotice& notice);
  // The text when everything it needs was read already.
  std::optional<std::string> loadedTextOf(const OpenSourceNotice& notice);

 private:
  // None when load is false and the file was not read yet.
  std::optional<std::string> partText(const NoticePart& part, bool load);

  std::filesystem::path assetsDir_;
  std::filesystem::path docsDir_;
  mutable std::mutex mutex_;
  // Guarded by mutex_: an asset's path or a package pattern to its text;
  // none for one that could not be read.
  std::map<std::string, std::optional<std::string>> files_;
};

}  // namespace tandrel
