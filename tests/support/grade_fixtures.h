/*
 * Builds small grading values for tests, each a default object with only the given or fixed fields
 * changed, and turns a transform map's keys into one string that a test can compare.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "color/grade_graph.h"
#include "color/grade_pass.h"

namespace tandrel::testing {

inline GradeNode gradeNode(std::string id, GradeOperation op) {
  GradeNode node;
  node.id = std::move(id);
  node.op = std::move(op);
  return node;
}

// Active primary and curves operations for building graphs.
inline PrimaryGrade brighterPrimary() {
  PrimaryGrade grade;
  grade.exposure = 0.5;
  return grade;
}

inline CurvesGrade bentCurves() {
  CurvesGrade grade;
  grade.curves = ToneCurves({{CurveChannel::master, CurvePoints{{0.25, 0.35}}}});
  return grade;
}

inline LutGrade lutAt(std::optional<std::string> path, double strength = 1) {
  LutGrade grade;
  grade.path = std::move(path);
  grade.strength = strength;
  return grade;
}

// The keys of a transform map, space-separated.
inline std::string keysOf(const TransformMap& map) {
  std::string keys;
  // The separator is added only once the string has text, so keys a and b give "a b" and an empty
  // map gives an empty string.
  for (const auto& entry : map) keys += (keys.empty() ? "" : " ") + entry.first;
  return keys;
}

}  // namespace tandrel::testing
