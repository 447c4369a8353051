/*
 * Runs one open reel of the editor: loads it with its assets and transcripts, then joins the
 * timeline controller to the preview player, the layer players and the settings. start() begins
 * the load as a coroutine and controllerLoaded() takes over its results; from then on changes
 * arrive through listeners and leave through notifiers the page reads. playback_ is the state
 * shared with the preview functions and holds raw pointers to the player and the controller. Work
 * that may outlast the screen carries a weak token, which expires in close(). close() also fixes
 * the order in which studio, playback, players and pending saves end.
 */
#include "editor/editor_screen_state.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "audio/voice_effect_controller.h"
#include "core/app_failure.h"
#include "core/app_paths.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/reel_repository.h"
#include "core/settings_notifier.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/timer_clock.h"
#include "core/transcript_repository.h"
#include "core/uuid.h"
#include "l10n/current_texts.h"
#include "media/media_providers.h"
#include "media/project_providers.h"
#include "preview/audio_clip_players.h"
#include "preview/completion.h"
#include "preview/editor_playback.h"
#include "preview/editor_preview_sync.h"
#include "preview/mpv_media_player.h"
#include "preview/preview_layers.h"
#include "preview/preview_sources.h"
#include "preview/video_layer_players.h"
#include "render/render_command.h"
#include "timeline/caption_cues.h"
#include "timeline/caption_words.h"
#include "timeline/color_studio_controller.h"
#include "timeline/ops/caption_generation.h"
#include "timeline/ops/item_updates.h"
#include "timeline/reel_records.h"
#include "timeline/repository_reel_store.h"
#include "timeline/snapshot_changes.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "transcribe/transcript_store.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {

namespace {

const Logger& log() { return logger("Editor"); }

// Playing from within this distance of the end starts again at 0.
constexpr int64_t kRestartNearEndMs = 50;

// The result of a database call on the main loop.
template <class T>
Task<T> awaitDb(DbCall<T> call) {
  // Turns the callback of a database call into something a coroutine can wait for. An error goes
  // through fail(), so a failed call ends up in the catch of the waiting coroutine.
  Completion<T> done;
  std::move(call).then([done](Result<T> result) mutable {
    if (result.ok()) {
      done.complete(std::move(result).value());
    } else {
      done.fail(result.error());
    }
  });
  co_return co_await done;
}

Task<ReelComposition> awaitComposition(ReelStore& store, std::string reelId) {
  Completion<ReelComposition> done;
  store.loadComposition(reelId, [done](Result<ReelComposition> result) mutable {
    if (result.ok()) {
      done.complete(std::move(result).value());
    } else {
      done.fail(result.error());
    }
  });
  co_return co_await done;
}

// The reel's layout and caption cues as the opening shows them, and the
// preview's layer lists, worked out on the worker pool before the
// controller reaches the main loop (the controller is not shared yet: its
// caches fill on the worker).
Task<EditorScreenState::OpeningWork> openingWorkOnWorker(
    std::shared_ptr<TimelineController> controller, EditorScreenState::Transcripts transcripts,
    std::shared_ptr<const MediaAssets> assets) {
  Completion<EditorScreenState::OpeningWork> done;
  runInBackground(
      [controller = std::move(controller), transcripts = std::move(transcripts),
       assets = std::move(assets)] {
        EditorScreenState::OpeningWork work;
        // The shared layout travels with the cues made from it: captionCuesFor() compares layouts
        // by pointer first and can so tell that these cues are still current.
        work.layout = controller->effectiveLayoutShared();
        work.track = controller->effectiveComposition().captions;
        // The transcripts are passed in directly, as the controller is given them only later, in
        // controllerLoaded().
        work.cues = buildCaptionCues(*work.layout, work.track, transcripts);
        work.layerLists = makePreviewLayerLists(*controller, assets);
        work.assets = assets;
        return work;
      },
      [done](Result<EditorScreenState::OpeningWork> result) mutable {
        if (result.ok()) {
          done.complete(std::move(result).value());
        } else {
          done.fail(result.error());
        }
      });
  co_return co_await done;
}

// Puts each transcript behind a shared pointer, so that the maps, which are copied on changes and
// for the worker, do not copy the transcripts themselves.
EditorScreenState::Transcripts sharedTranscripts(std::map<std::string, Transcript> loaded) {
  EditorScreenState::Transcripts out;
  for (auto& [id, transcript] : loaded) {
    out.emplace(id, std::make_shared<const Transcript>(std::move(transcript)));
  }
  return out;
}

// Runs the player's disposal to its end, keeping the player alive for it.
Task<void> disposePlayer(std::shared_ptr<PreviewPlayer> player) { co_await player->dispose(); }

}  // namespace

// Tells which removed media may be deleted. An asset stays out of the list while a main segment
// names its id or itemIdsUsingAsset finds an item by id or path. close() deletes what is returned
// here.
std::vector<std::string> mediaRemovalsUnused(TimelineController& controller) {
  std::vector<std::string> unused;
  for (const auto& [assetId, path] : controller.pendingMediaRemovals()) {
    bool used = false;
    for (const ReelSegment& segment : controller.reel().segments) {
      used = used || segment.assetId == assetId;
    }
    if (!used && itemIdsUsingAsset(controller, assetId, path).empty()) unused.push_back(assetId);
  }
  return unused;
}

