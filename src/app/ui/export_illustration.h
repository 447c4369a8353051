#pragma once

#include "app/illustration_painters.h"
#include "app/ui/stage_illustration.h"
#include "controls/ui/frame_tween.h"

namespace tandrel {

// Draws the export ring around the stage centre: a faint track and the
// progress arc from the top, clockwise, painted with arcSource (the sweep of
// exportRingSweep, centred on the ring).
void paintExportRing(const Cairo::RefPtr<Cairo::Context>& cr, const ExportRingPainter& painter,
                     const Cairo::RefPtr<Cairo::Pattern>& arcSource);

// The ring's sweep of the brand colours starting at the top, rendered once
// into an image for the given device pixels per stage pixel (a mesh pattern
// is too slow to rasterize on every frame); its origin is the ring's centre.
Cairo::RefPtr<Cairo::Pattern> exportRingSweep(double deviceScale);

// Step 4: an export filling its ring, then a check.
class ExportIllustration : public StageIllustration {
 public:
  ExportIllustration();
  // 0 while the percentage shows, 1 once the check has replaced it.
  double checkShown() const { return check_.value(); }

 protected:
  bool changesBetween(double previous, double next) const override;
  void onValue(double previous) override;
  void paintStage(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  FrameTween check_;
  Cairo::RefPtr<Cairo::Pattern> sweep_;
  double sweepScale_ = 0;
};

}  // namespace tandrel
