#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/inspector_hosts.h"
#include "editor/ui/audio/audio_cut_tools.h"
#include "timeline/audio_mix_settings.h"

namespace tandrel {

class ActionTile;
class Container;
class DenoisePanel;
class LabeledSlider;
class LinearProgress;
class TimelineController;
class ToggleRow;
template <class T>
class LabeledDropdown;

// The ducking depths offered for a stored depth: -12, -9 and -6 dB and the
// depth itself, ascending, each labelled rounded to whole dB (halves away
// from zero) with the minus sign "−" and " dB".
std::vector<std::pair<double, std::string>> duckDepthOptions(double depthDb);

// Music ducking of a mix: the switch and, only while it is on, the depth.
// Each change reports the mix with that one field changed; setMix updates
// the controls in place.
class MusicDuckingControls : public Gtk::Box {
 public:
  MusicDuckingControls(AudioMixSettings mix,
                       std::function<void(const AudioMixSettings&)> onChanged);
  void setMix(const AudioMixSettings& mix);
  ToggleRow& duckSwitch() { return *duck_; }
  LabeledDropdown<double>& depth() { return *depth_; }

 private:
  AudioMixSettings mix_;
  std::function<void(const AudioMixSettings&)> onChanged_;
  ToggleRow* duck_;
  LabeledDropdown<double>* depth_;
};

// What the Audio panel's rows start. Each gets the panel as context; the
// adding ones the playhead as well.
struct AudioPanelActions {
  std::function<void(Gtk::Widget& context, int64_t playheadMs)> addLibrarySound;
  std::function<void(Gtk::Widget& context, int64_t playheadMs)> recordVoiceOver;
  std::function<void(Gtk::Widget& context, int64_t playheadMs)> speechVoiceOver;
  std::function<void(Gtk::Widget& context, CutToolProgress progress)> removeSilences;
  std::function<void(Gtk::Widget& context, CutToolProgress progress)> removeFillerWords;
  // The voice clean-up controls of the mix (the panel hands them each new
  // mix); none shows that they are not available.
  std::function<DenoisePanel*(const AudioMixSettings& mix,
                              std::function<void(const AudioMixSettings&)> onChanged)>
      voiceCleanUp;
};

// The library, recorder, speech dialog and cut tools over the container.
AudioPanelActions audioPanelActions(tandrel::Container& container,
                                    std::shared_ptr<TimelineController> controller);

// The editor's panel for the reel's sound as a whole: adding music, a
// recorded or a synthesised voice-over at the playhead, the two cut tools
// (both disabled while either runs, the running one with its progress), and
// the mix: the source sound (mute, volume), voice clean-up, music ducking,
// loudness, denoise and cut fades. Every control changes one field of the
// mix as it is then and commits with the key "mix"; the controls follow
// every controller notification in place. Main thread only.
class AudioPanel : public Gtk::Box, public PlayheadFollower {
 public:
  AudioPanel(tandrel::Container& container, std::shared_ptr<TimelineController> controller,
             std::string projectId, int64_t playheadMs, AudioPanelActions actions);
  ~AudioPanel() override;

  void setPlayhead(int64_t playheadMs) override { playheadMs_ = playheadMs; }
  // Reads the playhead from the source at each action instead (a host that
  // knows its time but does not hand it over).
  void followPlayhead(std::function<int64_t()> source) { playheadSource_ = std::move(source); }
  int64_t playheadMs() const { return playheadSource_ ? playheadSource_() : playheadMs_; }
  const std::string& projectId() const { return projectId_; }

  ActionTile& musicRow() { return *music_; }
  ActionTile& recordRow() { return *record_; }
  ActionTile& speechRow() { return *speech_; }
  ActionTile& silencesRow() { return *silences_; }
  ActionTile& fillerRow() { return *filler_; }
  LinearProgress& silencesProgress() { return *silencesProgress_; }
  LinearProgress& fillerProgress() { return *fillerProgress_; }
  ToggleRow& muteSwitch() { return *mute_; }
  LabeledSlider& volumeSlider() { return *volume_; }
  MusicDuckingControls& ducking() { return *ducking_; }
  ToggleRow& normalizeSwitch() { return *normalize_; }
  ToggleRow& denoiseSwitch() { return *denoise_; }
  ToggleRow& cutFadesSwitch() { return *cutFades_; }
  // None without the clean-up controls.
  DenoisePanel* voiceCleanUp() { return voice_; }
  bool cutToolRunning() const { return running_.has_value(); }

 private:
  enum class CutTool { silences, fillers };
  void refresh();
  void commitMix(const std::function<void(AudioMixSettings&)>& change);
  void runCutTool(CutTool tool);
  void setRunning(std::optional<CutTool> tool);

  tandrel::Container& container_;
  std::shared_ptr<TimelineController> controller_;
  std::string projectId_;
  int64_t playheadMs_;
  std::function<int64_t()> playheadSource_;
  AudioPanelActions actions_;
  uint64_t listener_ = 0;
  std::optional<CutTool> running_;
  std::optional<bool> volumeEnabled_;
  std::shared_ptr<AudioPanel*> self_;
  ActionTile* music_;
  ActionTile* record_;
  ActionTile* speech_;
  ActionTile* silences_;
  ActionTile* filler_;
  LinearProgress* silencesProgress_;
  LinearProgress* fillerProgress_;
  ToggleRow* mute_;
  LabeledSlider* volume_;
  MusicDuckingControls* ducking_;
  ToggleRow* normalize_;
  ToggleRow* denoise_;
  ToggleRow* cutFades_;
  DenoisePanel* voice_ = nullptr;
};

}  // namespace tandrel
