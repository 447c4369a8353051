#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clipper/quick_clip_text.h"
#include "l10n/app_localizations.h"

namespace tandrel {

class ClipperCropOverlay;
class ClipperScreenModel;
class PlayerVideoView;
class SourceStrip;

// The in or out mark's button: the label while the mark is unset; in the
// mark's colour with its time once set. Its tooltip names the key.
class MarkButton : public Gtk::Button {
 public:
  MarkButton(const std::string& label, const std::string& tooltip, const char* styleClass);
  void setMark(std::optional<int64_t> ms);
  const std::optional<int64_t>& mark() const { return mark_; }

 private:
  std::string label_;
  std::optional<int64_t> mark_;
};

// The left, wide part of the clipping screen: the source dropdown (with two
// or more analysed sources), the player with the mark and add buttons in
// its bar and the place of the crop overlay, and under it the source strip
// with the reel's segments of the current source.
class SourcePanel : public Gtk::Box {
 public:
  SourcePanel(ClipperScreenModel& model, const AppLocalizations& texts);

  void update(unsigned parts);

  Gtk::ComboBoxText& sourceDropdown() { return dropdown_; }
  Gtk::Widget& sourceRow() { return sourceRow_; }
  MarkButton& markInButton() { return *markIn_; }
  MarkButton& markOutButton() { return *markOut_; }
  Gtk::Button& addHookButton() { return *addHook_; }
  Gtk::Button& addClipButton() { return *addClip_; }
  PlayerVideoView& playerView() { return *player_; }
  ClipperCropOverlay& cropOverlay() { return *cropOverlay_; }
  SourceStrip& strip() { return *strip_; }

 private:
  void showSources();
  void showMarks();
  void showStrip();

  ClipperScreenModel& model_;
  AppLocalizations texts_;
  Gtk::Box sourceRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::ComboBoxText dropdown_;
  std::vector<SourceMenuItem> items_;
  bool updating_ = false;
  MarkButton* markIn_;
  MarkButton* markOut_;
  Gtk::Button* addHook_;
  Gtk::Button* addClip_;
  ClipperCropOverlay* cropOverlay_;
  PlayerVideoView* player_;
  Gtk::Box stripSlot_{Gtk::ORIENTATION_VERTICAL};
  SourceStrip* strip_;
};

}  // namespace tandrel
