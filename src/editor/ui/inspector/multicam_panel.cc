/*
 * Shows the multicam section of one segment, and switches between a group view and an add-camera
 * view in refresh(), which redraws everything from the controller's composition and the panel's
 * own fields. Both long actions take the same path: setBusy(true), then withSounds() for the
 * decoded audio, then a change made through the controller, then setBusy(false). Decoding and
 * offset estimates run in background jobs that work on copies, and their completions check a weak
 * reference to life_ before touching the panel. The busy flag keeps the two actions from
 * overlapping.
 */
#include "editor/ui/inspector/multicam_panel.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>
#include <utility>

#include "audio/audio_sync.h"
#include "audio/pcm_decode.h"
#include "controls/brand_colors.h"
#include "controls/ui/choice_chips.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "core/container.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "editor/ui/inspector/retire_widget.h"
#include "l10n/current_texts.h"
#include "media/ui/multicam_angle_sources_dialog.h"
#include "timeline/model_helpers.h"
#include "timeline/multicam.h"
#include "timeline/ops/multicam_switch.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

using Sound = std::shared_ptr<const std::vector<float>>;

// A maximum width of one character keeps the label's natural width small, so long hints wrap to
// the width the panel gets instead of widening it.
Gtk::Label* hintLabel() {
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_max_width_chars(1);
  label->get_style_context()->add_class("dim-label");
  return label;
}

}  // namespace

// The decode function holds the FFmpeg service by shared pointer, so a decode still running on a
// worker keeps the service alive even after the panel has gone.
MulticamSound defaultMulticamSound(tandrel::Container& container) {
  std::shared_ptr<const FfmpegService> ffmpeg = container.read(ffmpegServiceProvider);
  return MulticamSound{
      .decode =
          [ffmpeg](const std::string& path) {
            return decodeMonoPcm(*ffmpeg, path, kMulticamSampleRate);
          },
      .estimate = [](const std::vector<float>& a,
                     const std::vector<float>& b) { return estimateSyncOffsetMs(a, b); }};
}

// Only the plus sign is added by hand, since the number formats its own minus: -1250 ms for "cam2"
// gives "cam2 -1.25 s", and 0 gives "cam2 +0.00 s".
std::string multicamOffsetText(const std::string& name, int64_t offsetMs) {
  return fmt::format("{} {}{:.2f} s", name, offsetMs >= 0 ? "+" : "", double(offsetMs) / 1000.0);
}

