/*
 * Feeds the timeline view from the editor's screen state. Changes of page, controller, assets,
 * transcripts, tool or settings run configure(), which gathers a complete new config and passes it
 * to setConfig(). Playhead moves skip that and go straight to setPlayhead(). Edits travel the
 * other way, through callbacks in the config that call the state.
 */
#include "editor/ui/timeline/timeline_pane.h"

#include "captions/caption_cue.h"
#include "core/app_settings.h"
#include "core/container.h"
#include "core/shell_providers.h"
#include "editor/editor_screen_state.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

TimelinePane::TimelinePane(EditorScreenState& state, Configure when) : state_(state) {
  set_name("editor-timeline-pane");
  auto configureView = [this] { configure(); };
  subscriptions_.push_back(state_.onPage(configureView));
  subscriptions_.push_back(state_.onController(configureView));
  subscriptions_.push_back(state_.onAssets(configureView));
  subscriptions_.push_back(state_.onTranscripts(configureView));
  subscriptions_.push_back(state_.onTool(configureView));
  subscriptions_.push_back(state_.container().listen(settingsProvider, configureView));
  subscriptions_.push_back(state_.onPlayhead([this] { setPlayhead(state_.playheadMs()); }));
  // The transport also reports playing and shuttling: only the loop switch
  // concerns the toolbar.
  subscriptions_.push_back(state_.onTransport([this] {
    // config() holds the loop value last handed to the view, so a transport report that leaves the
    // loop switch alone rebuilds nothing.
    if (state_.playback().loopMarkedRange != config().loopOn) configure();
  }));
  // With another Configure value the first config waits for a later configure() call, but the
  // playhead is set either way.
  if (when == Configure::now) configure();
  setPlayhead(state_.playheadMs());
}

// Starts from an empty config each time, so whatever is not filled in here falls back to its
// default. Once the state is closed the previous config stays.
void TimelinePane::configure() {
  if (state_.closed()) return;
  // The callbacks capture the state through this reference, not the pane, so they remain usable
  // after this function returns for as long as the state lives.
  EditorScreenState& state = state_;
  TimelineController* controller = state.controller();
  TimelineViewConfig config;
  config.controller = controller;
  config.assetsById = state.playback().assets;
  if (controller) {
    const CaptionCueList& cues = state.captionCuesFor(controller->effectiveLayoutShared()).first;
    // The state keeps its list (the object) while it lives and changes it
    // only with a new version; the view keeps its caption tiles while what
    // they show is the same.
    if (!cues_ || cues_.get() != &cues || cuesVersion_ != state.captionCuesVersion()) {
      cuesVersion_ = state.captionCuesVersion();
      // Aliasing pointer: it owns just a copy of the version number while pointing at the state's
      // list, so it does not keep that list alive. If the list goes from version 4 to 5 at the
      // same address, the version test alone brings a new owner.
      cues_ = std::shared_ptr<const CaptionCueList>(std::make_shared<std::uint64_t>(cuesVersion_),
                                                    &cues);
    }
    config.captionCues = cues_;
    config.waveformsByPath = &state.waveformsInUse();
  }
  config.handle = &state.timelineHandle();
  const AppSettings& settings = state.container().read(settingsProvider);
  config.snapping = settings.editorSnapping;
  config.skimming = settings.editorSkimming;
  config.mainMagnet = settings.editorMainMagnet;
  config.linkage = settings.editorLinkage;
  config.setSnapping = [&state](bool on) { state.setEditorToggle("editor_snapping", on); };
  config.setSkimming = [&state](bool on) { state.setEditorToggle("editor_skimming", on); };
  config.setMainMagnet = [&state](bool on) { state.setEditorToggle("editor_main_magnet", on); };
  config.setLinkage = [&state](bool on) { state.setEditorToggle("editor_linkage", on); };
  config.tool = state.tool();
  config.setTool = [&state](TrimTool tool) { state.setTool(tool); };
  config.loopOn = state.playback().loopMarkedRange;
  config.setLoop = [&state](bool on) {
    // The state offers only a toggle, so a request for the value already set must do nothing, or
    // it would flip the loop.
    if (state.playback().loopMarkedRange != on) state.toggleLoopMarkedRange();
  };
  config.splitAtPlayhead = [&state](std::optional<bool> mode) {
    // No mode splits and removes nothing, true removes the part after the playhead, false the part
    // before.
    state.splitAtPlayhead(!mode   ? SplitRemoval::none
                          : *mode ? SplitRemoval::after
                                  : SplitRemoval::before);
  };
  config.seek = [&state](int64_t ms) { state.seekPreview(ms); };
  config.skimTo = [&state](std::optional<int64_t> ms) { state.skimTo(ms); };
  config.dropLibraryItem = [&state](const LibraryDropItem& item, int64_t ms,
                                    const std::optional<std::string>& trackId) {
    state.addLibraryItem(item, ms, trackId);
  };
  // The screen's actions that other editor features provide: none until
  // they exist, and the view offers nothing for them meanwhile.
  if (state.ui().bladeAt) {
    config.blade = [&state](const SelectedItem& item, int64_t ms) { state.ui().bladeAt(item, ms); };
  }
  if (state.ui().showSelectionContextMenu) {
    config.showContextMenu = [&state](double x, double y) {
      state.ui().showSelectionContextMenu(x, y);
    };
  }
  config.importFiles = [&state](const std::vector<std::string>& paths, int64_t ms,
                                const std::optional<std::string>& trackId) {
    state.insertDroppedFiles(paths, ms, trackId);
  };
  // Decided when the config is built: a change in whether recording is possible reaches the view
  // with the next configure().
  if (state.canRecordVoiceOver()) config.recordVoiceOver = [&state] { state.recordVoiceOver(); };
  setConfig(std::move(config));
}

}  // namespace tandrel
