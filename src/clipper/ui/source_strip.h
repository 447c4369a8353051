#pragma once

#include <cairomm/refptr.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "clipper/ui/source_strip_painter.h"
#include "core/subscription.h"
#include "editor/ui/source_range_strip_view.h"

namespace Cairo {
class ImageSurface;
}

namespace tandrel {

class Container;
struct ScenePixels;

// The clipping screen's strip of the current source: the editor's zoomable
// source strip drawn by SourceStripPainter, with the source's waveform and
// filmstrip from their providers. It stays left to right in every language.
class SourceStrip : public SourceRangeStripView {
 public:
  SourceStrip(tandrel::Container& container, SourceRangeStrip::Actions actions);
  ~SourceStrip() override;

  // The source's length and the files of its waveform and filmstrip (none:
  // not shown). Files already shown are not read again.
  void setSource(int64_t durationMs, const std::optional<std::string>& waveformPath,
                 const std::optional<std::string>& stripPath);

  bool hasWaveform() const { return waveform_ != nullptr; }
  bool hasFilmstrip() const { return static_cast<bool>(filmstripSurface_); }

 private:
  void paintStrip(const Cairo::RefPtr<Cairo::Context>& cr, const SourceStripScene& scene,
                  double width, double height);
  void showWaveform();
  void showFilmstrip();

  tandrel::Container& container_;
  std::optional<std::string> waveformPath_;
  std::optional<std::string> stripPath_;
  Subscription waveformWatch_;
  Subscription stripWatch_;
  std::shared_ptr<const WaveformData> waveform_;
  std::shared_ptr<const ScenePixels> filmstrip_;
  Cairo::RefPtr<Cairo::ImageSurface> filmstripSurface_;
  std::string hookWord_ = "HOOK";
  std::string clipWord_ = "CLIP";
  std::string fontFamily_;
};

}  // namespace tandrel
