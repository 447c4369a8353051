#pragma once

#include <optional>
#include <string>
#include <vector>

#include "color/color_enums.h"
#include "color/grade_graph.h"

namespace tandrel {

// The settings key of the saved looks, shared by every project.
inline constexpr char kGradeLooksSetting[] = "grade_looks";

// The graph of a built-in look, node by node (ids n1, n2, ...).
GradeGraph builtInLookGraph(BuiltInLook look);
// "Teal & Orange" and "Moody" in every language; the others localized.
std::string builtInLookLabel(BuiltInLook look);

// A look the user saved: its name (trimmed, not empty) and its graph.
struct SavedLook {
  std::string name;
  GradeGraph graph;
  bool operator==(const SavedLook&) const = default;
};

// The saved looks of the stored text, in stored order. No text, an empty
// text, text that is not JSON or a top level that is not an array give none.
// An element without a non-empty text "name", or whose "graph" cannot be
// read, is skipped; the others stay.
std::vector<SavedLook> readSavedLooks(const std::optional<std::string>& text);
// The stored form: an array of {"name", "graph"} objects in list order.
std::string savedLooksToJson(const std::vector<SavedLook>& looks);
// The value to store for the list: none (the setting removed) when empty.
std::optional<std::string> savedLooksSetting(const std::vector<SavedLook>& looks);

// The list without every look of the exact name (letter case matters), the
// new look appended last.
std::vector<SavedLook> withSavedLook(std::vector<SavedLook> looks, const std::string& name,
                                     const GradeGraph& graph);
// The list without every look of the exact name.
std::vector<SavedLook> withoutSavedLook(std::vector<SavedLook> looks, const std::string& name);

}  // namespace tandrel
