#pragma once

#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>

#include <memory>
#include <optional>
#include <string>

namespace tandrel {

class FfmpegService;

// A 48 × 48 picture of a photo with corners rounded to 4, cropped to cover:
// decoded 96 pixels wide on a worker; an image icon while there is none or
// when the file is missing or cannot be decoded. Main thread only.
class PhotoThumbnail : public Gtk::DrawingArea {
 public:
  explicit PhotoThumbnail(std::shared_ptr<const FfmpegService> ffmpeg);
  ~PhotoThumbnail() override;

  // Decodes the photo when the path differs from the shown one.
  void setPhoto(const std::optional<std::string>& path);
  bool hasPicture() const { return static_cast<bool>(picture_); }
  // True while a decode runs.
  bool loading() const { return loading_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::shared_ptr<const FfmpegService> ffmpeg_;
  std::optional<std::string> path_;
  Cairo::RefPtr<Cairo::ImageSurface> picture_;
  bool loading_ = false;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace tandrel
