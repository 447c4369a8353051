/*
 * Finds the subtitle files beside a media file and orders them by language preference.
 * findSubtitleFiles scans the folder once and cuts the language out of each matching name. rankOf
 * turns it into a number, and sorting the pairs of number and path yields the order.
 */
#include "media/subtitle_files.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace tandrel {
namespace {

size_t rankOf(std::string_view language, const std::vector<std::string>& languages) {
  const auto dash = language.find('-');
  const std::string_view base = language.substr(0, dash);
  const auto found = std::find(languages.begin(), languages.end(), base);
  const auto position = static_cast<size_t>(found - languages.begin());
  // With languages {en, de}: en gives 0, en-US 1, de 2, de-AT 3; an unlisted fr has position 2 and
  // gives 4.
  return 2 * position + (dash == std::string_view::npos ? 0 : 1);
}

}  // namespace

std::vector<std::string> findSubtitleFiles(const std::string& mediaPath,
                                           const std::vector<std::string>& languages) {
  namespace fs = std::filesystem;
  const fs::path media(mediaPath);
  const std::string prefix = media.stem().string() + ".";
  constexpr std::string_view kSuffix = ".vtt";
  std::vector<std::pair<size_t, std::string>> ranked;
  std::error_code error;
  for (fs::directory_iterator it(media.parent_path(), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    // The length test drops "T [x].vtt", where prefix and suffix share a dot and the language
    // length below would wrap around.
    if (name.size() < prefix.size() + kSuffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(kSuffix)) {
      continue;
    }
    const std::string_view language =
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
    ranked.emplace_back(rankOf(language, languages), it->path().string());
  }
  // Equal ranks fall back to path order.
  std::sort(ranked.begin(), ranked.end());
  std::vector<std::string> files;
  files.reserve(ranked.size());
  for (auto& [rank, path] : ranked) files.push_back(std::move(path));
  return files;
}

}  // namespace tandrel