EditorScreenState::EditorScreenState(Container& container, std::string projectId,
                                     std::string reelId, EditorRoutes routes, EditorUi ui,
                                     EditorPlayerOptions players)
    : container_(container),
      projectId_(std::move(projectId)),
      reelId_(std::move(reelId)),
      routes_(std::move(routes)),
      ui_(std::move(ui)) {
  // A clock given in the options wins over the main loop's. The preview player, the default layer
  // players and the voice cache all get this one, so their timers run on the same time.
  auto clock = players.preview.clock ? players.preview.clock : mainLoopTimerClock();
  MpvMediaPlayerConfig soundOnly;
  soundOnly.video = false;
  // Noted before the factories are moved from below, as their emptiness can no longer be asked
  // afterwards. True means that no factory was given and the default engine is used;
  // prepareEngines() starts engines early for those alone.
  engineDefaults_ = {.preview = !players.preview.makePlayer,
                     .videoLayers = !players.videoLayers,
                     .audioClips = !players.audioClips};
  players.preview.preload = true;
  players.preview.clock = clock;
  previewPlayer_ = std::make_shared<PreviewPlayer>(players.preview);
  videoLayers_ = std::make_unique<VideoLayerPlayers>(
      players.videoLayers ? std::move(players.videoLayers) : mpvMediaPlayers(clock));
  // The sound clips' default players are set up without video, as they are only heard.
  audioClips_ = std::make_unique<AudioClipPlayers>(
      players.audioClips ? std::move(players.audioClips) : mpvMediaPlayers(clock, soundOnly));
  playback_.preview = previewPlayer_.get();
  playback_.clock = clock;
  playback_.layerSyncs = layerSyncsOn(*videoLayers_, *audioClips_);
  // The preview functions do not know the screen's notifiers and call these hooks instead. A mere
  // move of the playhead goes through onPlayhead and leaves the transport's readers alone.
  playback_.rebuild = [this] {
    playhead_.notify();
    transport_.notify();
  };
  playback_.onPlayhead = [this] { playhead_.notify(); };
  voiceCache_ = std::make_shared<VoiceEffectController>(clock);
}

// Does nothing more when close() was already called, since that returns early on closed_.
EditorScreenState::~EditorScreenState() { close(); }

EditorPage EditorScreenState::page() const {
  // The failures are asked before the controller: after one the controller may be missing as well,
  // and the page would show loading for good.
  if (reelNotFound_) return EditorPage::notFound;
  if (!loadError_.empty()) return EditorPage::loadError;
  if (!controller_) return EditorPage::loading;
  return EditorPage::editor;
}

// ---- start-up

void EditorScreenState::start() {
  if (started_ || closed_) return;
  started_ = true;
  projectRepository_ = container_.read(projectRepositoryProvider);
  store_ = std::make_shared<RepositoryReelStore>(container_.read(reelRepositoryProvider));
  // The load uses the store and the project repository, so both are set before it is started.
  detach(loadReel());
  playerListeners_ = listenToPreviewPlayer(playback_, *previewPlayer_);
  playerListeners_.push_back(previewPlayer_->isPlaying().listen([this] { transport_.notify(); }));
  startVoiceCache();
}

void EditorScreenState::toggleLoopMarkedRange() {
  setLoopMarkedRange(playback_, !playback_.loopMarkedRange);
  transport_.notify();
}

void EditorScreenState::startVoiceCache() {
  // Both sources answer none once the screen has closed or when the value
  // cannot be found; the effects then play live as filters.
  const auto alive = token();
  voiceCache_->init(
      [this, alive]() -> std::optional<std::string> {
        if (alive.expired()) return std::nullopt;
        try {
          return container_.read(toolLocatorProvider).find(Tool::ffmpeg);
        } catch (const std::exception& error) {
          log().warning(std::string("ffmpeg for voice files: ") + error.what());
          return std::nullopt;
        }
      },
      [this, alive]() -> std::optional<std::string> {
        if (alive.expired()) return std::nullopt;
        try {
          return (container_.read(appPathsProvider).dataDir() / "cache" / "voice").string();
        } catch (const std::exception& error) {
          log().warning(std::string("folder of voice files: ") + error.what());
          return std::nullopt;
        }
      });
  // The resolver lets the preview look up voice files, and the listener syncs the layers again
  // whenever the cache reports a change.
  playback_.voiceCache = voiceCacheResolver(voiceCache_);
  voiceCacheListener_ = voiceCache_->addListener([this] { syncPreviewLayers(playback_); });
}

