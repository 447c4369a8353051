/*
 * Turns a step number into a newly allocated illustration and sets its animation value before
 * handing it out.
 */
#include "app/ui/illustration_for_step.h"

#include "app/ui/ai_illustration.h"
#include "app/ui/editor_illustration.h"
#include "app/ui/export_illustration.h"
#include "app/ui/face_crop_illustration.h"
#include "app/ui/platform_orbit_illustration.h"
#include "app/ui/privacy_illustration.h"
#include "app/ui/transcript_illustration.h"

namespace tandrel {

StageIllustration* illustrationForStep(int step, double v) {
  StageIllustration* stage = nullptr;
  switch (step) {
    case 0:
      stage = new PlatformOrbitIllustration();
      break;
    case 1:
      stage = new FaceCropIllustration();
      break;
    case 2:
      stage = new EditorIllustration();
      break;
    case 3:
      stage = new ExportIllustration();
      break;
    case 4:
      stage = new TranscriptIllustration();
      break;
    case 5:
      stage = new PrivacyIllustration();
      break;
    // Negative numbers and numbers above 5 land here too, so stage is set on every path and the
    // setValue call below needs no null check.
    default:
      stage = new AiIllustration();
      break;
  }
  stage->setValue(v);
  return stage;
}

}  // namespace tandrel
