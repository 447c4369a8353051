#pragma once

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <string>

namespace tandrel {

class PictureCache;

// A square library tile showing a picture file: the picture fitted inside 4 px
// of padding on a rounded (radius 6) area, a tooltip, an optional small close
// button (14 px close icon) at the top right, and a drag carrying the file as
// a sticker (ImageDropItem with the sticker flag) with a 56×56 picture under
// the pointer. A click without a drag, Enter or Space runs the tap action.
// The picture comes from the cache (decoded off the main loop); the tile
// draws it once it is ready — the owner redraws the tiles when the cache
// says a decode ended.
class LibraryImageTile : public Gtk::EventBox {
 public:
  // `picturePath` is the file drawn, `itemPath` the file a drag carries.
  LibraryImageTile(std::shared_ptr<PictureCache> pictures, std::string picturePath,
                   std::string itemPath, std::string tooltip, std::function<void()> onTap,
                   std::function<void()> onClose = {});

  const std::string& picturePath() const { return path_; }
  const std::string& itemPath() const { return itemPath_; }
  // Null without a close action.
  Gtk::Button* closeButton() { return close_; }
  // Whether the picture was drawn by the last draw.
  bool pictureShown() const { return pictureShown_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;

 private:
  void tap();

  std::shared_ptr<PictureCache> pictures_;
  std::string path_;
  std::string itemPath_;
  std::function<void()> onTap_;
  std::function<void()> onClose_;
  Gtk::Button* close_ = nullptr;
  bool hovered_ = false;
  bool pressed_ = false;
  double pressX_ = 0;
  double pressY_ = 0;
  bool pictureShown_ = false;
};

}  // namespace tandrel