// Loads in steps: reel, composition, assets, transcripts, then the opening work on the worker.
// After each wait the token is checked before a member is touched, because the screen may have
// closed or been destroyed meanwhile. Errors of any step meet in the one catch, which shows the
// error page.
Task<void> EditorScreenState::loadReel() {
  const auto alive = token();
  try {
    const auto reels = container_.read(reelRepositoryProvider);
    auto reelTask = awaitDb(tandrel::loadReel(*reels, reelId_));
    std::optional<Reel> reel = co_await reelTask;
    if (alive.expired()) co_return;
    if (!reel) {
      reelNotFound_ = true;
      page_.notify();
      co_return;
    }
    auto compositionTask = awaitComposition(*store_, reelId_);
    ReelComposition composition = co_await compositionTask;
    if (alive.expired()) co_return;
    prepareEngines(composition);
    auto assetsTask = awaitDb(projectRepository_->listAssets(projectId_));
    std::vector<MediaAsset> assets = co_await assetsTask;
    if (alive.expired()) co_return;
    // The ids are copied out now, since the assets themselves are moved into the map further down.
    std::vector<std::string> ids;
    for (const auto& asset : assets) ids.push_back(asset.id);
    const auto transcriptRepository = container_.read(transcriptRepositoryProvider);
    auto transcriptsTask = awaitDb(loadTranscripts(*transcriptRepository, ids));
    Transcripts transcripts = sharedTranscripts(co_await transcriptsTask);
    if (alive.expired()) co_return;

    // Done before the controller is made, so the lines belong to its first snapshot instead of
    // being a later edit.
    composition = ensureCaptionLines(*reel, composition, transcripts);
    auto controller = std::make_shared<TimelineController>(
        store_, EditorSnapshot{std::move(*reel), std::move(composition)}, mainLoopTimerClock());
    auto byId = std::make_shared<MediaAssets>();
    for (auto& asset : assets) byId->emplace(asset.id, std::move(asset));
    // The worker gets the controller and its own copy of the transcript map. The main loop leaves
    // the controller alone until the work has come back.
    auto workTask = openingWorkOnWorker(controller, transcripts, std::move(byId));
    OpeningWork work = co_await workTask;
    if (alive.expired()) co_return;
    controllerLoaded(std::move(controller), std::move(transcripts), std::move(work));
  } catch (...) {
    const auto error = std::current_exception();
    if (!alive.expired()) {
      log().warning("reel " + reelId_ + " does not open: " + userMessageOf(error));
      fail(userMessageOf(error));
    }
  }
}

void EditorScreenState::prepareEngines(const ReelComposition& composition) {
  // The players the first sync makes start their engines on the worker pool
  // while the rest of the reel loads: the preview's second player and a
  // layer player per overlay video and sound clip, up to the sets' maximum.
  const size_t videos = std::min(composition.videos.size(), VideoLayerPlayers::kMaxPlayers);
  const size_t sounds = std::min(composition.audioClips.size(), AudioClipPlayers::kMaxPlayers);
  // With the default engines and three overlay videos, and a maximum that allows them, this gives
  // 1 + 3 = 4 engines.
  const size_t videoEngines =
      (engineDefaults_.preview ? 1 : 0) + (engineDefaults_.videoLayers ? videos : 0);
  const size_t soundEngines = engineDefaults_.audioClips ? sounds : 0;
  if (videoEngines > 0) prepareMpvMediaPlayers({}, videoEngines);
  if (soundEngines > 0) {
    MpvMediaPlayerConfig soundOnly;
    soundOnly.video = false;
    prepareMpvMediaPlayers(soundOnly, soundEngines);
  }
  // Lets close() drop prepared engines only when some were asked for.
  preparedEngines_ = preparedEngines_ || videoEngines > 0 || soundEngines > 0;
}

void EditorScreenState::fail(const std::string& message) {
  // An empty message must be replaced, because page() takes an empty loadError_ for no error and
  // would go on showing loading.
  loadError_ = message.empty() ? currentTexts().reelNotFound() : message;
  page_.notify();
}

void EditorScreenState::controllerLoaded(std::shared_ptr<TimelineController> controller,
                                         Transcripts transcripts, OpeningWork opening) {
  // Controller, cues, playback and transcripts are put in place before the notifiers fire, so a
  // reader woken by page_ finds the complete state.
  controller_ = std::move(controller);
  controller_->setTranscripts(transcripts);
  // The cues come with the layout and track they were built from, so captionCuesFor() builds
  // nothing when it is first asked for this same layout.
  captionCuesLayout_ = std::move(opening.layout);
  captionCuesTrack_ = std::move(opening.track);
  captionCues_ = std::move(opening.cues);
  ++captionCuesVersion_;
  const auto alive = token();
  controller_->setSaveFailureListener([this, alive](const std::string& message) {
    if (!alive.expired() && !closed_ && ui_.showMessage) ui_.showMessage(message, true);
  });
  controller_->setSaveStateListener([this, alive] {
    if (!alive.expired()) saveState_.notify();
  });
  // The handle is kept because close() removes this listener before it disposes the controller.
  controllerListener_ = controller_->addListener([this] { onControllerChanged(); });
  playback_.timeline = controller_.get();
  playback_.assets = std::move(opening.assets);
  playback_.layerLists = std::move(opening.layerLists);
  transcripts_ = std::move(transcripts);
  // Called by hand as well as from the subscription below, so that the first frame already follows
  // the settings.
  applySettings();

  settingsSubscription_ = container_.listen(settingsProvider, [this] { applySettings(); });
  assetsSubscription_ = container_.read(projectAssetsProvider(projectId_))
                            ->listen([this](const Result<std::vector<MediaAsset>>& listed) {
                              // Assets no longer listed stay, so clips of media removed
                              // meanwhile still find their files.
                              if (listed.ok()) mergeAssets(listed.value());
                            });
  // The waveforms are first asked for by their readers (the timeline, the
  // level meter), after the page's first frame: computing them starts
  // programs that would compete with the opening for the processors.
  // The players open the first frame's files on their own threads while the
  // page is built.
  seekPreview(0, false);
  page_.notify();
  assets_.notify();
  transcriptsChanged_.notify();

  transcriptDatesSubscription_ =
      container_.read(transcriptRepositoryProvider)
          ->watchTranscriptDates(projectId_)
          ->listen([this](const Result<std::map<std::string, DateTime>>& dates) {
            if (!dates.ok()) {
              log().warning("transcript dates: " + userMessageOf(dates.error()));
              return;
            }
            refreshTranscripts(dates.value());
          });
}

