#pragma once

#include <array>

#include "app/illustration_painters.h"
#include "app/ui/platform_chip.h"
#include "app/ui/stage_illustration.h"
#include "controls/ui/frame_tween.h"

namespace tandrel {

// Draws the orbit ellipse and the beam from the dot to the centre.
void paintOrbitBeam(const Cairo::RefPtr<Cairo::Context>& cr, const OrbitBeamPainter& painter);

// Step 1: seven platforms circle the logo; a dot runs from the active one to
// the centre, where the logo disc pulses as it arrives.
class PlatformOrbitIllustration : public StageIllustration {
 public:
  PlatformOrbitIllustration();

 protected:
  void onValue(double previous) override;
  void paintStage(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::array<PlatformChipSpec, illustration::kOrbitChipCount> chips_;
  // The logo mark as an image surface, converted once.
  Cairo::RefPtr<Cairo::Surface> logo_;
  // 0 → 1 while the active chip grows and the one before shrinks.
  FrameTween activation_;
  int active_ = 0;
  int previousActive_ = -1;
};

}  // namespace tandrel
