/*
 * Builds the panel that adds sounds to a project and edits its audio mix. The mix lives in the
 * controller: a control's callback sends a changed copy there, and the controller's listener runs
 * refresh(), which writes the current values back into the widgets. The add tiles and the two cut
 * tools reach the rest of the program only through a set of replaceable functions, and
 * audioPanelActions() supplies the real ones. A cut tool may outlive the panel, so its callbacks
 * go through a shared cell that the destructor empties. The ducking block follows the same one-way
 * path on a smaller scale, reporting through a callback and being updated through setMix().
 */
#include "editor/ui/audio/audio_panel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ai/ui/speech_dialog.h"
#include "audio/filter_numbers.h"
#include "controls/brand_colors.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/panel_tiles.h"
#include "controls/ui/toggle_row.h"
#include "editor/ui/audio/audio_library_dialog.h"
#include "editor/ui/audio/denoise_panel.h"
#include "editor/ui/audio/speech_voice_over.h"
#include "editor/ui/audio/voice_recorder_dialog.h"
#include "l10n/current_texts.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

// Offers the three fixed depths plus the current one if it is not among them, so the dropdown can
// show a stored value that is not a preset. A depth of -7.5 gives -12, -9, -7.5, -6 in that order;
// -9 adds nothing.
std::vector<std::pair<double, std::string>> duckDepthOptions(double depthDb) {
  std::vector<double> depths{-12, -9, -6};
  if (std::find(depths.begin(), depths.end(), depthDb) == depths.end()) depths.push_back(depthDb);
  std::sort(depths.begin(), depths.end());
  std::vector<std::pair<double, std::string>> options;
  for (const double depth : depths) {
    // Only the label is rounded; the option keeps the exact depth. lround rounds halves away from
    // zero, so -7.5 reads as 8 with a minus sign, and -0.4 becomes plain 0 without one.
    const long rounded = std::lround(depth);
    const std::string number =
        rounded < 0 ? "\u2212" + std::to_string(-rounded) : std::to_string(rounded);
    options.emplace_back(depth, number + " dB");
  }
  return options;
}

// Both callbacks report a changed copy and leave mix_ as it was. The owner has to hand the
// accepted mix back through setMix(), or the next change starts from the old values.
MusicDuckingControls::MusicDuckingControls(AudioMixSettings mix,
                                           std::function<void(const AudioMixSettings&)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2), mix_(mix), onChanged_(std::move(onChanged)) {
  duck_ =
      Gtk::make_managed<ToggleRow>(currentTexts().musicDucking(), currentTexts().musicDuckingHint(),
                                   mix_.ducking, [this](bool on) {
                                     AudioMixSettings next = mix_;
                                     next.ducking = on;
                                     if (onChanged_) onChanged_(next);
                                   });
  duck_->set_name("mix-duck");
  depth_ = Gtk::make_managed<LabeledDropdown<double>>(currentTexts().duckingDepth(), mix_.duckDepth,
                                                      duckDepthOptions(mix_.duckDepth),
                                                      [this](double depth) {
                                                        AudioMixSettings next = mix_;
                                                        next.duckDepth = depth;
                                                        if (onChanged_) onChanged_(next);
                                                      });
  depth_->set_name("mix-duck-depth");
  // Keeps a show_all() on a parent from revealing the depth while ducking is off; setMix() alone
  // decides whether it shows.
  depth_->set_no_show_all(true);
  pack_start(*duck_, Gtk::PACK_SHRINK);
  pack_start(*depth_, Gtk::PACK_SHRINK);
  setMix(mix_);
}

// Takes over the mix from outside. The constructor also calls it with mix_ itself, which is
// harmless: the depth then counts as unchanged and the options built there stay.
void MusicDuckingControls::setMix(const AudioMixSettings& mix) {
  // Has to be compared before mix_ is overwritten, otherwise the two depths would be equal and the
  // options would not be rebuilt.
  const bool depthChanged = mix.duckDepth != mix_.duckDepth;
  mix_ = mix;
  duck_->setValue(mix.ducking);
  // The options come before the value, so that a depth outside the presets is already in the list
  // when it gets selected.
  if (depthChanged) depth_->setOptions(duckDepthOptions(mix.duckDepth));
  depth_->setValue(mix.duckDepth);
  if (mix.ducking) {
    depth_->set_visible(true);
    // A parent's show_all() skips this widget together with its children, so they must be shown
    // here as well.
    depth_->show_all_children();
  } else {
    depth_->set_visible(false);
  }
}

