/*
 * Paints one frame from value() alone, keeping nothing between frames. The sample sentence is cut
 * into pieces, and those shown so far are measured and broken into lines before anything is drawn.
 * The resulting height decides where the whole block starts, so waveform, word lines and chip stay
 * centred as the text grows. Painting then runs from top to bottom in stage coordinates.
 */
#include "app/ui/transcript_illustration.h"

#include <gtkmm.h>

#include <algorithm>
#include <vector>

#include "controls/ui/rounded_rect.h"
#include "l10n/app_localizations.h"

namespace tandrel {

using namespace illustration;

namespace {

constexpr double kPieceGap = 6;
constexpr double kPadX = 6;
constexpr double kPadY = 2;

struct PlacedPiece {
  Glib::RefPtr<Pango::Layout> layout;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

}  // namespace

void paintWaveformBars(const Cairo::RefPtr<Cairo::Context>& cr,
                       const WaveformBarsPainter& painter) {
  cr->save();
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  // The stroke takes 55% of a bar's slot: 380 / 44 is about 8.6, so a bar is about 4.75 wide. The
  // round caps add half of that beyond each end of the reach.
  cr->set_line_width(0.55 * kWaveformWidth / kWaveformBars);
  const double middle = kWaveformHeight / 2;
  for (int j = 0; j < kWaveformBars; ++j) {
    const double x = waveformBarX(j);
    const double reach = waveformBarReach(j, painter.value);
    setSource(cr, waveformBarColor(j, painter.value));
    cr->move_to(x, middle - reach);
    cr->line_to(x, middle + reach);
    cr->stroke();
  }
  cr->restore();
}

void TranscriptIllustration::paintStage(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double v = value();
  const auto texts = AppLocalizations::of(*this);
  const auto pieces = splitSampleSentence(texts.viralReelHowToTitle());
  const std::size_t shown = transcriptPiecesShown(pieces.size(), v);

  // Lay the shown pieces out in centred lines of at most the waveform's width.
  std::vector<PlacedPiece> placed;
  // Index of the first piece of each line. One closing entry is added after the loop, so line k
  // runs from lineStarts[k] up to lineStarts[k + 1].
  std::vector<std::size_t> lineStarts;
  double x = 0;
  double y = 0;
  double lineHeight = 0;
  for (std::size_t i = 0; i < shown; ++i) {
    PlacedPiece piece;
    piece.layout = textLayout(pieces[i], 17, 700);
    int w = 0;
    int h = 0;
    piece.layout->get_pixel_size(w, h);
    piece.width = w + 2 * kPadX;
    piece.height = h + 2 * kPadY;
    // x already includes the gap after the previous piece: at x = 300 a piece 90 wide would end at
    // 390, past 380, and opens a new line. A piece wider than the waveform gets a line of its own.
    if (i == 0 || x + piece.width > kWaveformWidth) {
      if (i != 0) y += lineHeight + kPieceGap;
      x = 0;
      lineHeight = 0;
      lineStarts.push_back(i);
    }
    piece.x = x;
    piece.y = y;
    x += piece.width + kPieceGap;
    lineHeight = std::max(lineHeight, piece.height);
    placed.push_back(piece);
  }
  const double rowsHeight = placed.empty() ? 0 : y + lineHeight;
  // With no pieces shown this leaves the single entry 0, so the drawing loop below is not entered
  // and never looks up a last piece.
  lineStarts.push_back(placed.size());

  const std::string languages = "99";
  const PillSize chip = tagChipSize(languages, true);
  const double total = kWaveformHeight + 22 + rowsHeight + 18 + chip.height;
  const double top = (kStageHeight - total) / 2;
  const double left = (kStageWidth - kWaveformWidth) / 2;

  cr->save();
  cr->translate(left, top);
  paintWaveformBars(cr, {v});
  cr->restore();

  const double rowsTop = top + kWaveformHeight + 22;
  for (std::size_t line = 0; line + 1 < lineStarts.size(); ++line) {
    const PlacedPiece& last = placed[lineStarts[line + 1] - 1];
    const double shift = left + (kWaveformWidth - (last.x + last.width)) / 2;
    for (std::size_t i = lineStarts[line]; i < lineStarts[line + 1]; ++i) {
      const PlacedPiece& piece = placed[i];
      const bool newest = i + 1 == shown;
      setSource(cr, newest ? kAmber : kWhite.withOpacity(0.08));
      roundedRectPath(cr, shift + piece.x, rowsTop + piece.y, piece.width, piece.height, 6);
      cr->fill();
      setSource(cr, newest ? Rgba{0, 0, 0, 1} : kWhite);
      cr->move_to(shift + piece.x + kPadX, rowsTop + piece.y + kPadY);
      piece.layout->show_in_cairo_context(cr);
    }
  }

  drawTagChip(cr, (kStageWidth - chip.width) / 2, rowsTop + rowsHeight + 18, languages, kBlue,
              "translate");
}

}  // namespace tandrel
