#include "app/licence_registry.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/asset_paths.h"

namespace tandrel {
namespace {

std::vector<LicenceNotice>& notices() {
  static std::vector<LicenceNotice> all;
  return all;
}

// The first of the files that can be read, else the fallback.
std::string firstReadable(const std::vector<std::filesystem::path>& files,
                          const std::string& fallback) {
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  return fallback;
}

// Each family's licence in the folder ("<Family>.txt"), under the family's
// name, in the order of the names; the fallback when there is none.
std::string fontLicences(const std::filesystem::path& folder, const std::string& fallback) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const auto& path = entry.path();
    if (path.extension() == ".txt" && path.stem() != "SOURCES") files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  std::string text;
  for (const auto& file : files) {
    const std::string licence = firstReadable({file}, "");
    if (licence.empty()) continue;
    if (!text.empty()) text += "\n\n";
    text += file.stem().string() + "\n\n" + licence;
  }
  return text.empty() ? fallback : text;
}

}  // namespace

void addLicenceNotice(LicenceNotice notice) { notices().push_back(std::move(notice)); }

const std::vector<LicenceNotice>& licenceNotices() { return notices(); }

void registerBundledLicences() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  struct Entry {
    const char* package;
    const char* asset;      // under the assets' "licenses" folder
    const char* systemDoc;  // the system package's copyright file
    const char* fallback;
  };
  static const Entry kEntries[] = {
      {"FFmpeg", "ffmpeg.txt", "/usr/share/doc/ffmpeg/copyright",
       "FFmpeg is licensed under the GNU Lesser General Public License 2.1 or later."},
      {"whisper.cpp", "whisper_cpp.txt", "",
       "whisper.cpp and its models are licensed under the MIT License."},
      {"libmpv", "mpv.txt", "/usr/share/doc/libmpv2/copyright",
       "mpv is licensed under the GNU Lesser General Public License 2.1 or later."},
      {"Twemoji", "twemoji.txt", "", "Twemoji graphics are licensed under CC-BY 4.0."},
  };
  for (const Entry& entry : kEntries) {
    addLicenceNotice({{entry.package}, [entry] {
                        std::vector<std::filesystem::path> files = {
                            assetPath(std::string("licenses/") + entry.asset)};
                        if (*entry.systemDoc) files.emplace_back(entry.systemDoc);
                        return firstReadable(files, entry.fallback);
                      }});
  }
  addLicenceNotice({{"Bundled fonts"}, [] {
                      return fontLicences(
                          assetPath("fonts/licences"),
                          "The bundled fonts are licensed under the SIL Open Font License 1.1, "
                          "Luckiest Guy and Permanent Marker under the Apache License 2.0.");
                    }});
}

}  // namespace tandrel
