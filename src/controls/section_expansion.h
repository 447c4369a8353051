#pragma once

#include <map>
#include <optional>
#include <string>

namespace tandrel {

// Which inspector sections the user opened or closed, by section title, for
// as long as the application runs (never saved): sections with the same
// title share their state across panels. One per container
// (sectionExpansionProvider).
class SectionExpansion {
 public:
  std::optional<bool> find(const std::string& title) const {
    auto it = expanded_.find(title);
    return it == expanded_.end() ? std::nullopt : std::optional<bool>(it->second);
  }
  void set(const std::string& title, bool expanded) { expanded_[title] = expanded; }

 private:
  std::map<std::string, bool> expanded_;
};

}  // namespace tandrel
