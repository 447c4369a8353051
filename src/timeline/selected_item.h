#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/formatting.h"

namespace tandrel {

// The kinds of selectable things; the names are stored nowhere.
enum class SelectionKind { segment, text, image, audio, captions, video, effect };

// One selected thing: a segment or item id, a caption line id, or (captions
// without id) the caption track as a whole.
struct SelectedItem {
  SelectionKind kind = SelectionKind::segment;
  std::optional<std::string> id;

  bool operator==(const SelectedItem&) const = default;
};

}  // namespace tandrel

template <>
struct std::hash<tandrel::SelectedItem> {
  size_t operator()(const tandrel::SelectedItem& item) const {
    return tandrel::hashValues(int(item.kind), item.id.value_or(std::string()),
                               item.id.has_value());
  }
};
