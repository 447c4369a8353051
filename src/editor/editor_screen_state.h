#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "captions/caption_cue.h"
#include "captions/caption_track.h"
#include "controls/key_activator.h"
#include "core/db/row_records.h"
#include "core/listener_list.h"
#include "core/subscription.h"
#include "editor/editor_import_host.h"
#include "editor/overlay_template_functions.h"
#include "editor/selection_menu_hints.h"
#include "editor/timeline/trim_tool.h"
#include "editor/timeline_handle.h"
#include "preview/canvas_geometry.h"
#include "preview/editor_playback_state.h"
#include "preview/preview_player.h"
#include "timeline/item_lookup.h"
#include "timeline/mixer_levels.h"
#include "timeline/ops/item_attributes.h"
#include "timeline/ops/library_items.h"
#include "timeline/overlay_items.h"
#include "timeline/reel_segment.h"
#include "timeline/segment_settings.h"

namespace tandrel {

class AudioClipPlayers;
class ColorStudioController;
class Container;
class ProjectRepository;
class ReelStore;
class TimelineController;
class VideoLayerPlayers;
class VoiceEffectController;
struct EditorSnapshot;
struct RenderOptions;
struct Reel;
struct Transcript;
struct TimelineLayout;
struct WaveformData;

// The two pages the editor leaves to (the route page knows the paths).
struct EditorRoutes {
  std::string projectPage;
  std::string reelPage;
};

// What the editor's logic shows or asks of the user, filled by the screen's
// widget (tests pass fakes). An action whose handler is not set yet is
// empty; its control is then disabled.
struct EditorUi {
  std::function<void(const std::string& text, bool error)> showMessage;
  std::function<void(const Reel&)> showExportDialog;
  std::function<void(const Reel&, std::function<void(std::optional<RenderOptions>)>)>
      askRenderOptions;
  // Replaces the current location.
  std::function<void(const std::string& location)> navigate;

  // The crop editor of a segment or an overlay video.
  std::function<void(const std::string& id)> editSegmentCrop;
  // Auto zoom with its options dialog, for one segment.
  std::function<void(const std::string& segmentId)> runAutoZoom;
  // Replaces the media of the selected clip with a file the user picks.
  std::function<void()> replaceSelectedMedia;
  // Merges the selected run of segments into one new source and puts a
  // compound clip of it in their place.
  std::function<void()> mergeSegmentsIntoSource;
  // The voice-over recording at a time: records a take and adds it there
  // as a voice-over clip, committed and selected.
  std::function<void(int64_t atMs)> recordVoiceOverAt;
  // The overlay templates' functions; the templates menu offers what they
  // allow.
  OverlayTemplateFunctions templates;
  // Asks for a template's name; none when dismissed.
  std::function<void(std::function<void(std::optional<std::string>)>)> askTemplateName;
  std::function<void(CanvasPoint normalised)> pickColorFromPreview;
  // Whether the frame-step key (K) is down in the editor's keyboard scope.
  std::function<bool()> isFrameStepKeyHeld;
  // The blade on the timeline: select the item, move the playhead to the
  // time and split there.
  std::function<void(const SelectedItem& item, int64_t atMs)> bladeAt;
  // The selection's context menu at a position on the screen.
  std::function<void(double rootX, double rootY)> showSelectionContextMenu;
};

// The part of a split that goes away: none keeps both.
enum class SplitRemoval { none, before, after };

// The media removed from the project while clips used it (kept until the
// editor closes so an undo can bring the clips back) that no segment and
// no item of the reel uses any more, in removal-map order.
std::vector<std::string> mediaRemovalsUnused(TimelineController& controller);

enum class EditorPage { loading, notFound, loadError, editor };

// How the screen makes its players; libmpv ones on the main loop's clock
// when empty.
struct EditorPlayerOptions {
  PreviewPlayerOptions preview;
  MediaPlayerFactory videoLayers;
  MediaPlayerFactory audioClips;
};

// The state of one open reel's editor: the reel's timeline controller, the
// project's media and transcripts, the preview player and the layer players,
// and the view state its panes share (playhead, skim, shuttle, modes). It
// loads the reel, keeps transcripts and assets current, runs the screen's
// own buttons and closes everything when the screen goes. Changes are told
// through narrow signals so the screen updates only what shows them. Every
// continuation after a wait checks that the state is still open. Main
// thread only.
class EditorScreenState final : public EditorImportHost {
 public:
  using Transcripts = std::map<std::string, std::shared_ptr<const Transcript>>;
  // What the opening works out off the main loop: the caption cues of the
  // opened reel's layout and the preview's layer lists of its composition
  // and assets (the first seek's plan uses them).
  struct OpeningWork {
    std::shared_ptr<const TimelineLayout> layout;
    CaptionTrack track;
    std::pair<std::vector<CaptionCue>, std::vector<CaptionCue>> cues;
    std::shared_ptr<const MediaAssets> assets;
    std::shared_ptr<const PreviewLayerLists> layerLists;
  };

