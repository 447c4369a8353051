#pragma once

#include "app/illustration_painters.h"
#include "app/ui/stage_illustration.h"

namespace tandrel {

// Draws the source frame with the person, the darkened outside of the 9:16
// crop window and the outlines and face brackets over it.
void paintFaceCrop(const Cairo::RefPtr<Cairo::Context>& cr, const FaceCropPainter& painter);

// Step 2: a 9:16 crop window follows a person walking across a wide frame.
class FaceCropIllustration : public StageIllustration {
 protected:
  void paintStage(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace tandrel
