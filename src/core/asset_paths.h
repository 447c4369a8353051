#pragma once

#include <filesystem>
#include <string_view>

namespace tandrel {

// The folder of the application's delivered assets (shaders, brand, theme,
// texts, ...): TANDREL_ASSETS_DIR when set, else "data/assets" of the bundle
// that holds the running program (beside the lib/ folder of the shared
// library, or beside the executable).
std::filesystem::path assetsDir();

// assetsDir() / relative.
std::filesystem::path assetPath(std::string_view relative);

}  // namespace tandrel