  EditorScreenState(Container& container, std::string projectId, std::string reelId,
                    EditorRoutes routes, EditorUi ui, EditorPlayerOptions players = {});
  // Closes when close() was not called.
  ~EditorScreenState() override;
  EditorScreenState(const EditorScreenState&) = delete;
  EditorScreenState& operator=(const EditorScreenState&) = delete;

  // Starts loading the reel and listening to the preview player.
  void start();
  // Stops listening, disposes the players and the controller (a pending
  // save is written), and deletes the media removed during editing that
  // nothing uses once the reel is saved. Idempotent.
  void close();
  bool closed() const { return closed_; }

  // ---- pages and fields
  EditorPage page() const;
  const std::string& loadErrorMessage() const { return loadError_; }
  const std::string& projectId() const { return projectId_; }
  const std::string& reelId() const { return reelId_; }
  TimelineController* controller() const { return controller_.get(); }
  PreviewPlayer& previewPlayer() { return *previewPlayer_; }
  VideoLayerPlayers& videoLayerPlayers() { return *videoLayers_; }
  AudioClipPlayers& audioClipPlayers() { return *audioClips_; }
  EditorPlaybackState& playback() { return playback_; }
  const MediaAssets& assetsById() const { return *playback_.assets; }
  const Transcripts& transcriptsByAsset() const { return transcripts_; }
  const std::set<std::string>& assetsAwaitingCaptions() const { return awaitingCaptions_; }
  void awaitCaptionsFor(const std::string& assetId) { awaitingCaptions_.insert(assetId); }
  TimelineHandle& timelineHandle() { return timelineHandle_; }
  EditorUi& ui() { return ui_; }
  Container& container() { return container_; }

  int64_t playheadMs() const { return playback_.playheadMs; }
  std::optional<int64_t> skimMs() const { return skimMs_; }
  // The time the preview shows: the skim time, else the playhead.
  int64_t shownTimeMs() const { return skimMs_.value_or(playback_.playheadMs); }
  // The playhead a library insertion uses: the one kept while a tried-out
  // range plays.
  int64_t insertionTimeMs() const;
  // The larger of the main sequence's end and the overlays' end; 0 while
  // loading.
  int64_t timelineLength() const;
  int shuttleRate() const { return static_cast<int>(playback_.shuttleRate); }

  bool colorMode() const { return colorMode_; }
  bool fullPreview() const { return fullPreview_; }
  bool mixerVisible() const { return mixerVisible_; }
  void setColorMode(bool on);
  void setFullPreview(bool on);
  void setMixerVisible(bool on);

  // The timeline's current tool; kept across rebuilds, changed only here.
  TrimTool tool() const { return tool_; }
  void setTool(TrimTool tool);

  // The copied overlay items, pointing into the snapshot they were copied
  // from (kept alive with them): edits and undo leave them as they were.
  const std::vector<ItemRef>& clipboardItems() const { return clipboardItems_; }
  const std::optional<CopiedAttributes>& copiedSettings() const { return copiedSettings_; }

  // The colour studio of the open reel, made on first use; none while
  // loading. The screen listens to it; it lives until close.
  ColorStudioController* colorStudioOf();
  ColorStudioController* colorStudio() const { return colorStudio_.get(); }

