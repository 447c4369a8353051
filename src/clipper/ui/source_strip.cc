/*
 * Supplies the editor's strip view with the current source's waveform and filmstrip and paints it
 * with SourceStripPainter. setSource() subscribes to the providers of the two files; a notice or a
 * changed path then runs showWaveform() or showFilmstrip(), which read the provider's present
 * value. The waveform is handed to the base view and comes back in the scene at paint time, while
 * the filmstrip stays here as a Cairo surface.
 */
#include "clipper/ui/source_strip.h"

#include <cairomm/surface.h>
#include <gtkmm/stylecontext.h>

#include <utility>

#include "clipper/source_strip_providers.h"
#include "controls/ui/left_to_right.h"
#include "core/container.h"
#include "l10n/app_localizations.h"
#include "preview/preview_scene.h"
#include "preview/ui/picture_file_decoder.h"

namespace tandrel {

// The paint callback is bound to this object before its own members exist, so the base may store
// it but must not call it during construction.
SourceStrip::SourceStrip(tandrel::Container& container, SourceRangeStrip::Actions actions)
    : SourceRangeStripView(
          std::move(actions),
          [this](const Cairo::RefPtr<Cairo::Context>& cr, const SourceStripScene& scene,
                 double width, double height) { paintStrip(cr, scene, width, height); }),
      container_(container) {
  set_name("source-strip");
  keepLeftToRight(*this);
  // The labels' words follow the language of the window the strip is in.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) {
    // Until this first runs, the words keep their defaults and the font family is empty, which the
    // painter leaves to Pango.
    const auto texts = AppLocalizations::of(*this);
    hookWord_ = texts.brandCardHook();
    clipWord_ = texts.brandCardClip();
    fontFamily_ = get_style_context()->get_font().get_family();
  });
}

SourceStrip::~SourceStrip() = default;

void SourceStrip::setSource(int64_t durationMs, const std::optional<std::string>& waveformPath,
                            const std::optional<std::string>& stripPath) {
  setSourceLength(durationMs);
  if (waveformPath != waveformPath_) {
    waveformPath_ = waveformPath;
    // Drops the old file's subscription first. With no new path, none takes its place.
    waveformWatch_ = {};
    if (waveformPath_) {
      waveformWatch_ =
          container_.listen(waveformFileProvider(*waveformPath_), [this] { showWaveform(); });
    }
    // Called without waiting for a notice: a value that is already loaded appears at once, and a
    // missing or still loading one clears the previous source's waveform.
    showWaveform();
  }
  if (stripPath != stripPath_) {
    stripPath_ = stripPath;
    stripWatch_ = {};
    if (stripPath_) {
      stripWatch_ = container_.listen(stripImageProvider(*stripPath_), [this] { showFilmstrip(); });
    }
    showFilmstrip();
  }
}

void SourceStrip::showWaveform() {
  std::shared_ptr<const WaveformData> waveform;
  if (waveformPath_) {
    const auto value = container_.read(waveformFileProvider(*waveformPath_));
    if (const auto* read = value.valueOrNull()) waveform = *read;
  }
  // Compares pointers, not samples, so a notice that brings the same data object causes no further
  // work.
  if (waveform == waveform_) return;
  waveform_ = waveform;
  setWaveform(std::move(waveform));
}

void SourceStrip::showFilmstrip() {
  std::shared_ptr<const ScenePixels> pixels;
  if (stripPath_) {
    const auto value = container_.read(stripImageProvider(*stripPath_));
    if (const auto* decoded = value.valueOrNull()) pixels = *decoded;
  }
  if (pixels == filmstrip_) return;
  filmstrip_ = pixels;
  // The picture becomes a Cairo image once, here on the main loop.
  filmstripSurface_ = filmstrip_ ? cairoImageOf(*filmstrip_) : Cairo::RefPtr<Cairo::ImageSurface>();
  // The filmstrip is not passed to the base view, so the repaint has to be requested here.
  area().queue_draw();
}

// The inputs borrow the segments and the waveform as plain pointers. That holds because the
// painter is a temporary that is gone when this call returns, while the view and the scene still
// exist.
void SourceStrip::paintStrip(const Cairo::RefPtr<Cairo::Context>& cr, const SourceStripScene& scene,
                             double width, double height) {
  const SourceRangeStrip& view = *scene.strip;
  SourceStripPainter::Inputs inputs;
  inputs.viewStartMs = view.offsetMs();
  inputs.viewSpanMs = view.visibleSpanMs();
  inputs.durationMs = view.sourceLengthMs();
  inputs.playheadMs = scene.positionMs;
  inputs.segments = &view.segments();
  inputs.selectedId = view.selectedId();
  inputs.markIn = scene.markInMs;
  inputs.markOut = scene.markOutMs;
  inputs.waveform = scene.waveform.get();
  inputs.filmstrip = filmstripSurface_;
  inputs.hookWord = hookWord_;
  inputs.clipWord = clipWord_;
  inputs.fontFamily = fontFamily_;
  SourceStripPainter(std::move(inputs)).paint(cr, width, height);
}

}  // namespace tandrel