MulticamPanel::MulticamPanel(tandrel::Container& container, TimelineController& controller,
                             std::string segmentId, int64_t playheadMs, MulticamSound sound)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      container_(container),
      controller_(controller),
      segmentId_(std::move(segmentId)),
      playheadMs_(playheadMs),
      sound_(std::move(sound)) {
  set_name("multicam-panel");
  const auto& texts = currentTexts();
  const bool canAnalyse = sound_.decode && sound_.estimate;

  // The progress bar, both columns and the status label are excluded from show_all(), so a parent
  // showing its whole tree can't reveal them. Their visibility belongs to refresh().
  progress_ = Gtk::make_managed<LinearProgress>(kBrandAccent, std::nullopt, 4);
  progress_->set_no_show_all(true);
  pack_start(*progress_, Gtk::PACK_SHRINK);

  groupColumn_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  switchHint_ = hintLabel();
  groupColumn_->pack_start(*switchHint_, Gtk::PACK_SHRINK);
  chipsHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  groupColumn_->pack_start(*chipsHolder_, Gtk::PACK_SHRINK);
  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  autoSwitch_ = Gtk::make_managed<Gtk::Button>(texts.multicamAutoSwitchSpeaker());
  autoSwitch_->set_name("multicam-auto-switch");
  autoSwitch_->signal_clicked().connect([this] { autoSwitch(); });
  remove_ = Gtk::make_managed<Gtk::Button>(texts.removeMulticam());
  remove_->set_name("multicam-remove");
  remove_->signal_clicked().connect([this] { setMulticam(controller_, std::nullopt); });
  actions->pack_start(*autoSwitch_, Gtk::PACK_SHRINK);
  actions->pack_start(*remove_, Gtk::PACK_SHRINK);
  groupColumn_->pack_start(*actions, Gtk::PACK_SHRINK);
  // This order matters: show_all() does nothing on a widget that already has no-show-all set, so
  // the children have to be shown first.
  groupColumn_->show_all();
  groupColumn_->set_no_show_all(true);
  pack_start(*groupColumn_, Gtk::PACK_SHRINK);

  addColumn_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  auto* addHint = hintLabel();
  addHint->set_text(texts.multicamAddCamerasHint());
  addColumn_->pack_start(*addHint, Gtk::PACK_SHRINK);
  addCamera_ = Gtk::make_managed<Gtk::Button>();
  addCamera_->set_name("multicam-add-camera");
  auto* addRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  addRow->pack_start(*Gtk::make_managed<MaterialIcon>("add", 16), Gtk::PACK_SHRINK);
  addRow->pack_start(*Gtk::make_managed<Gtk::Label>(texts.multicamAddCamera()), Gtk::PACK_SHRINK);
  addCamera_->add(*addRow);
  addCamera_->set_halign(Gtk::ALIGN_START);
  addCamera_->signal_clicked().connect([this] { pickCameras(); });
  addColumn_->pack_start(*addCamera_, Gtk::PACK_SHRINK);
  addColumn_->show_all();
  addColumn_->set_no_show_all(true);
  pack_start(*addColumn_, Gtk::PACK_SHRINK);

  if (!canAnalyse) {
    autoSwitch_->set_tooltip_text(texts.featureNotAvailableYet());
    addCamera_->set_tooltip_text(texts.featureNotAvailableYet());
  }

  statusLabel_ = hintLabel();
  statusLabel_->set_name("multicam-status");
  statusLabel_->set_no_show_all(true);
  pack_start(*statusLabel_, Gtk::PACK_SHRINK);

  // refresh() dereferences the widgets built above, so it is registered and first run only once
  // they exist. The chips are the exception: refresh() makes them itself when a group applies.
  listener_ = controller_.addListener([this] { refresh(); });
  refresh();

  // The project's media, once, when the panel opens.
  auto repository = container_.read(projectRepositoryProvider);
  // life_ holds the only strong reference, so this weak copy expires when the panel is destroyed.
  // Every later completion in the panel relies on the same check.
  std::weak_ptr<bool> alive = life_;
  repository->listAssets(controller_.reel().projectId)
      .then([this, alive](Result<std::vector<MediaAsset>> result) {
        if (alive.expired() || !result.ok()) return;
        assetList_ = result.value();
        for (const auto& asset : assetList_) assets_[asset.id] = asset;
        // Until this runs, the add button is insensitive because assetList_ is empty, and angles
        // show their ids. The second refresh() brings in the titles and enables the button.
        refresh();
      });
}

MulticamPanel::~MulticamPanel() {
  *life_ = false;
  // The listener captures this, so it must be removed before the panel's members go.
  controller_.removeListener(listener_);
}

// The playhead is stored even when the segment stays the same, because the chips read it when
// clicked. Nothing drawn depends on it, so only a new segment needs a refresh.
void MulticamPanel::setTarget(const std::string& segmentId, int64_t playheadMs) {
  playheadMs_ = playheadMs;
  if (segmentId_ == segmentId) return;
  segmentId_ = segmentId;
  refresh();
}

// Looks the segment up afresh on each call, because an angle switch or another edit can change its
// asset. The answer is none once no segment of the reel has the id.
std::optional<std::string> MulticamPanel::segmentAssetId() const {
  for (const ReelSegment& s : controller_.reel().segments) {
    if (s.id == segmentId_) return s.assetId;
  }
  return std::nullopt;
}

// Falls back to the asset id while the media list has not arrived, or when the title is empty.
std::string MulticamPanel::angleName(const std::string& assetId) const {
  const auto it = assets_.find(assetId);
  return it != assets_.end() && !it->second.title.empty() ? it->second.title : assetId;
}