  // The preview's caption cues of a layout (and the second language's),
  // built again only when the placements or the caption track changed.
  const std::pair<std::vector<CaptionCue>, std::vector<CaptionCue>>& captionCuesFor(
      const std::shared_ptr<const TimelineLayout>& layout);
  // Counts the builds of captionCuesFor: equal counts, equal cues.
  std::uint64_t captionCuesVersion() const { return captionCuesVersion_; }
  // The waveforms of the media the reel uses (its segments' sources, overlay
  // videos heard, audio clips) by media path, as far as they are computed;
  // asks for the missing ones without waiting. Kept for the preview's
  // lookups.
  const std::map<std::string, std::shared_ptr<const WaveformData>>& waveformsInUse();
  // The local file of an asset; none when the asset is unknown.
  std::optional<std::string> assetPathFor(const std::string& assetId) const;
  // The mixer's levels at the shown time, over the waveforms in use (asked
  // for first) and the composition playback hears; silent while loading.
  MixerLevels mixerLevelsNow();

  // ---- signals (each tells what changed; nothing rebuilds the screen)
  [[nodiscard]] Subscription onPage(std::function<void()> f) { return page_.add(std::move(f)); }
  [[nodiscard]] Subscription onPlayhead(std::function<void()> f) {
    return playhead_.add(std::move(f));
  }
  [[nodiscard]] Subscription onController(std::function<void()> f) {
    return controllerChanged_.add(std::move(f));
  }
  [[nodiscard]] Subscription onMode(std::function<void()> f) { return mode_.add(std::move(f)); }
  [[nodiscard]] Subscription onTool(std::function<void()> f) {
    return toolChanged_.add(std::move(f));
  }
  [[nodiscard]] Subscription onAssets(std::function<void()> f) { return assets_.add(std::move(f)); }
  [[nodiscard]] Subscription onTranscripts(std::function<void()> f) {
    return transcriptsChanged_.add(std::move(f));
  }
  // Shuttle, loop, tried-out range and playing state.
  [[nodiscard]] Subscription onTransport(std::function<void()> f) {
    return transport_.add(std::move(f));
  }
  [[nodiscard]] Subscription onClipboard(std::function<void()> f) {
    return clipboard_.add(std::move(f));
  }
  // A save was scheduled, started or ended.
  [[nodiscard]] Subscription onSaveState(std::function<void()> f) {
    return saveState_.add(std::move(f));
  }

  // ---- transcripts, toggles
  // A new map of transcript update times of the project's assets.
  void refreshTranscripts(std::map<std::string, DateTime> dates);
  // Writes one of the four editor switches ("editor_snapping",
  // "editor_skimming", "editor_linkage", "editor_main_magnet") and applies
  // its effect.
  void setEditorToggle(const std::string& key, bool on);

  // ---- playback and the screen's buttons
  void seekPreview(int64_t timeMs, std::optional<bool> autoplay = std::nullopt);
  void togglePlay();
  // The loop of the marked in/out range ("play.loopRange").
  void toggleLoopMarkedRange();
  // The timeline's hover while skimming: the preview shows the time without
  // moving the playhead (one seek at a time, ending on the latest time);
  // none returns to the playhead. Nothing while playing.
  void skimTo(std::optional<int64_t> timeMs);
  // Ends a skim and shows the playhead again.
  void endSkim();
  // Inserts a library item dropped on the empty reel's preview.
  void dropOnEmptyReel(const LibraryDropItem& item) { addLibraryItem(item, 0, "__main__"); }
  // Each saves the reel first and goes on only when the save succeeded (a
  // failure shows its message and stays).
  void openExport();
  void openRender();
  void leaveEditor();
  // Inserts a library item at a time (the playhead when none) on a track
  // (the model's choice when none) and selects it; answers what was placed
  // (none when the item was refused).
  std::optional<SelectedItem> addLibraryItem(const LibraryDropItem& item,
                                             std::optional<int64_t> timeMs = std::nullopt,
                                             std::optional<std::string> trackId = std::nullopt);
  // Stops playback when something covers the screen.
  void stopPlaybackWhenCovered();

