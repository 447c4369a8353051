#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clipper/clipper_reframe.h"
#include "clipper/quick_clip_text.h"
#include "core/db/row_records.h"
#include "core/job.h"
#include "core/main_loop.h"
#include "core/subscription.h"
#include "core/timer_clock.h"
#include "fx/reframe_plan_maps.h"
#include "preview/preview_player.h"
#include "render/render_options.h"
#include "timeline/platform_limit.h"
#include "timeline/reel.h"
#include "timeline/reel_check.h"
#include "transcribe/transcript.h"
#include "transcribe/word_index.h"

namespace tandrel {

class AutoFaceAnalysis;
class Container;
struct ReelSuggestion;
struct SubjectPosition;

// The reel reads and writes of the clipping screen; results on the main
// loop. Tests wrap the repository's to count writes.
struct ClipperReelStore {
  std::function<void(const std::string& reelId, std::function<void(Result<std::optional<Reel>>)>)>
      loadReel;
  std::function<void(const Reel&, std::function<void(Result<void>)>)> saveReel;
  // Reads the stored composition (a render reads it); only its failure
  // matters here.
  std::function<void(const std::string& reelId, std::function<void(Result<void>)>)> loadComposition;
};
ClipperReelStore repositoryReelStore(Container& container);

// What the screen's logic shows or asks of its widgets (tests pass fakes).
struct ClipperUi {
  std::function<void(const std::string& text, bool error)> showMessage;
  // Replaces the current location; the page goes away with it.
  std::function<void(const std::string& location)> navigate;
  std::function<void(const Reel&)> showExportDialog;
  std::function<void(const Reel&, std::function<void(std::optional<RenderOptions>)>)>
      askRenderOptions;
  // Queues the render; the render service's queue when empty.
  std::function<void(const Reel&, const RenderOptions&)> enqueueRender;
};

// Work of other parts of the screen that the model calls at fixed points;
// empty ones do nothing.
struct ClipperHooks {
  // After every flush and after opening, in place of the automatic face
  // analysis when given.
  std::function<void()> faceAnalysisCheck;
};

// The three pages the screen leaves to (the route page knows the paths).
struct ClipperRoutes {
  std::string projectPage;
  std::string editorPage;
};

struct ClipperModelOptions {
  // Timers of the debounced save; the main loop's when empty.
  std::shared_ptr<TimerClock> clock;
  PreviewPlayerOptions player;
  // The repository's when its functions are empty.
  ClipperReelStore store;
  ClipperHooks hooks;
};

enum class ClipperView { loading, notFound, noSources, working };

// What a change touched, so widgets update only their parts.
namespace clipper_parts {
inline constexpr unsigned view = 1U << 0;
inline constexpr unsigned reel = 1U << 1;  // segments, title, settings
inline constexpr unsigned selection = 1U << 2;
inline constexpr unsigned marks = 1U << 3;
inline constexpr unsigned issues = 1U << 4;
inline constexpr unsigned tab = 1U << 5;
inline constexpr unsigned sources = 1U << 6;  // analysed sources, current source
inline constexpr unsigned transcript = 1U << 7;
inline constexpr unsigned options = 1U << 8;     // snapping, length target
inline constexpr unsigned lastRender = 1U << 9;  // the reel's summary
inline constexpr unsigned quickBox = 1U << 10;   // open, text, parse, its source
// The reel's automatic plan and split layouts, its jobs, the face analysis
// and the subject-position run.
inline constexpr unsigned reframe = 1U << 11;
inline constexpr unsigned all = (1U << 12) - 1;
}  // namespace clipper_parts

// The clipping screen of one reel: the working copy of the reel with its
// debounced save, the project's analysed sources followed live, the source
// shown in the player, the marks, the selection, the reel panel's settings
// and the commands. Every change goes through one refresh that names the
// parts it touched. Every step after a wait checks that the screen is
// still open. Main thread only.
class ClipperScreenModel {
 public:
  static constexpr std::chrono::milliseconds kSaveDelay{500};
  using CommandActions = std::vector<std::pair<std::string, std::function<void()>>>;
  using CommandPredicates = std::vector<std::pair<std::string, std::function<bool()>>>;