// Brings every widget in line with the composition and the busy and status fields. It runs on
// controller changes, on a new segment, when the media list arrives and on setBusy(), so it must
// stay cheap and repeatable.
void MulticamPanel::refresh() {
  const bool canAnalyse = sound_.decode && sound_.estimate;
  const auto& setup = controller_.composition().multicam;
  const auto assetId = segmentAssetId();
  // A group elsewhere in the reel is not enough: the segment's own asset must belong to it,
  // otherwise the add-camera view is shown.
  const bool applies = setup && assetId && multicamContains(*setup, *assetId);
  progress_->set_visible(busy_);
  groupColumn_->set_visible(applies);
  addColumn_->set_visible(!applies);
  if (applies) {
    switchHint_->set_text(currentTexts().multicamSwitchAnglesHint(angleName(setup->masterId)));
    const auto angles = multicamAngleIds(*setup);
    std::vector<std::string> labels;
    // Labels count from 1, so the second angle, titled "Side", reads "2 Side".
    for (std::size_t i = 0; i < angles.size(); ++i) {
      labels.push_back(std::to_string(i + 1) + " " + angleName(angles[i]));
    }
    if (chips_ == nullptr || angles != shownAngles_) {
      // The angles changed (a new group): new chips. A switch only moves
      // the selection, below.
      retireWidget(chips_);
      std::vector<std::pair<std::string, std::string>> choices;
      for (std::size_t i = 0; i < angles.size(); ++i) choices.emplace_back(angles[i], labels[i]);
      chips_ = Gtk::make_managed<ChoiceChips<std::string>>(
          choices, std::nullopt,
          [this](const std::string& angle) { switchAngleAt(controller_, playheadMs_, angle); }, 6);
      chips_->set_name("multicam-angles");
      // The holder was shown when it was still empty, so chips made later have to be shown here.
      chips_->show_all();
      chipsHolder_->pack_start(*chips_, Gtk::PACK_SHRINK);
      shownAngles_ = angles;
    } else {
      // The angles can stay the same while their names change, for example from ids to titles when
      // the media list arrives.
      for (std::size_t i = 0; i < angles.size(); ++i) chips_->setLabel(angles[i], labels[i]);
    }
    // The segment's current asset is the active angle, so the selection follows the composition,
    // including changes made outside this panel.
    chips_->select(*assetId);
  }
  autoSwitch_->set_sensitive(canAnalyse && !busy_);
  addCamera_->set_sensitive(canAnalyse && !busy_ && !assetList_.empty());
  statusLabel_->set_text(status_);
  statusLabel_->set_visible(!status_.empty());
}

// Without a status the previous text stays. The actions depend on this: they set their result in
// status_ first and then end the busy state with none.
void MulticamPanel::setBusy(bool busy, std::optional<std::string> status) {
  busy_ = busy;
  if (status) status_ = std::move(*status);
  refresh();
}

// Answers the sounds in the order of assetIds, so callers can match them by index. Only assets not
// yet in sounds_ are decoded, and a failed result adds nothing to the cache and goes to failed.
// Neither callback is called once the panel has gone.
void MulticamPanel::withSounds(const std::vector<std::string>& assetIds,
                               std::function<void(std::vector<Sound>)> next,
                               std::function<void(std::exception_ptr)> failed) {
  // Paths of the sounds still to decode; the cached ones are used as they are.
  std::vector<std::pair<std::string, std::string>> missing;
  for (const auto& id : assetIds) {
    if (sounds_.contains(id)) continue;
    const auto it = assets_.find(id);
    missing.emplace_back(id, it == assets_.end() ? std::string() : it->second.localPath);
  }
  std::weak_ptr<bool> alive = life_;
  // The job gets copies of the decode function and the paths, and does not touch the panel. The
  // cache is filled in the completion instead, so sounds_ needs no lock.
  runInBackground(
      [decode = sound_.decode, missing] {
        std::vector<std::pair<std::string, Sound>> decoded;
        for (const auto& [id, path] : missing) {
          decoded.emplace_back(id, std::make_shared<const std::vector<float>>(decode(path)));
        }
        return decoded;
      },
      [this, alive, assetIds, next = std::move(next),
       failed = std::move(failed)](Result<std::vector<std::pair<std::string, Sound>>> result) {
        if (alive.expired()) return;
        if (!result.ok()) return failed(result.error());
        for (auto& [id, sound] : result.value()) sounds_[id] = sound;
        std::vector<Sound> out;
        // Each id was either cached before or has just been added, so at() finds it. The entries
        // are shared pointers, so the samples themselves are not copied.
        for (const auto& id : assetIds) out.push_back(sounds_.at(id));
        next(std::move(out));
      });
}

// Decodes all angles, measures their loudness per window, shifts each by its sync offset and lets
// the loudest-speaker timeline drive the cuts.
void MulticamPanel::autoSwitch() {
  // The setup is copied because the work outlives this call and the composition may change
  // meanwhile. Angles and offsets then come from the same state.
  const auto setup = controller_.composition().multicam;
  if (busy_ || !setup || !sound_.decode) return;
  setBusy(true, currentTexts().multicamFindingSpeaker());
  const auto angles = multicamAngleIds(*setup);
  std::weak_ptr<bool> alive = life_;
  runWithErrorSnackBar(
      *this,
      [this, alive, angles, setup](std::function<void(Result<void>)> done) {
        withSounds(
            angles,
            [this, angles, setup, done](std::vector<Sound> sounds) {
              std::vector<std::pair<std::string, std::vector<double>>> levels;
              for (std::size_t i = 0; i < angles.size(); ++i) {
                // sounds[i] belongs to angles[i], because withSounds() keeps the order it was
                // given. The levels must be aligned before they are compared, or the same moment
                // would sit at different positions per camera.
                levels.emplace_back(angles[i], alignedLevels(windowLevelsDb(*sounds[i]),
                                                             multicamOffsetOf(*setup, angles[i])));
              }
              const int cuts = autoSwitchCuts(controller_, speakerTimeline(levels));
              status_ = currentTexts().multicamAngleCutsMade(cuts);
              done(Result<void>::success());
            },
            [done](std::exception_ptr error) { done(Result<void>::failure(error)); });
      },
      [this, alive](bool) {
        // Passing no status keeps the cut count stored just before done() and makes it visible
        // through refresh().
        if (!alive.expired()) setBusy(false, std::nullopt);
      });
}

