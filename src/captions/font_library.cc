#include "captions/font_library.h"

#include <fontconfig/fontconfig.h>

#include <cctype>
#include <system_error>

#include "core/logging.h"

namespace tandrel {
namespace {

const Logger& log() { return logger("Fonts"); }

bool isFontFile(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".ttf" || ext == ".otf";
}

}  // namespace

FontLibrary::FontLibrary(std::filesystem::path fontsDir, std::filesystem::path bundledFontsDir)
    : fontsDir_(std::move(fontsDir)), bundledFontsDir_(std::move(bundledFontsDir)) {}

void FontLibrary::installBundledFonts() {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(fontsDir_, error);
  if (error) {
    log().warning("cannot extract bundled fonts: " + error.message());
    return;
  }
  if (fs::is_directory(bundledFontsDir_, error)) {
    for (const auto& entry : fs::directory_iterator(bundledFontsDir_, error)) {
      if (!entry.is_regular_file() || !isFontFile(entry.path())) continue;
      fs::copy_file(entry.path(), fontsDir_ / entry.path().filename(),
                    fs::copy_options::skip_existing, error);
      if (error) log().warning("cannot extract bundled fonts: " + error.message());
    }
  }
  for (const auto& entry : fs::directory_iterator(fontsDir_, error)) {
    if (!entry.is_regular_file() || !isFontFile(entry.path())) continue;
    const std::string path = entry.path().string();
    if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()))) {
      log().warning("cannot register font family " + path);
    }
  }
  if (error) log().warning("cannot load font " + fontsDir_.string() + ": " + error.message());
}

}  // namespace tandrel
