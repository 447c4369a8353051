/*
 * Draws one strip per audible track and turns its controls into edits of the composition.
 * MixerPanel owns the link to the controller: each notification runs rebuild, which reuses, adds,
 * orders and retires strips by track id and passes the current values to MixerStrip::update. A
 * strip changes no track itself but calls its actions, which read the composition afresh and
 * commit. The new state then returns through the notification. Meter levels take a separate way,
 * through setLevels, and need no rebuild.
 */
#include "editor/ui/audio/mixer_panel.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/adjustment.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "audio/ui/level_meter.h"
#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "editor/ui/inspector/retire_widget.h"
#include "l10n/current_texts.h"
#include "l10n/enum_labels.h"
#include "timeline/ops/tracks.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

namespace {

constexpr Rgba kMuteLit = rgbHex(0x4FC3F7);
constexpr Rgba kSoloLit = rgbHex(0xFFB300);
constexpr Rgba kMixerOutline = rgbHex(0x4A4A52);
constexpr Rgba kMixerText = rgbHex(0xECECEF);
constexpr int kMixerStripWidth = 72;

// Falls back from the track's own name to the localized label of its kind, and from there to the
// built-in label.
std::string mixerTrackName(const Track& track) {
  if (!track.name.empty()) return track.name;
  return localizedEnumLabel("TrackKind", nameOf(track.kind))
      .value_or(std::string(builtInLabel(track.kind)));
}

}  // namespace

// A small rounded box with a bold letter: filled with its colour while lit,
// outlined otherwise. Space and Enter press it like any button.
class MixerStrip::LetterToggle : public Gtk::Button {
 public:
  LetterToggle(std::string letter, Rgba color) : letter_(std::move(letter)), color_(color) {
    set_size_request(24, 20);
    set_can_focus(true);
    set_relief(Gtk::RELIEF_NONE);
  }
  void setLit(bool lit) {
    // update calls this for each controller change, so an unchanged state must not cause a redraw.
    if (lit == lit_) return;
    lit_ = lit;
    queue_draw();
  }
  bool lit() const { return lit_; }

 protected:
  // Replaces the button's own drawing completely, including its focus mark, so the focus has to be
  // shown here by a thicker and fully opaque border.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    // The inset of 1 leaves room for the border, which is centred on the path and up to 2 wide. A
    // 24 by 20 button gets a 22 by 18 box.
    roundedRectPath(cr, 1, 1, w - 2, h - 2, 4);
    if (lit_) {
      cr->set_source_rgba(color_.r, color_.g, color_.b, 1);
      // Keeps the path, which the stroke below still needs.
      cr->fill_preserve();
    }
    const Rgba border = lit_ ? color_ : kMixerOutline;
    cr->set_source_rgba(border.r, border.g, border.b, has_focus() ? 1 : 0.9);
    cr->set_line_width(has_focus() ? 2 : 1);
    cr->stroke();
    const Rgba text = lit_ ? Rgba{0, 0, 0, 1} : kMixerText;
    cr->set_source_rgba(text.r, text.g, text.b, 1);
    cr->select_font_face("Sans", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_BOLD);
    cr->set_font_size(10);
    Cairo::TextExtents extents;
    cr->get_text_extents(letter_, extents);
    // Centres the ink of the letter and not its origin, hence the bearings. With a width of 24, a
    // letter 8 wide and a bearing of 1, the origin is at 8 - 1 = 7 and the ink covers 8 to 16.
    cr->move_to((w - extents.width) / 2 - extents.x_bearing,
                (h - extents.height) / 2 - extents.y_bearing);
    cr->show_text(letter_);
    return true;
  }

 private:
  std::string letter_;
  Rgba color_;
  bool lit_ = false;
};

