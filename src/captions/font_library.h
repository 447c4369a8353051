#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "captions/font_face.h"
#include "core/listener_list.h"

namespace tandrel {

// Every registered family with the files it was registered from, in the
// order the families were first seen.
using FontFamilyMap = std::vector<std::pair<std::string, std::vector<std::filesystem::path>>>;

// The file names of the built-in fonts, in the order they are installed.
const std::vector<std::string>& builtInFontFiles();

// The fonts captions can use beside the system's: the built-in files, kept
// in "bundled" inside the fonts folder, and the user's imports directly in
// it. Each family is registered with fontconfig and Pango so the preview
// draws it, and the library knows the files of each family so a render can
// hand them to libass. The family map is rebuilt from the files at every
// start.
//
// Threads: install, import and onChanged run on the main thread (they tell
// the main thread's Pango font map). familyFiles, builtInFamilies and
// resolveFace are thread-safe: the render calls them on its job thread.
// mutex_ guards families_, builtIn_, faces_, the FreeType library and every
// fontconfig call the library makes.
class FontLibrary {
 public:
  // fontsDir: the data folder's "fonts"; assetsDir: where the built-in
  // files are delivered.
  FontLibrary(std::filesystem::path fontsDir, std::filesystem::path assetsDir);
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  const std::filesystem::path& fontsDir() const { return fontsDir_; }
  std::filesystem::path bundledDir() const { return fontsDir_ / "bundled"; }

  FontFamilyMap familyFiles() const;
  std::set<std::string> builtInFamilies() const;

  // Writes each built-in file into "bundled" unless a file of the asset's
  // length is already there (through a part file), and answers the files
  // in place. A file that cannot be had is logged and left out.
  std::vector<std::filesystem::path> extractBundledFonts() const;

  // Extracts the built-in files, then registers them and the ".ttf" and
  // ".otf" files directly in the fonts folder, grouped by family. Logs what
  // fails and never throws.
  void installBundledFonts();

  // Copies the file into the fonts folder (replacing a file of its name),
  // registers it and answers its family. Throws ValidationFailure
  // (invalidFontFile) for a file whose tables cannot be read, and the file
  // errors of the copy; the map is then unchanged.
  std::string importFont(const std::filesystem::path& file);

  // The face Pango draws for the family, weight (100..900) and slant with
  // the caption language; kept per arguments until fonts are registered.
  FontFace resolveFace(const std::string& family, int weight, bool italic) const;

  // Told after fonts were registered (an install, an import).
  [[nodiscard]] Subscription onChanged(std::function<void()> listener);

 private:
  struct FreeType;
  // Adds the files to fontconfig; answers those it took.
  std::vector<std::filesystem::path> registerFiles(const std::vector<std::filesystem::path>& files);
  // Makes Pango and the measurements see the registered files.
  void fontsRegistered();

  std::filesystem::path fontsDir_;
  std::filesystem::path assetsDir_;
  mutable std::mutex mutex_;
  FontFamilyMap families_;
  std::set<std::string> builtIn_;
  mutable std::map<std::tuple<std::string, int, bool>, FontFace> faces_;
  mutable std::unique_ptr<FreeType> freeType_;
  ListenerList changed_;
};

}  // namespace tandrel
