#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/menu.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>

#include <array>
#include <optional>
#include <string>

#include "controls/ui/material_icon.h"
#include "editor/timeline/trim_tool.h"

namespace tandrel {

class TimelineView;

// The 40-px row over the timeline's lanes: undo and redo, the cut buttons,
// the tools, voice-over recording, the editing switches, loop, adding a
// track (scrolling sideways when the pane is narrow), then the zoom
// controls fixed at the right. It keeps no state: every button calls the
// view's configuration or the controller, and `update` shows the current
// values. A control whose function is missing is disabled and says so.
class TimelineToolbar : public Gtk::Box {
 public:
  static constexpr int kHeight = 40;

  explicit TimelineToolbar(TimelineView& view);

  // Enabled states, selected switches and the slider from the view's
  // configuration and zoom. Cheap: run on every commit.
  void update();
  // The slider only, after a zoom.
  void showZoom();

  // ---- parts (tests and the keyboard)
  Gtk::Button& undoButton() { return *undo_; }
  Gtk::Button& redoButton() { return *redo_; }
  Gtk::Button& splitButton() { return *split_; }
  Gtk::Button& deleteLeftButton() { return *deleteLeft_; }
  Gtk::Button& deleteRightButton() { return *deleteRight_; }
  Gtk::Button& deleteButton() { return *delete_; }
  Gtk::Button& toolButton(TrimTool tool) { return *tools_[std::size_t(tool)]; }
  Gtk::Button& recordButton() { return *record_; }
  Gtk::Button& magnetButton() { return *magnet_; }
  Gtk::Button& snapButton() { return *snap_; }
  Gtk::Button& linkButton() { return *link_; }
  Gtk::Button& skimButton() { return *skim_; }
  Gtk::Button& loopButton() { return *loop_; }
  Gtk::Button& addTrackButton() { return *addTrack_; }
  Gtk::Button& fitButton() { return *fit_; }
  Gtk::Scale& zoomSlider() { return zoom_; }
  // Opens the add-track menu (the button's action) and answers it.
  Gtk::Menu& openAddTrackMenu();

 private:
  Gtk::Button* button(const char* icon, const std::string& tooltip);
  void divider();
  void setSelected(Gtk::Button& button, bool selected);
  // Enabled when the function is set, else disabled with the house tooltip.
  void setAvailable(Gtk::Button& button, bool available, const std::string& tooltip);

  // What update() last showed beside the undo, redo, delete and add-track
  // buttons.
  struct Shown {
    bool split, tools, record, magnet, snap, link, skim, loop;
    TrimTool tool;
    bool mainMagnet, snapping, linkage, skimming, loopOn;
    bool operator==(const Shown&) const = default;
  };
  std::optional<Shown> shown_;
  TimelineView& view_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box row_;
  Gtk::Box zoomRow_;
  Gtk::Button* undo_ = nullptr;
  Gtk::Button* redo_ = nullptr;
  Gtk::Button* split_ = nullptr;
  Gtk::Button* deleteLeft_ = nullptr;
  Gtk::Button* deleteRight_ = nullptr;
  Gtk::Button* delete_ = nullptr;
  std::array<Gtk::Button*, 6> tools_{};
  Gtk::Button* record_ = nullptr;
  Gtk::Button* magnet_ = nullptr;
  Gtk::Button* snap_ = nullptr;
  Gtk::Button* link_ = nullptr;
  MaterialIcon* linkIcon_ = nullptr;
  Gtk::Button* skim_ = nullptr;
  Gtk::Button* loop_ = nullptr;
  Gtk::Button* addTrack_ = nullptr;
  Gtk::Button* fit_ = nullptr;
  Gtk::Scale zoom_;
  Gtk::Menu* addTrackMenu_ = nullptr;
  bool updating_ = false;
};

}  // namespace tandrel