// The fader runs from 0 to 2 and the pan from -1 to 1, both in steps of 0.01. These start values
// are placeholders until the first update.
MixerStrip::MixerStrip(std::string key, Actions actions, std::shared_ptr<TimerClock> clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      key_(std::move(key)),
      actions_(std::move(actions)),
      fader_(Gtk::Adjustment::create(1, 0, 2, 0.01, 0.1), Gtk::ORIENTATION_VERTICAL),
      meter_(Gtk::make_managed<LevelMeter>(StereoLevel::silent, false, std::move(clock))),
      pan_(Gtk::Adjustment::create(0, -1, 1, 0.01, 0.1), Gtk::ORIENTATION_HORIZONTAL),
      mute_(Gtk::make_managed<LetterToggle>("M", kMuteLit)),
      solo_(Gtk::make_managed<LetterToggle>("S", kSoloLit)) {
  set_name(key_);
  set_size_request(kMixerStripWidth, -1);
  set_margin_start(4);
  set_margin_end(4);
  name_.set_lines(2);
  name_.set_line_wrap(true);
  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  name_.set_max_width_chars(8);
  name_.set_justify(Gtk::JUSTIFY_CENTER);
  pack_start(name_, Gtk::PACK_SHRINK);

  auto* faderRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  // A vertical scale has its minimum at the top by default; inverted, up is louder.
  fader_.set_inverted(true);
  fader_.set_draw_value(false);
  fader_.set_vexpand(true);
  fader_.set_can_focus(true);
  fader_.signal_value_changed().connect([this] {
    // Set while update writes the sliders. Without this test, showing a value from the controller
    // would send it back as a new edit.
    if (updating_) return;
    if (actions_.onGainChanged) actions_.onGainChanged(fader_.get_value());
  });
  meter_->set_size_request(14, -1);
  faderRow->pack_start(fader_, Gtk::PACK_EXPAND_WIDGET);
  faderRow->pack_start(*meter_, Gtk::PACK_SHRINK);
  pack_start(*faderRow, Gtk::PACK_EXPAND_WIDGET);

  gainText_.get_style_context()->add_class("dim-label");
  pack_start(gainText_, Gtk::PACK_SHRINK);

  pan_.set_draw_value(false);
  pan_.set_can_focus(true);
  pan_.set_tooltip_text(currentTexts().mixerPan());
  pan_.signal_value_changed().connect([this] {
    if (updating_) return;
    // Rounds to hundredths, so 0.3333 becomes 0.33. The steps of one drag share a key that
    // contains the track id.
    const double p = std::round(pan_.get_value() * 100) / 100;
    if (actions_.onTrackChanged)
      actions_.onTrackChanged([p](Track& track) { track.pan = p; }, "mixer-pan-" + track_.id);
  });
  // The final false connects this ahead of the scale's own handler. Single presses return false
  // and reach the scale as usual; a double press resets the pan to the centre, and returning true
  // keeps the scale from handling it too.
  pan_.signal_button_press_event().connect(
      [this](GdkEventButton* event) {
        if (event->type != GDK_2BUTTON_PRESS) return false;
        if (actions_.onTrackChanged)
          actions_.onTrackChanged([](Track& track) { track.pan = 0; }, std::nullopt);
        return true;
      },
      false);
  pack_start(pan_, Gtk::PACK_SHRINK);
  pack_start(panText_, Gtk::PACK_SHRINK);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  buttons->set_halign(Gtk::ALIGN_CENTER);
  mute_->signal_clicked().connect([this] {
    // Flips the value in the track handed to the edit, not in the strip's copy, which may be
    // behind. The letter lights up later, through update.
    if (actions_.onTrackChanged)
      actions_.onTrackChanged([](Track& track) { track.muted = !track.muted; }, std::nullopt);
  });
  solo_->signal_clicked().connect([this] {
    if (actions_.onTrackChanged)
      actions_.onTrackChanged([](Track& track) { track.solo = !track.solo; }, std::nullopt);
  });
  buttons->pack_start(*mute_, Gtk::PACK_SHRINK);
  buttons->pack_start(*solo_, Gtk::PACK_SHRINK);
  pack_start(*buttons, Gtk::PACK_SHRINK);
}

MixerStrip::~MixerStrip() = default;

// Defined here because the conversion to Gtk::Button needs the complete LetterToggle, which exists
// in this file alone.
Gtk::Button& MixerStrip::muteButton() { return *mute_; }
Gtk::Button& MixerStrip::soloButton() { return *solo_; }

void MixerStrip::update(const std::string& name, const Track& track, double gain,
                        const StereoLevel& level) {
  if (name_.get_text() != name) name_.set_text(name);
  // The widget names depend on the id alone, so they are set again only when it changes.
  const bool keyed = track_.id != track.id;
  track_ = track;
  gain_ = gain;
  if (keyed) {
    fader_.set_name("fader-" + track.id);
    pan_.set_name("pan-" + track.id);
  }
  // set_value emits its signal before it returns, so the flag covers exactly the two writes below.
  updating_ = true;
  // Compares with the clamped gain, because the fader cannot go past 2. For a gain of 2.5 it rests
  // at 2 and is not set again each time, while the text still shows the real gain.
  if (fader_.get_value() != std::clamp(gain, 0.0, 2.0)) fader_.set_value(gain);
  if (pan_.get_value() != track.pan) pan_.set_value(track.pan);
  updating_ = false;
  mute_->setLit(track.muted);
  solo_->setLit(track.solo);
  mute_->set_tooltip_text(track.muted ? currentTexts().unmuteTrack() : currentTexts().muteTrack());
  solo_->set_tooltip_text(track.solo ? currentTexts().unsoloTrack()
                                     : currentTexts().soloTrackHint());
  showTexts();
  setLevel(level);
}

void MixerStrip::setLevel(const StereoLevel& level) { meter_->setLevel(level); }

// Reads the stored gain and pan instead of the sliders, so during a drag the texts follow what
// update has received.
void MixerStrip::showTexts() {
  const std::string gain = formatGainDb(gain_) + " dB";
  if (gainText_.get_text() != gain) gainText_.set_text(gain);
  const std::string pan = formatPan(track_.pan);
  if (panText_.get_text() != pan) panText_.set_text(pan);
}

MixerPanel::MixerPanel(TimelineController& controller, MixerLevels levels,
                       std::shared_ptr<TimerClock> clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      controller_(controller),
      levels_(std::move(levels)),
      clock_(std::move(clock)),
      row_(Gtk::ORIENTATION_HORIZONTAL, 2) {
  set_name("mixer-panel");
  auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  heading->set_margin_start(8);
  heading->set_margin_top(4);
  auto* title = Gtk::make_managed<Gtk::Label>(currentTexts().mixerTitle());
  title->get_style_context()->add_class("heading");
  heading->pack_start(*title, Gtk::PACK_SHRINK);
  auto* info = Gtk::make_managed<MaterialIcon>("info_outline", 14, kSecondaryColor);
  info->set_name("mixer-info");
  info->set_tooltip_text(currentTexts().mixerExplanation());
  heading->pack_start(*info, Gtk::PACK_SHRINK);
  pack_start(*heading, Gtk::PACK_SHRINK);

  scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  scroller_.set_vexpand(true);
  scroller_.add(row_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);

  // The controller is held by reference and must outlive the panel, whose destructor removes this
  // listener.
  listener_ = controller_.addListener([this] { rebuild(); });
  rebuild();
}

MixerPanel::~MixerPanel() { controller_.removeListener(listener_); }

MixerStrip* MixerPanel::strip(const std::string& trackId) {
  const auto found = strips_.find(trackId);
  return found == strips_.end() ? nullptr : found->second;
}

void MixerPanel::setLevels(const MixerLevels& levels) {
  // Kept so that rebuild can give new strips a level before the next call.
  levels_ = levels;
  for (auto& [id, strip] : strips_) strip->setLevel(levels_.of(id));
}

void MixerPanel::editTrack(const std::string& trackId, const MixerStrip::TrackEdit& edit,
                           std::optional<std::string> key) {
  // The track as it is now: an earlier edit of this strip may not have
  // reached the strip yet.
  std::optional<Track> track = controller_.composition().trackById(trackId);
  // The track may have been removed since the strip was shown; the edit is then dropped.
  if (!track) return;
  // Changes a copy; the composition gets it through updateTrack.
  edit(*track);
  updateTrack(controller_, *track, std::move(key));
}

// Matches the strips to the composition in three steps: list the wanted tracks, update or create a
// strip for each, then retire those left over. Reusing a strip keeps its focus and a drag in
// progress.
void MixerPanel::rebuild() {
  const ReelComposition& composition = controller_.composition();
  struct Wanted {
    std::string name;
    Track track;
    double gain;
  };
  std::vector<Wanted> wanted;
  // The main track comes first, and its fader shows the main volume of the audio mix instead of
  // the track's own gain.
  wanted.push_back(
      {currentTexts().mainVideo(), composition.mainTrack, composition.audioMix.mainVolume});
  for (const Track& track : composition.tracks) {
    if (track.kind != TrackKind::audio && track.kind != TrackKind::video) continue;
    wanted.push_back({mixerTrackName(track), track, track.gain});
  }

  std::map<std::string, MixerStrip*> kept;
  int position = 0;
  for (const Wanted& w : wanted) {
    const std::string id = w.track.id;
    // A repeated id is skipped before it takes a position, so one id has one strip.
    if (kept.count(id)) continue;
    MixerStrip* strip = this->strip(id);
    if (strip == nullptr) {
      MixerStrip::Actions actions;
      // The main volume lives in the mix, so this fader commits a changed composition, while the
      // others edit their track. The closures capture the id by value, as w ends with this call.
      if (w.track.isMain()) {
        actions.onGainChanged = [this](double v) {
          ReelComposition next = controller_.composition();
          next.audioMix.mainVolume = v;
          controller_.commit(std::move(next), "mixer-vol-main");
        };
      } else {
        actions.onGainChanged = [this, id](double v) {
          editTrack(
              id, [v](Track& track) { track.gain = v; }, "mixer-vol-" + id);
        };
      }
      actions.onTrackChanged = [this, id](const MixerStrip::TrackEdit& edit,
                                          std::optional<std::string> key) {
        editTrack(id, edit, std::move(key));
      };
      strip = Gtk::make_managed<MixerStrip>("mix-" + id, std::move(actions), clock_);
      row_.pack_start(*strip, Gtk::PACK_SHRINK);
      strip->show_all();
    }
    // Positions count from 0 in the wanted order. If tracks A and B swap, main stays at 0, B moves
    // to 1 and A to 2, and strips about to be retired end up behind them.
    row_.reorder_child(*strip, position++);
    strip->update(w.name, w.track, w.gain, levels_.of(id));
    kept[id] = strip;
  }
  // Needs the old map, so strips_ is replaced only after this loop.
  for (auto& [id, strip] : strips_) {
    if (!kept.count(id)) retireWidget(strip);
  }
  strips_ = std::move(kept);
}

}  // namespace tandrel
