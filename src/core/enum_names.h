#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace tandrel {

// The one table of names of an enumeration's values.
template <class E, size_t N>
using EnumNameTable = std::array<std::pair<E, std::string_view>, N>;

template <class E, size_t N>
constexpr std::string_view enumName(const EnumNameTable<E, N>& names, E value) {
  for (const auto& [v, name] : names) {
    if (v == value) return name;
  }
  return {};
}

// The value whose name equals the text exactly; none when no name matches.
template <class E, size_t N>
constexpr std::optional<E> enumNamed(const EnumNameTable<E, N>& names, std::string_view text) {
  for (const auto& [v, name] : names) {
    if (name == text) return v;
  }
  return std::nullopt;
}

}  // namespace tandrel