  ClipperScreenModel(Container& container, std::string projectId, std::string reelId,
                     std::optional<std::string> assetId, ClipperRoutes routes, ClipperUi ui,
                     ClipperModelOptions options = {});
  ~ClipperScreenModel();
  ClipperScreenModel(const ClipperScreenModel&) = delete;
  ClipperScreenModel& operator=(const ClipperScreenModel&) = delete;

  // Listens to the player, the project's sources and reels, and loads the
  // reel.
  void start();
  // Cancels the save timer, writes a pending change without waiting, stops
  // listening and disposes the player. Idempotent.
  void close();
  bool closed() const { return closed_; }

  // ---- state
  ClipperView view() const;
  const std::string& projectId() const { return projectId_; }
  const std::string& reelId() const { return reelId_; }
  const std::optional<Reel>& reel() const { return reel_; }
  bool hasSegments() const { return reel_ && !reel_->segments.empty(); }
  PreviewPlayer& player() { return *player_; }
  std::shared_ptr<PreviewPlayer> sharedPlayer() const { return player_; }
  Container& container() { return container_; }
  // The project's sources with a duration, in the project's order.
  const std::vector<MediaAsset>& sources() const { return sources_; }
  const MediaAsset* sourceById(const std::string& id) const;
  const MediaAsset* currentSource() const;
  const std::optional<std::string>& sourceAssetId() const { return sourceAssetId_; }
  const std::optional<std::string>& loadedSourcePath() const { return loadedSourcePath_; }
  const std::optional<std::string>& selectedSegmentId() const { return selectedSegmentId_; }
  std::optional<ReelSegment> currentSegment() const;
  std::optional<int64_t> markIn() const { return markIn_; }
  std::optional<int64_t> markOut() const { return markOut_; }
  bool snapToWords() const { return snapToWords_; }
  // Snapping can be used: the current source has a transcript with words.
  bool canSnap() const { return wordIndex_ && wordIndex_->size() > 0; }
  bool hasWordIndex() const { return wordIndex_.has_value(); }
  std::optional<int> panelTabChoice() const { return panelTab_; }
  // 0 transcript, 1 segments: the chosen tab, else segments once the reel
  // has any.
  int panelTab() const;
  PlatformLimit platformLimit() const { return platformLimit_; }
  const std::vector<ReelIssue>& issues() const { return issues_; }
  const std::optional<std::vector<ReelSegment>>& playlistSegments() const {
    return playlistSegments_;
  }
  // The last render of the reel as the project's reel list has it.
  std::optional<std::string> lastRenderPath() const { return lastRenderPath_; }
  // A save is waiting (its timer runs or the last write failed).
  bool savePending() const { return pending_; }
  bool saveTimerRunning() const { return saveTimer_ != 0; }

  // ---- changes (each ends in one refresh)
  [[nodiscard]] Subscription onChange(std::function<void(unsigned parts)> f);

  // ---- reel and saving
  void setReel(Reel reel);
  void replaceSegment(const ReelSegment& segment);
  // Cancels the timer and writes a pending change; then the face analysis
  // check; `done` gets whether the write (if any) succeeded.
  void flushSave(std::function<void(bool ok)> done = {});
  void saveNow();
  void back();
  void openEditor();
  void exportReel();
  void renderReel();
  // A non-empty title replaces the reel's.
  void rename(const std::string& title);

  // ---- reel panel
  void setAspect(ReelAspect aspect);
  void changeReframe(ReframeMode mode);
  void setPlatformLimit(PlatformLimit limit);
  void setSnapToWords(bool on);
  void setPanelTab(int tab);
  void duplicateSegment(const std::string& segmentId);
  void deleteSegment(const std::string& segmentId);
  // Moves the segment at `from` of the main-sequence order to `to` (its
  // final place) and stores that order.
  void reorder(std::size_t from, std::size_t to);
  void setStartAtPlayhead(const std::string& segmentId);
  void setEndAtPlayhead(const std::string& segmentId);
  void addFromTranscript(SegmentType type, int64_t startMs, int64_t endMs, const std::string& text);