  // ---- what comes in from outside the timeline (editor_insertions.cc)
  // Where the items of one drop go: the running time moves to the end of
  // each item placed, so they follow each other.
  struct DropCursor {
    int64_t atMs = 0;
    std::optional<std::string> trackId;
  };
  // Files dropped from the desktop at a time on a track (none: the model's
  // choice): images first (the other files' kinds not taken are told once),
  // then the media imported into the project and each inserted once its
  // duration is known (at most kDroppedSourceWait on the state's clock).
  void insertDroppedFiles(const std::vector<std::string>& paths, int64_t timeMs,
                          std::optional<std::string> trackId);
  // Inserts one item of a drop at the cursor; the cursor moves to the end of
  // what was placed. False when nothing was placed.
  bool insertNextDroppedItem(DropCursor& cursor, const LibraryDropItem& item);
  // Captions from the transcripts of the main sequence's media; the media
  // without a transcript are transcribed and get their lines when it ends.
  void addAutoCaptions();
  // The templates menu: "save" saves the reel's dressing as a template,
  // anything else applies one.
  void templatesMenuChoice(const std::string& choice);
  bool canSaveTemplate() const;
  bool canApplyTemplate() const;
  void saveAsTemplate();
  void applyTemplate();
  // The voice-over recording at the playhead; false while it is not
  // available.
  bool canRecordVoiceOver() const { return bool(ui_.recordVoiceOverAt); }
  void recordVoiceOver();
  // The eyedropper of the colour studio: sets the selected grade node's
  // colour qualifier from the colour at the point of the frame under the
  // playhead, after checking that the studio grades that clip.
  void pickColorFromPreview(CanvasPoint point);

  // ---- edits on the selection (selection_edits.cc)
  // The selected overlay items (not segments, caption lines or the caption
  // track), primary first: their ids, and the items found for them.
  std::vector<std::string> selectedItemIds() const;
  std::vector<ItemRef> selectedItemObjects() const;
  // Copy keeps the clipboard when no overlay item is selected; cut then
  // deletes the whole selection, segments included.
  void copySelection();
  void cutSelection();
  // The clipboard with its earliest item at the playhead, spacing kept.
  void pasteClipboard();
  // A copy of each selected item starting at the item's end.
  void duplicateSelection();
  // Places a copy of each item at startOf(item), or (when empty) at the
  // playhead plus the item's distance from the earliest item; selects the
  // placed copies, the first as the primary. One commit per copy.
  void placeCopies(const std::vector<ItemRef>& items,
                   const std::function<int64_t(const ItemRef&)>& startOf = {});
  // Copy takes the primary selection's attributes (none from a text, audio
  // or effect item); paste gives them to the selected things of the same
  // kind, or says that none is.
  void copyAttributes();
  void pasteAttributes();
  // Moves the selected overlay items by frames of 30 per second, nudges in
  // quick succession being one undo step. Segments never move.
  void nudgeSelection(int frames);
  // Splits the selected caption line or overlay item, else the segment under
  // the playhead, at the playhead, and deletes one part when asked. A refusal
  // changes nothing and says so.
  void splitAtPlayhead(SplitRemoval removal = SplitRemoval::none);
  // The segment placed just before the segment; none for the first.
  std::optional<SelectedItem> segmentBefore(const std::string& segmentId) const;
  // The blade's click: selects, moves the playhead there, splits.
  void bladeAt(const SelectedItem& item, int64_t timeMs);
  // The file behind the primary selection: a segment's media, a video or
  // audio clip's source, an image's file; none for anything else.
  std::optional<std::string> sourcePathOfSelection() const;

