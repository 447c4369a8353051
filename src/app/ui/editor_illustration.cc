/*
 * Paints one frame of an editor scene in fixed stage coordinates. The animation value alone sets
 * the moving parts: caption, clips, waveform, diamonds and playhead. Layers go from back to front,
 * so the order of the blocks decides what covers what.
 */
#include "app/ui/editor_illustration.h"

#include <array>

#include "controls/ui/rounded_rect.h"

namespace tandrel {

using namespace illustration;

void paintEditorMock(const Cairo::RefPtr<Cairo::Context>& cr, const EditorMockPainter& painter) {
  const double v = painter.value;
  cr->save();

  // The vertical preview.
  auto gradient = Cairo::LinearGradient::create(0, 10, 0, 130);
  gradient->add_color_stop_rgb(0, kBrandAccent.r, kBrandAccent.g, kBrandAccent.b);
  gradient->add_color_stop_rgb(1, kAmber.r, kAmber.g, kAmber.b);
  roundedRectPath(cr, 220 - 38, 70 - 60, 76, 120, 10);
  cr->set_source(gradient);
  cr->fill();
  setSource(cr, kWhite.withOpacity(0.9));
  cr->move_to(212, 54);
  cr->line_to(230, 64);
  cr->line_to(212, 74);
  cr->close_path();
  cr->fill();
  const double caption = captionBarWidth(v);
  setSource(cr, kWhite);
  // The bar grows from the preview's middle at x = 220: a width of 60 runs from 190 to 250.
  roundedRectPath(cr, 220 - caption / 2, 100, caption, 8, 4);
  cr->fill();

  // The timeline panel and its tracks.
  setSource(cr, kChipFill);
  roundedRectPath(cr, 30, 148, 380, 140, 14);
  cr->fill();
  // Colours go by row index. A larger kTrackCount would still compile, but the added rows would
  // get a value-initialised colour.
  const std::array<Rgba, kTrackCount> colors{kPurple, kBlue, kGreen, kAmber};
  for (int row = 0; row < kTrackCount; ++row) {
    setSource(cr, colors[row].withOpacity(0.85));
    for (const ClipRect& clip : editorClips(row, v)) {
      roundedRectPath(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, 6);
      cr->fill();
    }
  }

  // The waveform over the audio clip.
  const ClipRect audio = editorClips(2, v).front();
  const double middle = (audio.top + audio.bottom) / 2;
  cr->set_source_rgba(0, 0, 0, 0.35);
  cr->set_line_width(2);
  // Keeps 4 units free at both ends. A clip from 100 to 120 gets lines at 104, 109 and 114, all
  // stroked as one path.
  for (double x = audio.left + 4; x <= audio.right - 4; x += 5) {
    const double reach = editorWaveReach(x, v);
    cr->move_to(x, middle - reach);
    cr->line_to(x, middle + reach);
  }
  cr->stroke();

  // Keyframe diamonds on the first track.
  setSource(cr, kWhite);
  for (int i = 0; i < static_cast<int>(kDiamondFractions.size()); ++i) {
    const StagePoint at = diamondCenter(i);
    const double d = diamondHalfDiagonal(i, v);
    cr->move_to(at.x, at.y - d);
    cr->line_to(at.x + d, at.y);
    cr->line_to(at.x, at.y + d);
    cr->line_to(at.x - d, at.y);
    cr->close_path();
    cr->fill();
  }

  // The playhead.
  const double x = playheadX(v);
  setSource(cr, kBrandAccent);
  // Centred on x and 2 wide, it runs from 156 to 280, 8 units inside the panel at top and bottom.
  cr->rectangle(x - 1, 156, 2, 124);
  cr->fill();
  cr->arc(x, 156, 5, 0, 2 * G_PI);
  cr->fill();
  cr->restore();
}

void EditorIllustration::paintStage(const Cairo::RefPtr<Cairo::Context>& cr) {
  paintEditorMock(cr, {value()});
}

}  // namespace tandrel
