#pragma once

#include "app/illustration_painters.h"
#include "app/ui/stage_illustration.h"

namespace tandrel {

// Draws the 380 × 110 waveform of 44 bars with its top left at the origin;
// the bars behind the value are coloured.
void paintWaveformBars(const Cairo::RefPtr<Cairo::Context>& cr, const WaveformBarsPainter& painter);

// Step 5: a waveform turning into the words of a sentence, piece by piece.
class TranscriptIllustration : public StageIllustration {
 protected:
  void paintStage(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace tandrel