void EditorScreenState::applySettings() {
  if (!controller_) return;
  const AppSettings& settings = container_.read(settingsProvider);
  controller_->setMainMagnet(settings.editorMainMagnet);
  controller_->setLinkage(settings.editorLinkage);
}

void EditorScreenState::onControllerChanged() {
  if (closed_) return;
  // Comes before the notify, so that readers of the change find the waveform map already matching
  // the media in use.
  waveformsInUse();
  controllerChanged_.notify();
  onTimelineChanged(playback_);
}

void EditorScreenState::mergeAssets(const std::vector<MediaAsset>& assets) {
  if (closed_ || !playback_.assets) return;
  // A listing of what is held (the first one after the opening) changes
  // nothing: the map, and what was made from it, stay.
  const MediaAssets& held = *playback_.assets;
  // Only the listed assets are compared. An empty listing, or one that lacks held assets,
  // therefore counts as the same and leaves the map alone.
  const bool same = std::all_of(assets.begin(), assets.end(), [&held](const MediaAsset& asset) {
    const auto it = held.find(asset.id);
    return it != held.end() && it->second == asset;
  });
  if (same) return;
  // A new map takes the place of the old one instead of the old one being changed: others hold it
  // by shared pointer, and waveformsInUse() notices new assets by comparing that pointer.
  auto next = std::make_shared<MediaAssets>(*playback_.assets);
  for (const auto& asset : assets) (*next)[asset.id] = asset;
  playback_.assets = std::move(next);
  assets_.notify();
}

// Replaces all transcripts at once. The controller is used unchecked, so callers must have made
// sure that it is loaded.
void EditorScreenState::setTranscriptMap(Transcripts transcripts) {
  transcripts_ = std::move(transcripts);
  // Forces the next captionCuesFor() to build again. With layout and track unchanged it would
  // otherwise keep the cues of the old transcripts.
  captionCuesLayout_.reset();
  controller_->setTranscripts(transcripts_);
  transcriptsChanged_.notify();
}

// ---- the host of imports

TimelineController* EditorScreenState::hostController() const {
  // Answers none after closing although controller_ is still held, so that hosts' helpers start
  // nothing on a closed screen.
  return closed_ ? nullptr : controller_.get();
}

std::shared_ptr<TimelineController> EditorScreenState::hostSharedController() const {
  return closed_ ? nullptr : controller_;
}

std::optional<MediaAsset> EditorScreenState::hostAsset(const std::string& assetId) const {
  if (!playback_.assets) return std::nullopt;
  const MediaAssets& assets = *playback_.assets;
  const auto found = assets.find(assetId);
  if (found == assets.end()) return std::nullopt;
  return found->second;
}

void EditorScreenState::addHostAsset(const MediaAsset& asset) { mergeAssets({asset}); }

void EditorScreenState::addHostTranscript(const std::string& assetId,
                                          std::shared_ptr<const Transcript> transcript) {
  if (closed_ || !controller_ || !transcript) return;
  // Changes a copy and hands it to setTranscriptMap(), which resets the cues and notifies in one
  // place.
  Transcripts next = transcripts_;
  next[assetId] = std::move(transcript);
  setTranscriptMap(std::move(next));
}

void EditorScreenState::addHostSource(const MediaAsset& asset,
                                      std::shared_ptr<const Transcript> transcript) {
  if (closed_ || !controller_ || !playback_.assets) return;
  // Asset and transcript are both in place before anyone is notified. With addHostAsset() followed
  // by addHostTranscript(), readers of the assets would be woken while the transcript is still
  // missing.
  auto assets = std::make_shared<MediaAssets>(*playback_.assets);
  (*assets)[asset.id] = asset;
  playback_.assets = std::move(assets);
  const bool withTranscript = transcript != nullptr;
  if (withTranscript) {
    transcripts_[asset.id] = std::move(transcript);
    captionCuesLayout_.reset();
    controller_->setTranscripts(transcripts_);
  }
  assets_.notify();
  if (withTranscript) transcriptsChanged_.notify();
}

void EditorScreenState::insertHostItem(const LibraryDropItem& item, std::optional<int64_t> timeMs,
                                       std::optional<std::string> trackId) {
  addLibraryItem(item, timeMs, std::move(trackId));
}

void EditorScreenState::showHostMessage(const std::string& text, bool error) {
  if (!closed_ && ui_.showMessage) ui_.showMessage(text, error);
}

// ---- transcripts

