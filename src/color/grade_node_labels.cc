/*
 * Maps each node kind to its display name, taken from the current texts except for a few fixed
 * terms.
 */
#include "color/grade_node_labels.h"

#include "l10n/current_texts.h"

namespace tandrel {

std::string gradeNodeKindLabel(GradeNodeKind kind) {
  // Fetched on each call, so no label is kept here from an earlier language.
  const auto& texts = currentTexts();
  // There is no default case, which lets compilers warn when a new kind has no label.
  switch (kind) {
    case GradeNodeKind::primary:
      return texts.gradeNodeKindPrimary();
    case GradeNodeKind::curves:
      return texts.curves();
    case GradeNodeKind::hsl:
      return "HSL";
    case GradeNodeKind::cst:
      return texts.gradeNodeKindCst();
    case GradeNodeKind::lut:
      return "LUT";
    case GradeNodeKind::match:
      return texts.gradeNodeKindMatch();
    case GradeNodeKind::film:
      return texts.gradeNodeKindFilm();
    case GradeNodeKind::glow:
      return "Glow";
    case GradeNodeKind::halation:
      return "Halation";
    case GradeNodeKind::grain:
      return texts.gradeNodeKindGrain();
    case GradeNodeKind::blur:
      return "Blur";
    case GradeNodeKind::sharpen:
      return "Sharpen";
    case GradeNodeKind::denoise:
      return texts.gradeNodeKindDenoise();
  }
  // A value outside the enum gives an empty label.
  return {};
}

}  // namespace tandrel