  // ---- the selection's context menu (selection_menu.cc)
  // The twenty rows of the menu for the selection now, with the hints of
  // the keyboard (mac: the mac symbols); empty without a primary selection.
  // Rows read the state when they run.
  std::vector<MenuRow> selectionMenuRows(bool mac);
  // The same twenty rows as they read with no item, none of them enabled:
  // for making the menu ahead of its first opening.
  std::vector<MenuRow> selectionMenuLayout(bool mac);
  // The segment of a segment selection whose media is known and ready (an
  // image with its thumbnail, other media with a duration).
  std::optional<ReelSegment> findPlayableSegment(const std::optional<SelectedItem>& item) const;
  // The overlay video with the id on a visible track whose media is known
  // and ready.
  std::optional<VideoClip> findPlayableVideoLayer(const std::string& clipId) const;

  // ---- keyboard commands (editor_commands.cc)
  using CommandActions = std::vector<std::pair<std::string, std::function<void()>>>;
  using CommandPredicates = std::vector<std::pair<std::string, std::function<bool()>>>;
  using AngleKeyBindings = std::vector<std::pair<KeyActivator, std::function<void()>>>;
  // One handler per editor command id, in the command table's order.
  // Handlers read the state when they run.
  CommandActions commandActions();
  // The commands that are enabled only sometimes (undo, redo, paste, paste
  // attributes, export, render).
  CommandPredicates commandEnabled();
  // The digits 1 to 9 without modifiers: switch to the multicam angle of
  // that place at the playhead.
  AngleKeyBindings angleKeyBindings();
  // The angle switch of the digit keys (index 0 to 8); nothing without a
  // multicam group or past its angles.
  void switchAngle(std::size_t index);

  // ---- transport: shuttle, steps, jumps, markers (editor_commands.cc)
  // The shuttle rate now: the editor's own while it runs, else 1 while the
  // preview plays and 0 when paused.
  int currentShuttleRate() const;
  // Starts the editor's shuttle at a rate (1: normal playback); nothing
  // without a reel or on an empty timeline.
  void startShuttle(int rate);
  // One step of the shuttle timer (every 66 ms): moves the preview by the
  // rate times the time since the last step that ran. Dropped while the
  // previous step's seek is still loading; its time carries over.
  void shuttleTick();
  // Ends the shuttle and, when pausePlayer, pauses the preview.
  void stopPlayback(bool pausePlayer = true);
  // L and J: the shuttle forwards or backwards, or one frame while K is held.
  void shuttleForwardKey();
  void shuttleReverseKey();
  // K: the shuttle ends and the preview pauses.
  void stopKey();
  // Moves the playhead by frames of 30 per second, within the timeline.
  void stepFrames(int frames);
  void jumpToEditPoint(bool backwards = false);
  void jumpToMarker(bool backwards = false);
  void toggleSnapping();
  // Saves now and says so: the all-saved text after a pending save, another
  // notice when everything was already saved, a failure's message otherwise.
  void saveNow();
  // "tool.select": a tried-out preview is cancelled first, the select tool
  // comes with the next press.
  void selectToolOrCancelPreview();

  // ---- the host of imports from the editor
  bool hostShown() const override { return !closed_; }
  std::weak_ptr<bool> hostToken() const override { return life_; }
  Container& hostContainer() override { return container_; }
  const std::string& hostProjectId() const override { return projectId_; }
  TimelineController* hostController() const override;
  std::shared_ptr<TimelineController> hostSharedController() const override;
  std::optional<MediaAsset> hostAsset(const std::string& assetId) const override;
  void addHostAsset(const MediaAsset& asset) override;
  void addHostTranscript(const std::string& assetId,
                         std::shared_ptr<const Transcript> transcript) override;
  void addHostSource(const MediaAsset& asset,
                     std::shared_ptr<const Transcript> transcript) override;
  void insertHostItem(const LibraryDropItem& item, std::optional<int64_t> timeMs,
                      std::optional<std::string> trackId) override;
  void showHostMessage(const std::string& text, bool error) override;

