#pragma once

#include "app/illustration_painters.h"
#include "app/ui/frame_tween.h"
#include "app/ui/stage_illustration.h"

namespace tandrel {

// Draws the export ring: a faint track and the progress arc from the top,
// clockwise, in a sweep of the brand colours.
void paintExportRing(const Cairo::RefPtr<Cairo::Context>& cr, const ExportRingPainter& painter);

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
};

}  // namespace tandrel
