#pragma once

#include <gtkmm/eventbox.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace Gtk {
class Box;
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

class MaterialIcon;

// A round icon button of the transport rows: flat, or filled with the
// accent colour (the play/pause button). The tooltip names it.
std::pair<Gtk::Button*, MaterialIcon*> makeTransportButton(const char* icon,
                                                           const std::string& tooltip,
                                                           bool filled = false);

// What the editor hands its transport row.
struct TransportBarFields {
  std::string currentTimeText;
  // Shown after " / " unless the row is narrow.
  std::string totalTimeText;
  bool playing = false;
  bool fullScreen = false;
  std::function<void()> onSkipToStart;
  std::function<void()> onPlayPause;
  std::function<void()> onFullScreen;
  // Builds the caller's own controls (managed), compact below 500 px.
  std::function<Gtk::Widget*(bool compact)> middleContent;
};

// The editor's row of playback controls: the time text in the left half,
// skip to start and play/pause, then the caller's controls and the
// full-screen toggle right-aligned in the other half. It adapts to its
// width: compact controls below 500 px, only the current time below 380 px,
// and below 300 px the row is laid out 300 wide and drawn scaled down to
// fit, at the left edge and centred vertically; its buttons are hit where
// they are drawn. A stateless view: every action comes from the fields.
class TransportBar : public Gtk::EventBox {
 public:
  explicit TransportBar(TransportBarFields fields);
  ~TransportBar() override;

  // Shows new fields (the middle content is built anew).
  void setFields(TransportBarFields fields);
  // Only the time texts change; nothing is built.
  void setTimes(std::string currentTimeText, std::string totalTimeText);
  // Only the play and full-screen states change; the middle content stays.
  void setPlayState(bool playing, bool fullScreen);

  bool compact() const { return compact_; }
  bool narrow() const { return narrow_; }
  // The scale the row is drawn at (1 from 300 px up).
  double rowScale() const { return scale_; }
  const Gtk::Label& timeLabel() const { return *time_; }
  Gtk::Button& skipButton() { return *skip_; }
  Gtk::Button& playButton() { return *play_; }
  Gtk::Button& fullScreenButton() { return *fullScreenButton_; }
  const MaterialIcon& playIcon() const { return *playIcon_; }
  const MaterialIcon& fullScreenIcon() const { return *fullScreenIcon_; }
  // The caller's controls as last built, or null.
  Gtk::Widget* middleContent() const { return middle_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_realize() override;
  void on_map() override;

 private:
  void showFields();
  void showTimes();
  void applyWidth(int width);

  TransportBarFields fields_;
  Gtk::Box* row_ = nullptr;
  Gtk::Label* time_ = nullptr;
  Gtk::Button* skip_ = nullptr;
  Gtk::Button* play_ = nullptr;
  MaterialIcon* playIcon_ = nullptr;
  Gtk::Box* end_ = nullptr;
  Gtk::Widget* middle_ = nullptr;
  Gtk::Button* fullScreenButton_ = nullptr;
  MaterialIcon* fullScreenIcon_ = nullptr;
  std::optional<bool> builtCompact_;
  bool compact_ = false;
  bool narrow_ = false;
  double scale_ = 1;
  double rowTop_ = 0;
};

}  // namespace tandrel