void EditorScreenState::refreshTranscripts(std::map<std::string, DateTime> dates) {
  if (closed_ || !controller_) return;
  // The new dates replace the old ones before anything is loaded, so the next call compares with
  // these.
  const auto old = std::exchange(transcriptDates_, dates);
  // The first dates have nothing to be compared with. When a transcript is held for each dated id,
  // they are taken as current and nothing is loaded again.
  if (old.empty()) {
    bool allLoaded = true;
    for (const auto& [id, time] : dates) allLoaded = allLoaded && transcripts_.contains(id);
    if (allLoaded) return;
  }
  std::vector<std::string> changed;
  for (const auto& [id, time] : dates) {
    const auto before = old.find(id);
    // Example: with a and b held, old dates a=1, b=1 and new dates a=2, c=1, the ids a and c are
    // loaded. The id b has no date any more, which makes the map stale, and it is dropped.
    if (before == old.end() || before->second != time || !transcripts_.contains(id)) {
      changed.push_back(id);
    }
  }
  bool stale = false;
  for (const auto& [id, transcript] : transcripts_) stale = stale || !dates.contains(id);
  if (changed.empty() && !stale) return;

  Transcripts kept;
  for (const auto& [id, transcript] : transcripts_) {
    if (dates.contains(id)) kept.emplace(id, transcript);
  }
  const auto alive = token();
  // The list may be empty when transcripts only went away; the call then serves to put the smaller
  // map in place.
  loadTranscripts(*container_.read(transcriptRepositoryProvider), changed)
      .then([this, alive,
             kept = std::move(kept)](Result<std::map<std::string, Transcript>> loaded) mutable {
        if (alive.expired() || closed_ || !controller_) return;
        if (!loaded.ok()) {
          log().warning("transcripts: " + userMessageOf(loaded.error()));
          return;
        }
        for (auto& [id, transcript] : sharedTranscripts(std::move(loaded).value())) {
          // Loaded transcripts overwrite kept ones of the same id, which is how a changed
          // transcript takes the place of its older text.
          kept[id] = transcript;
        }
        setTranscriptMap(std::move(kept));
        std::vector<std::string> arrived;
        for (const auto& id : awaitingCaptions_) {
          if (transcripts_.contains(id)) arrived.push_back(id);
        }
        if (arrived.empty()) return;
        // Erased before captions are made, so that a later refresh does not generate lines for the
        // same request again.
        for (const auto& id : arrived) awaitingCaptions_.erase(id);
        // Runs once for everything that arrived together, so the message tells one total.
        const int added = generateCaptions(*controller_);
        if (added > 0 && ui_.showMessage) {
          ui_.showMessage(currentTexts().captionLinesAdded(added), false);
        }
      });
}

// ---- toggles

void EditorScreenState::setEditorToggle(const std::string& key, bool on) {
  auto settings = container_.notifier(settingsProvider);
  const auto alive = token();
  // Whether there are gaps is noted at the moment of the click, as the answer to the write comes
  // later and the composition may have changed by then.
  const bool magnetOnWithGaps =
      key == "editor_main_magnet" && on && controller_ && !controller_->composition().gaps.empty();
  // The setting is written first and the controller follows only on success, so a failed write
  // leaves the editor as it was and shows the error.
  settings->settings().setValue(
      key, on ? "true" : "false", [this, alive, key, on, magnetOnWithGaps](Result<void> written) {
        if (alive.expired() || closed_) return;
        if (!written.ok()) {
          if (ui_.showMessage) ui_.showMessage(userMessageOf(written.error()), true);
          return;
        }
        if (!controller_) return;
        if (key == "editor_linkage") controller_->setLinkage(on);
        if (key == "editor_main_magnet") {
          controller_->setMainMagnet(on);
          // Gaps must have been there at the click and still be there now. They are then all
          // closed in one commit.
          if (magnetOnWithGaps && !controller_->composition().gaps.empty()) {
            ReelComposition closed = controller_->composition();
            closed.gaps = {};
            controller_->commit(std::move(closed));
          } else {
            // Without a commit the readers are told by hand that the magnet has changed.
            controllerChanged_.notify();
          }
        }
      });
  // Does not wait for the write: the skim ends as soon as the toggle is switched off.
  if (key == "editor_skimming" && !on) endSkim();
}

// ---- modes

void EditorScreenState::setTool(TrimTool tool) {
  if (tool == tool_) return;
  tool_ = tool;
  toolChanged_.notify();
}

void EditorScreenState::setColorMode(bool on) {
  if (colorMode_ == on) return;
  colorMode_ = on;
  // Leaving colour mode also ends a running colour pick, which would otherwise stay on outside the
  // mode it belongs to.
  if (!on && colorStudio_ && colorStudio_->pickingColor()) colorStudio_->setPickingColor(false);
  mode_.notify();
}

void EditorScreenState::setFullPreview(bool on) {
  if (fullPreview_ == on) return;
  fullPreview_ = on;
  mode_.notify();
}

void EditorScreenState::setMixerVisible(bool on) {
  if (mixerVisible_ == on) return;
  mixerVisible_ = on;
  mode_.notify();
}

ColorStudioController* EditorScreenState::colorStudioOf() {
  // Made on first use, and only while the screen is open with a loaded controller. In other cases
  // the caller gets what exists, which may be null, so the result has to be checked.
  if (colorStudio_ || !controller_ || closed_) return colorStudio_.get();
  colorStudio_ = std::make_shared<ColorStudioController>(*controller_);
  colorStudioListener_ = colorStudio_->listen([this] { mode_.notify(); });
  return colorStudio_.get();
}

// ---- lookups

int64_t EditorScreenState::insertionTimeMs() const {
  // While an override is previewed the playhead belongs to it. If the playhead stood at 8000 when
  // the override began, new items still go to 8000.
  return playback_.activeOverride ? playback_.playheadBeforeOverrideMs : playback_.playheadMs;
}

