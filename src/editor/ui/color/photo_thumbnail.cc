/*
 * Shows a small picture of a photo file without blocking the main thread on its decoding.
 * setPhoto() clears the old picture, starts a background grab and turns the returned RGB bytes
 * into a Cairo surface, which on_draw() scales and crops. path_ names the photo wanted now, and a
 * result for another path is discarded.
 */
#include "editor/ui/color/photo_thumbnail.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "core/ffmpeg_service.h"
#include "core/main_loop.h"

namespace tandrel {
namespace {

constexpr int kSide = 48;
// Twice kSide leaves room for cropping: a 96 × 54 frame needs a scale of 48 / 54, about 0.89, so
// it is still reduced.
constexpr int kDecodeWidth = 96;

}  // namespace

PhotoThumbnail::PhotoThumbnail(std::shared_ptr<const FfmpegService> ffmpeg)
    : ffmpeg_(std::move(ffmpeg)) {
  set_size_request(kSide, kSide);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
}

PhotoThumbnail::~PhotoThumbnail() = default;

void PhotoThumbnail::setPhoto(const std::optional<std::string>& path) {
  if (path == path_) return;
  path_ = path;
  picture_.clear();
  queue_draw();
  if (!path || !ffmpeg_) return;
  loading_ = true;
  runInBackground(
      [ffmpeg = ffmpeg_, file = *path] {
        return ffmpeg->grabRgbFrame(file, std::nullopt, kDecodeWidth);
      },
      [this, alive = std::weak_ptr<char>(alive_), file = *path](Result<RgbFrame> result) {
        // alive is tested first because path_ may only be read while the widget exists.
        if (alive.expired() || path_ != file) return;
        loading_ = false;
        if (!result.ok()) {
          queue_draw();
          return;
        }
        const RgbFrame& frame = result.value();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, frame.width, frame.height);
        surface->flush();
        unsigned char* data = surface->get_data();
        for (int y = 0; y < frame.height; ++y) {
          auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) *
                                                             surface->get_stride());
          for (int x = 0; x < frame.width; ++x) {
            const uint8_t* p =
                frame.bytes.data() + (static_cast<std::size_t>(y) * frame.width + x) * 3;
            // Packs three bytes into one 32-bit pixel with red in bits 16 to 23: 10, 20, 30
            // becomes 0xFF0A141E. Rows are addressed by the stride, which may exceed width × 4.
            row[x] = 0xFF000000U | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
          }
        }
        surface->mark_dirty();
        picture_ = surface;
        queue_draw();
      });
}

bool PhotoThumbnail::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  cr->save();
  roundedRectPath(cr, 0, 0, w, h, 4);
  cr->clip();
  cr->set_source_rgba(kWhite.r, kWhite.g, kWhite.b, 0.06);
  cr->paint();
  if (picture_) {
    const double pw = picture_->get_width();
    const double ph = picture_->get_height();
    // The larger ratio fills the box: 96 × 64 in 48 × 48 gives max(0.5, 0.75) = 0.75, so 72 × 48,
    // shifted by -12 to crop both sides equally.
    const double scale = std::max(w / pw, h / ph);
    cr->translate((w - pw * scale) / 2, (h - ph * scale) / 2);
    cr->scale(scale, scale);
    cr->set_source(picture_, 0, 0);
    cr->paint();
  }
  cr->restore();
  if (!picture_) {
    const double size = std::min(w, h) * 0.5;
    drawMaterialIcon(cr, *this, "image", size, (w - size) / 2, (h - size) / 2, kSecondaryColor);
  }
  return true;
}

}  // namespace tandrel
