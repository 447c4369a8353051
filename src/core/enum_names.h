#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// One table of value names per enumeration: specialise EnumNames<E> with
//   static constexpr std::string_view type = "CaptionHighlight";
//   static constexpr std::array<std::string_view, N> names = {...};  // value order
// and, for enumerations that carry fallback display texts,
//   static constexpr std::array<std::string_view, N> labels = {...};
template <class E>
struct EnumNames;

template <class E>
constexpr std::size_t enumCount() {
  return EnumNames<E>::names.size();
}

template <class E>
constexpr std::string_view enumName(E value) {
  return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

// The value whose stored name is `name`, or nothing for an unknown name.
template <class E>
constexpr std::optional<E> enumFromName(std::string_view name) {
  for (std::size_t i = 0; i < enumCount<E>(); ++i) {
    if (EnumNames<E>::names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

// The text form "Type.value", also the key of the value's localized label.
template <class E>
std::string enumText(E value) {
  std::string text(EnumNames<E>::type);
  text += '.';
  text += enumName(value);
  return text;
}

template <class E>
constexpr std::string_view enumDefaultLabel(E value) {
  return EnumNames<E>::labels[static_cast<std::size_t>(value)];
}

template <class E>
constexpr std::array<E, enumCount<E>()> enumValues() {
  std::array<E, enumCount<E>()> values{};
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<E>(i);
  return values;
}

}  // namespace tandrel
