#pragma once

#include "app/ui/stage_illustration.h"

namespace tandrel {

// Step 7: reel cards fan in, sparkles twinkle, the best moment and the
// generated texts appear.
class AiIllustration : public StageIllustration {
 protected:
  void paintStage(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace tandrel
