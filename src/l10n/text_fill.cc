#include "l10n/text_fill.h"

namespace tandrel {

std::string fillPlaceholders(std::string_view text, std::initializer_list<std::string_view> names,
                             std::initializer_list<std::string> values) {
  std::string out;
  out.reserve(text.size() + 32);
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '{') {
      const size_t close = text.find('}', i + 1);
      if (close != std::string_view::npos) {
        const std::string_view name = text.substr(i + 1, close - i - 1);
        auto value = values.begin();
        bool replaced = false;
        for (auto n = names.begin(); n != names.end() && value != values.end(); ++n, ++value) {
          if (*n == name) {
            out += *value;
            replaced = true;
            break;
          }
        }
        if (replaced) {
          i = close + 1;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

}  // namespace tandrel