 private:
  Task<void> loadReel();
  Task<void> togglePlayTask();
  Task<void> runSkimSeeks();
  Task<void> runShuttleSeek(int64_t timeMs);
  void scheduleShuttleTick();
  void stepFramesTo(int frames, std::optional<bool> autoplay);
  void frameStepOrShuttle(int frames, int rate);
  // The context menu's rows for a primary selection (selection_menu.cc).
  std::vector<MenuRow> selectionMenuRowsOf(const SelectedItem& primary, bool mac);
  void startVoiceCache();
  void controllerLoaded(std::shared_ptr<TimelineController> controller, Transcripts transcripts,
                        OpeningWork opening);
  void onControllerChanged();
  void applySettings();
  // Adds or replaces assets in the map; the others stay.
  void mergeAssets(const std::vector<MediaAsset>& assets);
  void setTranscriptMap(Transcripts transcripts);
  void saveThen(std::function<void()> next);
  void prepareEngines(const ReelComposition& composition);
  void fail(const std::string& message);
  std::weak_ptr<bool> token() const { return life_; }

  Container& container_;
  std::string projectId_;
  std::string reelId_;
  EditorRoutes routes_;
  EditorUi ui_;
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
  bool started_ = false;
  bool closed_ = false;

  std::shared_ptr<ProjectRepository> projectRepository_;
  std::shared_ptr<ReelStore> store_;
  std::shared_ptr<PreviewPlayer> previewPlayer_;
  // Which players run on libmpv's own engines (not a factory handed in).
  struct EngineDefaults {
    bool preview = false;
    bool videoLayers = false;
    bool audioClips = false;
  };
  EngineDefaults engineDefaults_;
  // Media engines were started ahead for the players (dropped at close).
  bool preparedEngines_ = false;
  std::unique_ptr<VideoLayerPlayers> videoLayers_;
  std::unique_ptr<AudioClipPlayers> audioClips_;
  // Shared so that work started from the editor can hold a weak handle.
  std::shared_ptr<TimelineController> controller_;
  uint64_t controllerListener_ = 0;
  std::shared_ptr<ColorStudioController> colorStudio_;
  Subscription colorStudioListener_;
  EditorPlaybackState playback_;

  bool reelNotFound_ = false;
  std::string loadError_;
  Transcripts transcripts_;
  std::map<std::string, DateTime> transcriptDates_;
  std::set<std::string> awaitingCaptions_;
  std::shared_ptr<const TimelineLayout> captionCuesLayout_;
  std::pair<std::vector<CaptionCue>, std::vector<CaptionCue>> captionCues_;
  std::optional<CaptionTrack> captionCuesTrack_;
  std::uint64_t captionCuesVersion_ = 0;
  // What waveformsInUse last read the media in use from, and the media
  // (path -> waveform file) whose waveform is still being computed.
  std::shared_ptr<const EditorSnapshot> waveformsSnapshot_;
  std::shared_ptr<const MediaAssets> waveformsAssets_;
  // The assets the segments used then, sorted, each once.
  std::vector<std::string> waveformsSegmentAssets_;
  std::map<std::string, std::optional<std::string>> waveformsAwaited_;
  TimelineHandle timelineHandle_;
  std::shared_ptr<const EditorSnapshot> clipboardSnapshot_;
  std::vector<ItemRef> clipboardItems_;
  std::optional<CopiedAttributes> copiedSettings_;
  bool fullPreview_ = false;
  bool colorMode_ = false;
  bool mixerVisible_ = false;
  TrimTool tool_ = TrimTool::select;
  std::optional<int64_t> skimMs_;
  std::optional<int64_t> pendingSkimMs_;
  bool skimSeekRunning_ = false;
  bool shuttleSeekInFlight_ = false;

  std::vector<Subscription> playerListeners_;
  std::shared_ptr<VoiceEffectController> voiceCache_;
  Subscription voiceCacheListener_;
  Subscription transcriptDatesSubscription_;
  Subscription assetsSubscription_;
  Subscription settingsSubscription_;
  Subscription saveStateSubscription_;

  ListenerList page_;
  ListenerList playhead_;
  ListenerList controllerChanged_;
  ListenerList mode_;
  ListenerList toolChanged_;
  ListenerList assets_;
  ListenerList transcriptsChanged_;
  ListenerList transport_;
  ListenerList clipboard_;
  ListenerList saveState_;
};

}  // namespace tandrel