// The functions hold the container by reference, so it must outlive them; those that need the
// controller share ownership of it.
AudioPanelActions audioPanelActions(tandrel::Container& container,
                                    std::shared_ptr<TimelineController> controller) {
  AudioPanelActions actions;
  actions.addLibrarySound = [&container, controller](Gtk::Widget& context, int64_t playheadMs) {
    addLibrarySound(context, container, controller, playheadMs);
  };
  actions.recordVoiceOver = [&container, controller](Gtk::Widget& context, int64_t playheadMs) {
    pickAndAddLibraryAudio(context, container, *controller, playheadMs);
  };
  actions.speechVoiceOver = [&container, controller](Gtk::Widget& context, int64_t playheadMs) {
    // The speech dialog of the AI screens, answering in the voice-over's
    // terms.
    const OpenSpeechDialog open = [&container](
                                      Gtk::Widget& at, SpeechTakeSynthesis synthesize,
                                      std::function<void(std::optional<SpeechTakeResult>)> done) {
      showSpeechDialog(at, container, SynthesizeSpeech(std::move(synthesize)),
                       [done = std::move(done)](std::optional<SpeechDialogResult> result) {
                         // A dialog closed without a result is passed on as nothing, so done is
                         // called in both cases.
                         if (!result) return done(std::nullopt);
                         done(SpeechTakeResult{result->take, result->text, result->addText});
                       });
    };
    addSpeechVoiceOver(context, container, *controller, playheadMs, open);
  };
  actions.removeSilences = [&container, controller](Gtk::Widget& context,
                                                    CutToolProgress progress) {
    confirmAndRemoveSilences(context, container, controller, std::move(progress));
  };
  actions.removeFillerWords = [&container, controller](Gtk::Widget& context,
                                                       CutToolProgress progress) {
    removeFillerWords(context, container, controller, std::move(progress));
  };
  // Needs no controller: changes leave through onChanged, and the panel decides how to commit
  // them. The widget is managed, so the caller must put it into a container.
  actions.voiceCleanUp = [&container](const AudioMixSettings& mix,
                                      std::function<void(const AudioMixSettings&)> onChanged) {
    return Gtk::make_managed<DenoisePanel>(container, mix, std::move(onChanged));
  };
  return actions;
}