void MulticamPanel::pickCameras() {
  const auto assetId = segmentAssetId();
  if (busy_ || !assetId) return;
  std::weak_ptr<bool> alive = life_;
  auto* dialog = new MulticamAngleSourcesDialog(
      *this, angleSourceCandidates(assetList_, *assetId),
      [this, alive](std::optional<std::set<std::string>> chosen) {
        // A dialog left without an answer and an empty choice both change nothing.
        if (alive.expired() || !chosen || chosen->empty()) return;
        // The set gives each asset once, in id order, which becomes the order of the cameras in
        // the status text.
        addCameras(std::vector<std::string>(chosen->begin(), chosen->end()));
      });
  dialog->show();
}

// Makes the segment's current asset the master and finds each chosen asset's offset against it.
// The master is fixed at the start, so moving the panel to another segment during the work does
// not change which recording the offsets refer to.
void MulticamPanel::addCameras(const std::vector<std::string>& assetIds) {
  const auto reference = segmentAssetId();
  if (busy_ || !reference || assetIds.empty() || !sound_.decode || !sound_.estimate) return;
  setBusy(true, currentTexts().multicamSyncingByAudio());
  std::weak_ptr<bool> alive = life_;
  // The reference goes first, so sounds[0] is the master and sounds[i] belongs to assetIds[i - 1].
  std::vector<std::string> wanted{*reference};
  wanted.insert(wanted.end(), assetIds.begin(), assetIds.end());
  runWithErrorSnackBar(
      *this,
      [this, alive, wanted, assetIds, master = *reference](std::function<void(Result<void>)> done) {
        withSounds(
            wanted,
            [this, alive, assetIds, master, done](std::vector<Sound> sounds) {
              // The estimates run on a worker too: each correlates two whole
              // recordings.
              runInBackground(
                  [estimate = sound_.estimate, sounds] {
                    std::vector<int64_t> offsets;
                    // Starting at 1 skips the master, which brings the indexes back in line with
                    // assetIds. With cameras A and B the sounds are {master, A, B}, and offsets[0]
                    // is A's and offsets[1] is B's.
                    for (std::size_t i = 1; i < sounds.size(); ++i) {
                      offsets.push_back(estimate(*sounds[0], *sounds[i]));
                    }
                    return offsets;
                  },
                  [this, alive, assetIds, master, done](Result<std::vector<int64_t>> offsets) {
                    // done is still called when the panel has gone, so the surrounding action
                    // ends, but no group is committed.
                    if (alive.expired()) return done(Result<void>::success());
                    if (!offsets.ok()) return done(Result<void>::failure(offsets.error()));
                    std::map<std::string, int64_t> byAngle;
                    std::vector<std::string> parts;
                    for (std::size_t i = 0; i < assetIds.size(); ++i) {
                      byAngle[assetIds[i]] = offsets.value()[i];
                      parts.push_back(
                          multicamOffsetText(angleName(assetIds[i]), offsets.value()[i]));
                    }
                    // Only the added cameras get an entry in the offsets; the master is named by
                    // masterId alone.
                    setMulticam(controller_, MulticamSetup{.masterId = master, .offsets = byAngle});
                    // Joins one part per camera, such as "cam2 +1.25 s, cam3 -0.50 s". It is
                    // stored before done() so that the closing setBusy() shows it.
                    status_ =
                        currentTexts().multicamSynced(fmt::format("{}", fmt::join(parts, ", ")));
                    done(Result<void>::success());
                  });
            },
            [done](std::exception_ptr error) { done(Result<void>::failure(error)); });
      },
      [this, alive](bool) {
        if (!alive.expired()) setBusy(false, std::nullopt);
      });
}

}  // namespace tandrel
