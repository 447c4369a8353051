#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "audio/stereo_level.h"
#include "core/timer_clock.h"
#include "timeline/mixer_levels.h"
#include "timeline/track.h"

namespace tandrel {

class LevelMeter;
class TimelineController;

// One channel strip of the mixer, top to bottom: the name, the fader
// (0..2, "fader-<id>") beside a 14 px meter, the gain in dB, the pan
// ("pan-<id>", double-click centres it), the pan text and the mute ("M")
// and solo ("S") buttons. Values are updated in place; edits are reported
// as changes of the track, which the panel applies to the track as it is
// when the edit happens.
class MixerStrip : public Gtk::Box {
 public:
  using TrackEdit = std::function<void(Track&)>;
  struct Actions {
    std::function<void(double gain)> onGainChanged;
    std::function<void(const TrackEdit& edit, std::optional<std::string> key)> onTrackChanged;
  };

  MixerStrip(std::string key, Actions actions, std::shared_ptr<TimerClock> clock = {});
  ~MixerStrip() override;

  // Shows the name, the track's pan, mute and solo, the gain and the level.
  void update(const std::string& name, const Track& track, double gain, const StereoLevel& level);
  void setLevel(const StereoLevel& level);

  const std::string& key() const { return key_; }
  const Track& track() const { return track_; }
  Gtk::Scale& fader() { return fader_; }
  Gtk::Scale& pan() { return pan_; }
  Gtk::Button& muteButton();
  Gtk::Button& soloButton();
  LevelMeter& meter() { return *meter_; }
  const Gtk::Label& nameLabel() const { return name_; }
  const Gtk::Label& gainLabel() const { return gainText_; }
  const Gtk::Label& panLabel() const { return panText_; }

 private:
  class LetterToggle;
  void showTexts();

  std::string key_;
  Actions actions_;
  Track track_;
  double gain_ = 1;
  bool updating_ = false;
  Gtk::Label name_;
  Gtk::Scale fader_;
  LevelMeter* meter_;
  Gtk::Label gainText_;
  Gtk::Scale pan_;
  Gtk::Label panText_;
  LetterToggle* mute_;
  LetterToggle* solo_;
};

// The mixer below the preview: its title with an explanation, then a
// horizontally scrolling row of strips: the main sequence ("mix-__main__";
// its fader sets the mix's main volume) and every audio and video track in
// list order ("mix-<id>"). It reads the controller's current composition,
// so each strip shows its own mute and solo. Strips keep their widgets
// across updates; setLevels only moves the meters. Main thread only.
class MixerPanel : public Gtk::Box {
 public:
  MixerPanel(TimelineController& controller, MixerLevels levels,
             std::shared_ptr<TimerClock> clock = {});
  ~MixerPanel() override;

  void setLevels(const MixerLevels& levels);
  // The strip of a track id ("__main__" for the main strip), or null.
  MixerStrip* strip(const std::string& trackId);
  std::size_t stripCount() const { return strips_.size(); }
  Gtk::Box& row() { return row_; }

 private:
  void rebuild();
  void editTrack(const std::string& trackId, const MixerStrip::TrackEdit& edit,
                 std::optional<std::string> key);

  TimelineController& controller_;
  MixerLevels levels_;
  std::shared_ptr<TimerClock> clock_;
  uint64_t listener_ = 0;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box row_;
  std::map<std::string, MixerStrip*> strips_;
};

}  // namespace tandrel
