#pragma once

#include "app/illustration_painters.h"
#include "app/ui/stage_illustration.h"

namespace tandrel {

// Draws the editor mock: a vertical preview, four tracks of clips with
// keyframe diamonds, a waveform and the moving playhead.
void paintEditorMock(const Cairo::RefPtr<Cairo::Context>& cr, const EditorMockPainter& painter);

// Step 3: the editor at work.
class EditorIllustration : public StageIllustration {
 protected:
  void paintStage(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace tandrel
