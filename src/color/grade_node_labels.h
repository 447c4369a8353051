#pragma once

#include <string>

#include "color/color_enums.h"

namespace tandrel {

// The name a node kind goes by in the studio: localized, except "HSL",
// "LUT", "Glow", "Halation", "Blur" and "Sharpen".
std::string gradeNodeKindLabel(GradeNodeKind kind);

}  // namespace tandrel
