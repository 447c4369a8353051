#pragma once

#include "app/illustration_painters.h"
#include "app/ui/stage_illustration.h"

namespace tandrel {

// Draws the laptop, its dotted guard ring and the file badges circling it.
void paintLaptop(const Cairo::RefPtr<Cairo::Context>& cr, const LaptopPainter& painter);

// Step 6: files stay on the computer, guarded.
class PrivacyIllustration : public StageIllustration {
 protected:
  void paintStage(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace tandrel