int64_t EditorScreenState::timelineLength() const {
  if (!controller_) return 0;
  // Never below 0. openExport() and openRender() take 0 as an empty timeline and do nothing.
  return std::max<int64_t>(controller_->layout().layerEndMs(), 0);
}

// Gives the cues for a layout with as little work as possible: the same layout pointer returns at
// once, an equal track with unmoved placements keeps the cues, lines moved as wholes shift them,
// and anything else builds them anew. The returned reference is to a member that the next call may
// change.
const std::pair<std::vector<CaptionCue>, std::vector<CaptionCue>>&
EditorScreenState::captionCuesFor(const std::shared_ptr<const TimelineLayout>& layout) {
  if (!controller_ || !layout) {
    captionCues_ = {};
    captionCuesLayout_.reset();
    return captionCues_;
  }
  if (layout != captionCuesLayout_) {
    // A commit that left the captions alone and moved no segment they
    // follow (an overlay's, a split under lines of their own times) keeps
    // the cues.
    const CaptionTrack& track = controller_->effectiveComposition().captions;
    const bool same =
        captionCuesLayout_ && captionCuesTrack_ && *captionCuesTrack_ == track &&
        (!captionCuesFollowPlacements(track) || layout->samePlacements(*captionCuesLayout_));
    if (!same) {
      // Lines of their own times moved as wholes (a split's shift of the
      // lines after it): their cues move along instead of a fresh build.
      const bool moved = captionCuesLayout_ && captionCuesTrack_ &&
                         moveCaptionCues(*captionCuesTrack_, track, captionCues_);
      if (!moved) captionCues_ = buildCaptionCues(*layout, track, transcripts_);
      // Stores a copy, as track refers into the controller's composition and the next comparison
      // needs the state of now.
      captionCuesTrack_ = track;
      // Stays as it is when the cues were kept, so a reader that compares versions can skip its
      // own work.
      ++captionCuesVersion_;
    }
    // Remembered even when the cues were kept, so that the next call with this layout ends at the
    // pointer comparison.
    captionCuesLayout_ = layout;
  }
  return captionCues_;
}

// Returns the waveforms ready so far. When the media changed, the paths in use are split into
// those with a waveform and those awaited; then the awaited ones are asked for once per call. One
// that is still loading stays awaited and is asked for again by the next call.
const std::map<std::string, std::shared_ptr<const WaveformData>>&
EditorScreenState::waveformsInUse() {
  if (!controller_ || closed_) return playback_.waveforms;
  // The media in use change only with the segments, the overlay videos,
  // the sound clips or the assets; meanwhile only the waveforms still being
  // computed are asked for again.
  const auto& snapshot = controller_->currentSnapshot();
  const auto sameMedia = [](const EditorSnapshot& before, const EditorSnapshot& after) {
    const SnapshotChanges changes = changesBetween(before, after);
    return !changes.segments && !changes.videos && !changes.audioClips;
  };
  const bool same = waveformsSnapshot_ && playback_.assets == waveformsAssets_ &&
                    sameMedia(*waveformsSnapshot_, *snapshot);
  // The base of the comparison moves on even when the media stayed the same, so the next call
  // compares with the latest snapshot.
  waveformsSnapshot_ = snapshot;
  if (!same) {
    waveformsAssets_ = playback_.assets;
    std::map<std::string, std::optional<std::string>> paths;  // media path -> waveform file
    // Many segments share a few media: each asset is looked up once.
    std::unordered_set<std::string_view> assetIds;
    for (const ReelSegment& segment : controller_->reel().segments) {
      // The set holds views into the reel's own ids, so it is valid only as long as the reel does
      // not change within this block.
      if (!assetIds.insert(segment.assetId).second) continue;
      const auto asset = playback_.assets->find(segment.assetId);
      if (asset != playback_.assets->end()) {
        paths[asset->second.localPath] = asset->second.waveformPath;
      }
    }
    const ReelComposition& composition = controller_->composition();
    for (const VideoClip& video : composition.videos) {
      // try_emplace leaves an entry made by a main segment, with its waveform file, untouched. A
      // video that does not keep its audio needs no waveform.
      if (video.keepAudio) paths.try_emplace(video.path);
    }
    for (const AudioClip& clip : composition.audioClips) paths.try_emplace(clip.path);
    std::map<std::string, std::shared_ptr<const WaveformData>> kept;
    waveformsAwaited_.clear();
    for (auto& [path, waveFile] : paths) {
      // With waveforms for a and b, and b and c now in use, b is kept, c becomes awaited, and a
      // goes when the map is replaced below.
      if (const auto found = playback_.waveforms.find(path); found != playback_.waveforms.end()) {
        kept.emplace(path, found->second);
      } else {
        waveformsAwaited_.emplace(path, std::move(waveFile));
      }
    }
    playback_.waveforms = std::move(kept);
  }
  for (auto it = waveformsAwaited_.begin(); it != waveformsAwaited_.end();) {
    const auto value =
        container_.read(mediaWaveformProvider(MediaWaveformKey{it->second, it->first}));
    if (value.isLoading()) {
      ++it;
      continue;
    }
    if (const auto* waveform = value.valueOrNull(); waveform && *waveform) {
      playback_.waveforms.emplace(it->first, std::make_shared<const WaveformData>(**waveform));
    }
    // Also reached when the value came without a waveform: that path is then not asked for again
    // until the media in use change.
    it = waveformsAwaited_.erase(it);
  }
  return playback_.waveforms;
}