  // ---- reframe
  // The overlay's frame was dragged to (x, y): the selected segment's crop
  // centre; in the face modes the segment is also marked as placed by hand.
  void moveFrame(double x, double y);
  // A segment placed by hand follows the automatic plan again.
  void followFacesAgain(const std::string& segmentId);
  void setFacePan(bool on);
  // Tries the face analysis again: an incomplete outcome is forgotten, and
  // the save that follows runs the check.
  void reanalyseFaces();
  // The face analysis check: in the face modes, while no analysis runs and
  // the last one was not incomplete, analyses the segments the plan lacks.
  void autoAnalyzeFaces();
  bool analysingFaces() const;
  bool analysisIncomplete() const;
  // The reel's automatic plan and split layouts (empty until known).
  const AutoReframeKeys& reframePlan() const { return plan_; }
  const SplitLayouts& splitLayouts() const { return layouts_; }
  // The reel's jobs as the queue last told.
  const std::vector<Job>& reelJobs() const { return reelJobs_; }
  ReframeStatus reframeStatus() const;
  // The selected segment when it belongs to the current source.
  std::optional<ReelSegment> selectedSegmentOfSource() const;
  // The crop overlay over the current source at the player's position.
  std::optional<CropOverlay> cropOverlayAt(int64_t positionMs) const;
  // Places the crop of every segment of an analysed source on the subject of
  // its middle frame, as the AI sees it (after the access check).
  void detectSubjectPositions();
  bool detectingSubjects() const { return detectingSubjects_; }

  // ---- quick clip box and AI suggestions
  bool quickBoxOpen() const { return quickBoxOpen_; }
  // The box's text as typed; lastQuickText is what was last written into
  // it (an equal text means the user has not edited it since).
  const std::string& quickText() const { return quickText_; }
  const std::string& lastQuickText() const { return lastQuickText_; }
  const std::optional<QuickClipParse>& quickParse() const { return quickParse_; }
  const std::optional<std::string>& quickSourceAssetId() const { return quickSourceAssetId_; }
  // The source the box's lines without "@n" go to: its own, else the
  // current one.
  std::optional<std::string> quickTargetAssetId() const;
  // Opens or closes the box; opened with an empty text it is filled from
  // the target source's segments.
  void toggleQuickBox();
  // The user edited the text: a shown parse goes.
  void setQuickText(std::string text);
  // Writes the target source's segments (main-sequence order) into the box
  // as quick clip lines; nothing while no reel is open.
  void refreshClipText();
  // Parses the box's text and, without errors, adds its segments (append)
  // or puts them in place of the segments of the sources it names
  // (replace), then says how many lines were applied.
  void applyQuickText(bool replace);
  // An AI suggestion for the asset: its hook and clips appended to the
  // reel's segments, or in place of all of them. The asset becomes the
  // current source and the hook the selection; a box the user has not
  // edited follows.
  void useSuggestion(const MediaAsset& asset, const ReelSuggestion& suggestion, bool replace);

  // ---- source panel and marks
  void setTranscript(std::optional<Transcript> transcript);
  void chooseSource(const std::string& assetId);
  int64_t snapToWord(int64_t timeMs, bool isStart) const;
  void markInAtPlayhead();
  void markOutAtPlayhead();
  void addFromMarks(SegmentType type);
  void addSegment(SegmentType type, int64_t startMs, int64_t endMs, const std::string& label = {});
  void selectSegment(const std::string& segmentId);
  // The source strip's tap: the selection alone (the strip seeks itself).
  void selectFromStrip(const std::string& segmentId);
  // The source strip's trim of a segment's edges; an id the reel no longer
  // holds is ignored.
  void trimSegment(const std::string& segmentId, int64_t startMs, int64_t endMs);
  // Selects and plays the segment's range.
  void playSegment(const std::string& segmentId);
  void playReel();
  void onPlaylistEntryChanged();