// Builds the sections from top to bottom, then sets the idle state, and only then starts listening
// to the controller.
AudioPanel::AudioPanel(tandrel::Container& container,
                       std::shared_ptr<TimelineController> controller, std::string projectId,
                       int64_t playheadMs, AudioPanelActions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      controller_(std::move(controller)),
      projectId_(std::move(projectId)),
      playheadMs_(playheadMs),
      actions_(std::move(actions)),
      self_(std::make_shared<AudioPanel*>(this)) {
  set_name("audio-panel");
  const AppLocalizations& texts = currentTexts();
  // The returned callback refers to the function passed in, so it must be given a member of
  // actions_ and not a temporary. The playhead is read when the tile is pressed; this-> is needed
  // because the constructor parameter of the same name hides the method.
  const auto adding = [this](const std::function<void(Gtk::Widget&, int64_t)>& action) {
    return [this, &action] {
      if (action) action(*this, this->playheadMs());
    };
  };

  pack_start(*Gtk::make_managed<GroupTitle>(texts.addAudio()), Gtk::PACK_SHRINK);
  music_ = Gtk::make_managed<ActionTile>("library_music", texts.musicSfx(), texts.musicSfxHint(),
                                         "add", adding(actions_.addLibrarySound));
  record_ = Gtk::make_managed<ActionTile>("mic", texts.recordVoice(), texts.recordVoiceOverHint(),
                                          "add", adding(actions_.recordVoiceOver));
  speech_ = Gtk::make_managed<ActionTile>("record_voice_over", texts.aiVoiceOver(),
                                          texts.aiVoiceOverHint(), "add",
                                          adding(actions_.speechVoiceOver));
  music_->set_name("audio-add-music");
  record_->set_name("audio-record-voice");
  speech_->set_name("audio-speech-voice");
  music_->set_sensitive(static_cast<bool>(actions_.addLibrarySound));
  record_->set_sensitive(static_cast<bool>(actions_.recordVoiceOver));
  speech_->set_sensitive(static_cast<bool>(actions_.speechVoiceOver));
  for (auto* tile : {music_, record_, speech_}) pack_start(*tile, Gtk::PACK_SHRINK);

  pack_start(*Gtk::make_managed<GroupTitle>(texts.audioCleanUp()), Gtk::PACK_SHRINK);
  silences_ = Gtk::make_managed<ActionTile>("content_cut", texts.removePausesSilence(),
                                            texts.removePausesHint(), "chevron_right",
                                            [this] { runCutTool(CutTool::silences); });
  silences_->set_name("audio-remove-silences");
  silencesProgress_ = Gtk::make_managed<LinearProgress>(kBrandAccent, std::nullopt, 4);
  filler_ = Gtk::make_managed<ActionTile>("cleaning_services", texts.removeFillerWords(),
                                          texts.fillerWordsHint(), "chevron_right",
                                          [this] { runCutTool(CutTool::fillers); });
  filler_->set_name("audio-remove-fillers");
  fillerProgress_ = Gtk::make_managed<LinearProgress>(kBrandAccent, std::nullopt, 4);
  for (auto* bar : {silencesProgress_, fillerProgress_}) {
    // The bars stay out of a parent's show_all(); setRunning() shows the one whose tool is at
    // work.
    bar->set_no_show_all(true);
    bar->set_margin_start(10);
    bar->set_margin_end(10);
    bar->set_margin_bottom(6);
  }
  pack_start(*silences_, Gtk::PACK_SHRINK);
  pack_start(*silencesProgress_, Gtk::PACK_SHRINK);
  pack_start(*filler_, Gtk::PACK_SHRINK);
  pack_start(*fillerProgress_, Gtk::PACK_SHRINK);

  // Used for the starting values only. The toggles and the slider do not keep it; they read the
  // mix again in commitMix().
  const AudioMixSettings& mix = controller_->composition().audioMix;
  auto* source = Gtk::make_managed<InspectorSection>(container_, texts.originalAudio(), true);
  mute_ = Gtk::make_managed<ToggleRow>(
      texts.muteOriginalAudio(), std::nullopt, mix.muteMain,
      [this](bool on) { commitMix([on](AudioMixSettings& m) { m.muteMain = on; }); });
  mute_->set_name("mix-mute");
  // The volume runs from 0 to 2 with 1 as its default. No change callback is set here, because
  // refresh() attaches it depending on muting.
  NumberFieldConfig volume;
  volume.value = mix.mainVolume;
  volume.min = 0;
  volume.max = 2;
  volume.format = [](double v) { return formatPercent(v); };
  volume.defaultValue = 1;
  volume_ = Gtk::make_managed<LabeledSlider>(texts.volume(), volume);
  volume_->set_name("mix-volume");
  source->addChild(*mute_);
  source->addChild(*volume_);
  pack_start(*source, Gtk::PACK_SHRINK);

  auto* cleanUp = Gtk::make_managed<InspectorSection>(container_, texts.cleanVoice(), true);
  // Commits the whole mix the ducking block reports. That block builds it from the mix it was last
  // given, so refresh() must keep handing it the current one.
  const auto reportMix = [this](const AudioMixSettings& next) { controller_->setAudioMix(next); };
  // The speech level goes onto the mix as it is at the change.
  const auto reportSpeech = [this](const AudioMixSettings& next) {
    commitMix([level = next.speechEnhance](AudioMixSettings& m) { m.speechEnhance = level; });
  };
  // voice_ stays null when there is no such action, and a hint takes the place in the section.
  // refresh() therefore has to check voice_ before using it.
  voice_ = actions_.voiceCleanUp ? actions_.voiceCleanUp(mix, reportSpeech) : nullptr;
  Gtk::Widget* voice = voice_;
  if (voice == nullptr) voice = Gtk::make_managed<InspectorHint>(texts.featureNotAvailableYet());
  voice->set_name("mix-voice-clean-up");
  cleanUp->addChild(*voice);
  pack_start(*cleanUp, Gtk::PACK_SHRINK);

  auto* mixSection = Gtk::make_managed<InspectorSection>(container_, texts.mix(), true);
  ducking_ = Gtk::make_managed<MusicDuckingControls>(mix, reportMix);
  normalize_ = Gtk::make_managed<ToggleRow>(
      texts.normalizeLoudness(), texts.loudnessHint(), mix.normalize,
      [this](bool on) { commitMix([on](AudioMixSettings& m) { m.normalize = on; }); });
  normalize_->set_name("mix-normalize");
  denoise_ = Gtk::make_managed<ToggleRow>(
      texts.reduceNoise(), std::nullopt, mix.denoise,
      [this](bool on) { commitMix([on](AudioMixSettings& m) { m.denoise = on; }); });
  denoise_->set_name("mix-denoise");
  cutFades_ = Gtk::make_managed<ToggleRow>(
      texts.cutFades(), texts.cutFadesHint(), mix.cutFades,
      [this](bool on) { commitMix([on](AudioMixSettings& m) { m.cutFades = on; }); });
  cutFades_->set_name("mix-cut-fades");
  for (Gtk::Widget* row :
       std::initializer_list<Gtk::Widget*>{ducking_, normalize_, denoise_, cutFades_})
    mixSection->addChild(*row);
  pack_start(*mixSection, Gtk::PACK_SHRINK);

  // Needs both tiles and both bars to exist. It hides the bars and enables the tiles that have an
  // action.
  setRunning(std::nullopt);
  // Registered last because refresh() uses the widgets made above. The direct call after it brings
  // them in line with the mix and gives the slider its first callback.
  listener_ = controller_->addListener([this] { refresh(); });
  refresh();
}

// Running tools hold only weak references to self_. The pointer inside is cleared too, so a
// callback that has already locked the cell finds null instead of a dead panel.
AudioPanel::~AudioPanel() {
  *self_ = nullptr;
  // The listener captures this, so it must not stay registered once the panel is gone.
  controller_->removeListener(listener_);
}

// Starts from the controller's current mix and changes only what the caller touches. Muting with
// mainVolume at 0.5 thus commits muteMain as true and still 0.5, so the old volume is back after
// unmuting.
void AudioPanel::commitMix(const std::function<void(AudioMixSettings&)>& change) {
  AudioMixSettings next = controller_->composition().audioMix;
  change(next);
  controller_->setAudioMix(next);
}

// Copies the controller's mix into the widgets. It runs at the end of construction and again
// whenever the listener is called.
void AudioPanel::refresh() {
  const AudioMixSettings& mix = controller_->composition().audioMix;
  mute_->setValue(mix.muteMain);
  volume_->setValue(mix.mainVolume);
  // Swapped only when muting changes: a drag's commit comes back here while
  // the slider's callback runs.
  if (!volumeEnabled_ || *volumeEnabled_ != !mix.muteMain) {
    volumeEnabled_ = !mix.muteMain;
    if (mix.muteMain) {
      // While the original sound is muted the slider has no callback, so moving it commits
      // nothing.
      volume_->setOnChanged(nullptr);
    } else {
      volume_->setOnChanged(
          [this](double v) { commitMix([v](AudioMixSettings& m) { m.mainVolume = v; }); });
    }
  }
  ducking_->setMix(mix);
  if (voice_ != nullptr) voice_->setMix(mix);
  normalize_->setValue(mix.normalize);
  denoise_->setValue(mix.denoise);
  cutFades_->setValue(mix.cutFades);
}

// Starts one of the cut tools and ties its progress to the matching bar. Nothing happens while
// either tool runs or when the action is not set.
void AudioPanel::runCutTool(CutTool tool) {
  if (running_) return;
  const auto& action =
      tool == CutTool::silences ? actions_.removeSilences : actions_.removeFillerWords;
  if (!action) return;
  // Comes before the action, which might report the end before it returns. Marking the tool
  // afterwards would then leave the panel busy for good.
  setRunning(tool);
  std::weak_ptr<AudioPanel*> self = self_;
  CutToolProgress progress;
  // A share counts only while its own tool is the running one. If silences has ended and fillers
  // is running, a late 0.9 from silences is dropped and neither bar moves.
  progress.onProgress = [self, tool](double share) {
    const auto panel = self.lock();
    if (!panel || !*panel || (*panel)->running_ != tool) return;
    (tool == CutTool::silences ? (*panel)->silencesProgress_ : (*panel)->fillerProgress_)
        ->setFraction(share);
  };
  // Success and failure are treated alike. An action must call this in the end, since nothing else
  // here makes the tiles usable again.
  progress.onDone = [self](bool) {
    const auto panel = self.lock();
    if (panel && *panel) (*panel)->setRunning(std::nullopt);
  };
  action(*this, std::move(progress));
}

// The single place that changes running_, so tiles and bars stay in step with it. While one tool
// runs both tiles are off, as the two must not run together.
void AudioPanel::setRunning(std::optional<CutTool> tool) {
  running_ = tool;
  silences_->set_sensitive(!tool && actions_.removeSilences);
  filler_->set_sensitive(!tool && actions_.removeFillerWords);
  // Both bars go back to zero at the start and at the end, so a new run does not open with the
  // last share of the previous one.
  silencesProgress_->setFraction(0.0);
  fillerProgress_->setFraction(0.0);
  // An empty optional equals neither tool, so passing nothing hides both bars.
  silencesProgress_->set_visible(tool == CutTool::silences);
  fillerProgress_->set_visible(tool == CutTool::fillers);
}

}  // namespace tandrel
