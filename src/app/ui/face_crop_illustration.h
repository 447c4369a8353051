#pragma once

#include "app/illustration_painters.h"
#include "app/ui/stage_illustration.h"

namespace tandrel {

// Draws the still background of the source frame (its gradient, a faint
// window and the floor band) in frame coordinates (origin at its top left).
void paintFaceCropBackground(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height);

// Draws over that background the person, the darkened outside of the 9:16
// crop window, and the outlines and face brackets.
void paintFaceCrop(const Cairo::RefPtr<Cairo::Context>& cr, const FaceCropPainter& painter);

// Step 2: a 9:16 crop window follows a person walking across a wide frame.
class FaceCropIllustration : public StageIllustration {
 protected:
  void paintStage(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace tandrel