  // ---- keyboard
  // The player's playback commands and the seven commands of the screen.
  CommandActions commandActions();
  CommandPredicates commandEnabled();

 private:
  void loadReel();
  void onAssets(const Result<std::vector<MediaAsset>>& assets);
  void onSummaries(const Result<std::vector<ReelSummary>>& summaries);
  // The build step: current source, player, transcript, issues; tells the
  // listeners.
  void refresh(unsigned parts);
  void openCurrentSource();
  // Writes the target source's segments into the box without a refresh;
  // false while no reel is open.
  bool fillClipText();
  void followTranscript();
  void startSaveTimer();
  void commitReel(Reel reel, unsigned parts);
  // Appends a segment of the current source and selects it; false when
  // there is no current source.
  bool appendSegment(SegmentType type, int64_t startMs, int64_t endMs, const std::string& label,
                     unsigned parts);
  void writeReel(std::function<void(bool ok)> done);
  // Saves, then runs next while the screen is open and the save succeeded.
  void saveThen(std::function<void()> next);
  void showMessage(const std::string& text, bool error = false);
  // Follows the plan providers of the reel's request and the reel's jobs.
  void watchReframe();
  void readPlans();
  void onJobs();
  void applySubjectPositions(const std::vector<std::pair<std::string, SubjectPosition>>& positions,
                             const std::map<std::string, std::string>& assetOf);
  std::weak_ptr<bool> token() const { return life_; }

  Container& container_;
  std::string projectId_;
  std::string reelId_;
  std::optional<std::string> assetId_;
  ClipperRoutes routes_;
  ClipperUi ui_;
  std::shared_ptr<TimerClock> clock_;
  ClipperReelStore store_;
  ClipperHooks hooks_;
  std::shared_ptr<PreviewPlayer> player_;
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
  bool started_ = false;
  bool closed_ = false;

  std::optional<Reel> reel_;
  bool notFound_ = false;
  bool assetsKnown_ = false;
  std::vector<MediaAsset> sources_;
  TimerClock::TimerId saveTimer_ = 0;
  bool pending_ = false;
  std::optional<std::string> sourceAssetId_;
  std::optional<std::string> loadedSourcePath_;
  std::optional<std::string> selectedSegmentId_;
  std::optional<int64_t> markIn_;
  std::optional<int64_t> markOut_;
  bool snapToWords_ = true;
  std::optional<int> panelTab_;
  PlatformLimit platformLimit_ = kDefaultPlatformLimit;
  std::optional<Transcript> transcript_;
  std::optional<WordIndex> wordIndex_;
  std::optional<std::string> transcriptAssetId_;
  std::optional<std::vector<ReelSegment>> playlistSegments_;
  std::optional<std::string> quickSourceAssetId_;
  bool quickBoxOpen_ = false;
  std::string quickText_;
  std::string lastQuickText_;
  std::optional<QuickClipParse> quickParse_;
  std::optional<std::string> lastRenderPath_;
  std::vector<ReelIssue> issues_;
  std::unique_ptr<AutoFaceAnalysis> faceAnalysis_;
  std::string planIdentity_;
  AutoReframeKeys plan_;
  SplitLayouts layouts_;
  std::vector<Subscription> planSubscriptions_;
  std::vector<Job> reelJobs_;
  int jobListener_ = 0;
  bool detectingSubjects_ = false;

  Subscription assetsSubscription_;
  Subscription summariesSubscription_;
  Subscription transcriptSubscription_;
  Subscription entrySubscription_;
  std::vector<std::pair<uint64_t, std::function<void(unsigned)>>> listeners_;
  uint64_t nextListener_ = 1;
};

// The segments' places in a row: the clip number of each (the count of
// clips up to and including it; none for a hook).
std::vector<std::optional<int>> clipNumbers(const std::vector<ReelSegment>& ordered);

}  // namespace tandrel