MixerLevels EditorScreenState::mixerLevelsNow() {
  if (!controller_ || closed_) return {};
  const auto& waveforms = waveformsInUse();
  // Measures what can be heard: the effective composition, which includes a running preview
  // override, without its disabled items.
  const ReelComposition heard = controller_->effectiveComposition().withoutDisabledItems();
  return computeMixerLevels(
      heard, [this](const std::string& id) { return assetPathFor(id); }, shownTimeMs(),
      controller_->effectiveLayout(),
      [&waveforms](const std::string& path) -> const WaveformData* {
        const auto found = waveforms.find(path);
        return found == waveforms.end() ? nullptr : found->second.get();
      });
}

std::optional<std::string> EditorScreenState::assetPathFor(const std::string& assetId) const {
  // The asset map is used unchecked, so this may be called only once the reel is loaded.
  const auto found = playback_.assets->find(assetId);
  if (found == playback_.assets->end()) return std::nullopt;
  return found->second.localPath;
}

// ---- playback

void EditorScreenState::seekPreview(int64_t timeMs, std::optional<bool> autoplay) {
  if (closed_) return;
  // A real seek ends a skim without endSkim()'s way back to the playhead. A running skim loop
  // stops as well, since it needs skimMs_ to be set.
  skimMs_.reset();
  detach(tandrel::seekPreview(playback_, timeMs, autoplay));
}

void EditorScreenState::skimTo(std::optional<int64_t> timeMs) {
  // Skimming is ignored while the preview plays, so moving over the timeline does not interrupt
  // it.
  if (closed_ || !controller_ || previewPlayer_->isPlaying().state()) return;
  if (!timeMs) {
    pendingSkimMs_.reset();
    endSkim();
    return;
  }
  skimMs_ = *timeMs;
  // Only the newest time is kept. If 100, 200 and 300 come in while a seek runs, they overwrite
  // each other and the loop goes straight to 300.
  pendingSkimMs_ = *timeMs;
  playhead_.notify();
  // At most one loop runs; a loop already under way picks the new time up by itself.
  if (!skimSeekRunning_) detach(runSkimSeeks());
}

Task<void> EditorScreenState::runSkimSeeks() {
  const auto alive = token();
  skimSeekRunning_ = true;
  while (pendingSkimMs_ && skimMs_) {
    // The time is taken out before the wait, so that skimTo() can leave a newer one during the
    // seek and the loop sees it as new.
    const int64_t at = *std::exchange(pendingSkimMs_, std::nullopt);
    std::exception_ptr failed;
    try {
      auto seek = seekPreviewTo(playback_, at, false, true);
      co_await seek;
    } catch (...) {
      // Held back instead of leaving at once: the running flag must be reset first, and it is a
      // member that may be touched only after the token check.
      failed = std::current_exception();
    }
    if (alive.expired()) co_return;
    if (failed) {
      skimSeekRunning_ = false;
      std::rethrow_exception(failed);
    }
  }
  skimSeekRunning_ = false;
}

void EditorScreenState::endSkim() {
  pendingSkimMs_.reset();
  // Without a skim there is nothing to undo, so no seek is started.
  if (!skimMs_) return;
  skimMs_.reset();
  playhead_.notify();
  // Brings the picture back to the playhead, which skimming did not move.
  if (!closed_) detach(seekPreviewTo(playback_, playback_.playheadMs, false));
}

void EditorScreenState::togglePlay() {
  if (closed_ || !controller_) return;
  detach(togglePlayTask());
}

// Takes the cases in order: a running shuttle is stopped, a skim first returns to the playhead, a
// playing preview is paused, and one that is at its end or has no playlist is started by a seek.
// Only then is a plain play() enough.
Task<void> EditorScreenState::togglePlayTask() {
  const auto alive = token();
  if (playback_.shuttleTimer != 0) {
    tandrel::stopPlayback(playback_);
    co_return;
  }
  if (skimMs_) {
    skimMs_.reset();
    playhead_.notify();
    auto back = seekPreviewTo(playback_, playback_.playheadMs, false);
    co_await back;
    // The wait may have outlasted the screen, so the player is not touched before this check.
    if (alive.expired() || closed_) co_return;
  }
  PreviewPlayer& player = *previewPlayer_;
  if (player.isPlaying().state()) {
    co_await player.pause();
    co_return;
  }
  const int64_t length = timelineLength();
  if (!player.playlist() || playback_.playheadMs >= length - kRestartNearEndMs) {
    // With a length of 10000, a playhead at 9950 or later starts again at 0, while 9949 plays on
    // from where it is.
    const int64_t from =
        playback_.playheadMs >= length - kRestartNearEndMs ? 0 : playback_.playheadMs;
    auto seek = tandrel::seekPreview(playback_, from, true);
    co_await seek;
    co_return;
  }
  co_await player.play();
}

void EditorScreenState::stopPlaybackWhenCovered() {
  if (previewPlayer_->isPlaying().state()) tandrel::stopPlayback(playback_);
}

// ---- the screen's buttons

