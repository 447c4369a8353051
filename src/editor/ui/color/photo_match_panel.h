#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "color/photo_match.h"
#include "editor/ui/color/color_frame_services.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

class LabeledSlider;
class Messenger;
class PhotoThumbnail;
class TimelineController;

// What the photo-match panel needs beyond the frames: the file chooser's
// channel, the open project's folder (blocking; called on a worker) and the
// wall clock in ms (the name of the photo's copy).
struct PhotoMatchServices {
  ColorFrameServices frames;
  Messenger* messenger = nullptr;
  std::function<std::optional<std::string>()> projectFolder;
  std::function<int64_t()> nowMs;
};

// The match and the coalescing key of a change the panel asks for.
using PhotoMatchChange = std::function<void(const std::optional<PhotoMatch>& match,
                                            const std::optional<std::string>& key)>;

// Matches the reel's colours to a reference photo that is picked or dropped
// on the panel, shows the photo with its strength, and removes the match.
// Without a change callback the match is the legacy colour settings' own,
// committed here; with one the panel shows the match it is given (setMatch)
// and hands every change on. A reference grading runs on workers while a
// busy bar shows and the controls are disabled; its match is stored when it
// ends, also after the panel closed, as long as the controller lives.
// Rows are updated in place. Main thread only.
class PhotoMatchPanel : public Gtk::Box {
 public:
  PhotoMatchPanel(std::shared_ptr<TimelineController> controller, std::optional<PhotoMatch> match,
                  PhotoMatchChange onChange, PhotoMatchServices services);
  ~PhotoMatchPanel() override;

  // The match property of a panel with a change callback.
  void setMatch(std::optional<PhotoMatch> match);
  // The parent's match with a callback; else the composition's legacy one.
  std::optional<PhotoMatch> currentMatch() const;
  void applyMatch(const std::optional<PhotoMatch>& match, const std::optional<std::string>& key);
  // Asks for a photo (jpg, jpeg, png, webp) and grades from it.
  void pickReferencePhoto();
  void gradeFromReferencePhoto(const std::string& path);

  bool busy() const { return busy_; }
  bool dropHover() const { return dropHover_; }
  Gtk::Button& pickButton() { return *pick_; }
  Gtk::Button& replaceButton() { return *replace_; }
  Gtk::Button& removeButton() { return *remove_; }
  LabeledSlider& strengthRow() { return *strength_; }
  Gtk::Label& photoName() { return *photoName_; }
  PhotoThumbnail& thumbnail() { return *thumbnail_; }
  Gtk::Widget& busyRow() { return *busyRow_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void refresh();
  void setBusy(bool busy);
  void setDropHover(bool hover);
  void dropped(const std::vector<std::string>& uris);

  std::weak_ptr<TimelineController> controller_;
  std::optional<PhotoMatch> match_;
  PhotoMatchChange onChange_;
  PhotoMatchServices services_;
  uint64_t listener_ = 0;
  bool busy_ = false;
  bool dropHover_ = false;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  Gtk::Button* pick_;
  Gtk::Box* matchRow_;
  PhotoThumbnail* thumbnail_;
  Gtk::Label* photoName_;
  Gtk::Button* replace_;
  Gtk::Button* remove_;
  LabeledSlider* strength_;
  Gtk::Box* busyRow_;
};

}  // namespace tandrel
