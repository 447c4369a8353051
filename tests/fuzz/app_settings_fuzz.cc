#include <map>
#include <string>
#include <string_view>

#include "core/app_settings.h"
#include "fuzz_support.h"

// Input: key NUL value NUL key NUL value ... (a last key without a value is
// dropped), the rows of the settings table. Reading the settings never throws,
// and the program-path overrides survive being written and read back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  std::string_view rest = fuzz::inputText(data, size);
  std::map<std::string, std::string> values;
  while (true) {
    const size_t keyEnd = rest.find('\0');
    if (keyEnd == std::string_view::npos) break;
    const std::string_view key = rest.substr(0, keyEnd);
    rest.remove_prefix(keyEnd + 1);
    const size_t valueEnd = rest.find('\0');
    values[std::string(key)] = std::string(rest.substr(0, valueEnd));
    if (valueEnd == std::string_view::npos) break;
    rest.remove_prefix(valueEnd + 1);
  }
  const AppSettings settings = AppSettings::fromMap(values, "/work");
  fuzz::require(AppSettings::fromMap(values, "/work") == settings, "reading is deterministic");

  std::map<Tool, std::string> kept;
  for (const auto& [tool, path] : settings.binaryOverrides) {
    if (!path.empty()) kept[tool] = path;
  }
  fuzz::require(parseBinaryOverrides(encodeBinaryOverrides(settings.binaryOverrides)) == kept,
                "the overrides read back as written");
  return 0;
}