void EditorScreenState::saveThen(std::function<void()> next) {
  if (!controller_ || closed_) return;
  const auto alive = token();
  // A failed save is shown by the controller's save failure listener.
  controller_->saveNow([this, alive, next = std::move(next)](Result<void> saved) {
    if (!saved.ok() || alive.expired() || closed_) return;
    // The controller is still inside its save: go on after it returned.
    postToMain([this, alive, next] {
      // Checked again because the screen may close between the save and this turn of the main
      // loop. The functions passed to saveThen() can therefore use controller_ without checks of
      // their own.
      if (!alive.expired() && !closed_) next();
    });
  });
}

void EditorScreenState::openExport() {
  // Asked before saveThen(), so an empty timeline does not even cause a save.
  if (timelineLength() <= 0) return;
  saveThen([this] {
    if (ui_.showExportDialog) ui_.showExportDialog(controller_->reel());
  });
}

void EditorScreenState::openRender() {
  if (timelineLength() <= 0) return;
  saveThen([this] {
    const auto alive = token();
    RenderCommandScreen screen;
    screen.mounted = [this, alive] { return !alive.expired() && !closed_; };
    screen.askOptions = ui_.askRenderOptions;
    screen.showMessage = [this, alive](const std::string& message) {
      if (!alive.expired() && ui_.showMessage) ui_.showMessage(message, false);
    };
    // Without a way to ask for options there is no render, though the reel has been saved by now.
    if (!screen.askOptions) return;
    runRenderCommand(*controller_, container_, std::move(screen));
  });
}

void EditorScreenState::leaveEditor() {
  // The editor is left only after a successful save; a failed one keeps it open with its message.
  saveThen([this] {
    if (!ui_.navigate) return;
    ui_.navigate(controller_->reel().kind == ReelKind::video ? routes_.projectPage
                                                             : routes_.reelPage);
  });
}

std::optional<SelectedItem> EditorScreenState::addLibraryItem(const LibraryDropItem& item,
                                                              std::optional<int64_t> timeMs,
                                                              std::optional<std::string> trackId) {
  if (!controller_ || closed_) return std::nullopt;
  // Worked out before the override is cleared on the next line, because insertionTimeMs() depends
  // on whether one is active.
  const int64_t at = timeMs.value_or(insertionTimeMs());
  controller_->clearPreviewOverride();
  const auto selection = tandrel::addLibraryItem(
      *controller_, item, at, [] { return newUuidV4(); }, !timeMs.has_value(), trackId);
  // No selection means that the item was refused. Only a transition gets an explanation here;
  // other callers learn it from the empty result.
  if (selection) {
    controller_->select(*selection);
  } else if (std::holds_alternative<TransitionDropItem>(item) && ui_.showMessage) {
    ui_.showMessage(currentTexts().transitionNeedsTwoClips(), false);
  }
  return selection;
}

// ---- closing

void EditorScreenState::close() {
  if (closed_) return;
  // Set before anything is taken down, so that calls arriving during the steps below return early.
  closed_ = true;
  // Ends the tokens handed out, so callbacks that check one do nothing from here on.
  life_.reset();
  // 1. The colour studio.
  colorStudioListener_ = {};
  // The studio works on the controller, so it goes while the controller still exists.
  if (colorStudio_) colorStudio_->dispose();
  // 2. The shuttle and the transcript dates.
  tandrel::stopPlayback(playback_, false);
  playback_.shown = false;
  transcriptDatesSubscription_ = {};
  assetsSubscription_ = {};
  settingsSubscription_ = {};
  // 3. The preview player's listeners and the voice files (a running
  // extraction still finishes its file).
  playerListeners_.clear();
  voiceCacheListener_ = {};
  voiceCache_->dispose();
  // 4. The layer players.
  videoLayers_->dispose();
  audioClips_->dispose();
  if (preparedEngines_) dropPreparedMpvMediaPlayers();
  // 5. Media removed while editing that nothing uses any more goes once the
  // reel is saved; a failed save keeps it, so the stored reel never refers
  // to a deleted file.
  if (controller_) {
    // Removed first, so that nothing the controller does while closing comes back to this screen
    // as a change.
    controller_->removeListener(controllerListener_);
    // Has to be asked before the controller is disposed, as it reads the pending removals and the
    // reel from it.
    std::vector<std::string> unused = mediaRemovalsUnused(*controller_);
    if (!unused.empty()) {
      const SnapshotPtr snapshot = controller_->currentSnapshot();
      // The save's callback holds the repository, the retries and the ids itself and not the
      // screen, so the deletions can still run after the screen is gone.
      auto repository = projectRepository_;
      auto retries = container_.read(deleteRetriesProvider);
      saveSnapshot(
          *store_, snapshot, [repository, retries, unused, reelId = reelId_](Result<void> saved) {
            if (!saved.ok()) {
              log().warning("reel " + reelId + " not saved at close; removed media kept: " +
                            userMessageOf(saved.error()));
              return;
            }
            for (const auto& id : unused) {
              // Each asset is deleted on its own: a failure is logged and does not hold up the
              // others.
              repository->deleteAsset(id, retries, [id](Result<void> deleted) {
                if (!deleted.ok()) {
                  log().warning("deleting media " + id + ": " + userMessageOf(deleted.error()));
                }
              });
            }
          });
    }
    // 6. A pending save is written.
    controller_->dispose();
  }
  // The raw pointer is cleared so that playback_ does not go on naming a disposed controller.
  playback_.timeline = nullptr;
  // 7. The player ends on its own; nothing waits for it.
  detach(disposePlayer(previewPlayer_));
}

}  // namespace tandrel
