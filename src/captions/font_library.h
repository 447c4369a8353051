#pragma once

#include <filesystem>

namespace tandrel {

// The fonts the captions can use: those shipped with the application, copied
// into the data folder's "fonts" so that the user's own can join them.
class FontLibrary {
 public:
  FontLibrary(std::filesystem::path fontsDir, std::filesystem::path bundledFontsDir);

  const std::filesystem::path& fontsDir() const { return fontsDir_; }

  // Copies the bundled fonts into the folder (files already there are kept)
  // and registers every ".ttf" and ".otf" file of the folder with
  // fontconfig. Logs its failures and never throws.
  void installBundledFonts();

 private:
  std::filesystem::path fontsDir_;
  std::filesystem::path bundledFontsDir_;
};

}  // namespace tandrel
