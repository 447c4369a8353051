// What comes into the reel from outside the timeline: dropped files,
// captions from transcripts, overlay templates, the voice-over recording and
// the colour studio's eyedropper.

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "controls/guarded_action.h"
#include "core/app_failure.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/ffmpeg_service.h"
#include "core/media_kind.h"
#include "core/setup_providers.h"
#include "core/timer_clock.h"
#include "editor/color/qualifier_sample.h"
#include "editor/editor_imports.h"
#include "editor/editor_screen_state.h"
#include "editor/overlay_template_functions.h"
#include "l10n/current_texts.h"
#include "media/transcription_triggers.h"
#include "timeline/caption_words.h"
#include "timeline/color_studio_controller.h"
#include "timeline/ops/caption_generation.h"
#include "timeline/placed_segment.h"
#include "timeline/reel.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

namespace {

// The end of a selected thing on the timeline: an overlay item's end, or a
// main-sequence placement's.
std::optional<int64_t> endOfSelection(const TimelineController& controller,
                                      const SelectedItem& selection) {
  if (!selection.id) return std::nullopt;
  // Overlay items are looked up first; an id not found there is searched among the main sequence's
  // placements.
  if (const auto item = findItemById(controller.composition(), *selection.id)) {
    return itemEnd(*item);
  }
  for (const PlacedSegment& placement : controller.layout().placements) {
    if (placement.segment.id == *selection.id) return placement.endMs();
  }
  return std::nullopt;
}

// The placement under a time: the last one starting at or before it, the
// first when the time lies before all. The layout has placements.
const PlacedSegment& insertionPlacementUnder(const TimelineLayout& layout, int64_t timeMs) {
  const PlacedSegment* under = &layout.placements.front();
  for (const PlacedSegment& placement : layout.placements) {
    // Relies on placements sorted by start, as the last match wins. With starts 0, 4000 and 9000,
    // time 5000 gives the second placement, and a time before 0 keeps the first.
    if (placement.startMs <= timeMs) under = &placement;
  }
  return *under;
}

}  // namespace

// ---- dropped files

bool EditorScreenState::insertNextDroppedItem(DropCursor& cursor, const LibraryDropItem& item) {
  const auto placed = addLibraryItem(item, cursor.atMs, cursor.trackId);
  // A refused item leaves the running time where it was: the next one takes
  // its place.
  if (!placed || !controller_) return false;
  // Moves the running time to the end of what was placed. When a drop begins at 2000 and its first
  // item ends at 5000, the next item is asked for at 5000.
  if (const auto end = endOfSelection(*controller_, *placed)) cursor.atMs = *end;
  return true;
}

// Places the images at once and sends the media files through the import, which inserts them
// later. Both share one cursor, so in a drop of a video followed by an image the image is placed
// first and the video goes behind it.
void EditorScreenState::insertDroppedFiles(const std::vector<std::string>& paths, int64_t timeMs,
                                           std::optional<std::string> trackId) {
  if (closed_ || !controller_ || paths.empty()) return;
  // Shared, because media that arrive after this method has returned go on from where the images
  // ended.
  auto cursor = std::make_shared<DropCursor>(DropCursor{timeMs, std::move(trackId)});
  std::size_t images = 0;
  std::vector<std::string> media;
  for (const auto& path : paths) {
    if (isImagePath(path)) {
      ++images;
      insertNextDroppedItem(*cursor, ImageDropItem{path, /*sticker=*/false});
    } else if (isMediaPath(path)) {
      media.push_back(path);
    }
  }
  // Five paths with two images and two media files count 4 < 5, so the message appears; the four
  // supported files still go in.
  if (images + media.size() < paths.size()) {
    showHostMessage(currentTexts().someFilesUnsupported(), true);
  }
  if (media.empty()) return;
  const std::weak_ptr<bool> alive = token();
  // Runs the waits for dropped sources on the screen's own clock. The closure holds the clock
  // itself, not the screen, so it does not depend on the screen's lifetime.
  RetryTimer timer = [clock = playback_.clock](std::chrono::milliseconds delay,
                                               std::function<void()> fire) {
    clock->startTimer(delay, std::move(fire));
  };
  importDroppedMediaIntoEditor(
      *this, media,
      [this, alive, cursor](const AssetDropItem& item) {
        // The token is asked before closed_, since reading closed_ already needs a living screen.
        if (!alive.expired() && !closed_) insertNextDroppedItem(*cursor, item);
      },
      std::move(timer));
}

// ---- captions from transcripts

void EditorScreenState::addAutoCaptions() {
  if (closed_ || !controller_) return;
  std::vector<std::string> ids;
  for (const ReelSegment& segment : orderedSegments(controller_->reel().segments.toVector())) {
    // Keeps one id per asset in segment order, so an asset cut into many segments is transcribed
    // once.
    if (std::find(ids.begin(), ids.end(), segment.assetId) == ids.end()) {
      ids.push_back(segment.assetId);
    }
  }
  std::vector<MediaAsset> missing;
  for (const auto& id : ids) {
    // What is left to transcribe are assets with sound and no transcript; an id missing from the
    // asset map is passed over.
    if (transcripts_.contains(id)) continue;
    const auto asset = playback_.assets->find(id);
    if (asset != playback_.assets->end() && asset->second.hasAudio)
      missing.push_back(asset->second);
  }
  const auto& lines = controller_->composition().captions.lines;
  // Worked out before generateCaptions, because lines refers into the controller's composition,
  // which that call may replace.
  const bool hadLines = lines && !lines->empty();
  // Captions for the transcripts already held are made now, even when other assets still have to
  // be transcribed below.
  const int added = transcripts_.empty() ? 0 : generateCaptions(*controller_);

  if (!missing.empty()) {
    const std::weak_ptr<bool> alive = token();
    TranscriptionUiContext context;
    context.isMounted = [this, alive] { return !alive.expired() && !closed_; };
    context.showMessage = [this, alive](const std::string& text) {
      if (!alive.expired()) showHostMessage(text, false);
    };
    // awaitingCaptions_ is the link to refreshTranscripts(), which generates captions once the
    // transcript of an id in that set has arrived.
    transcribeSelectedAssets(context, container_, missing, awaitingCaptions_);
    return;
  }
  // The number of added lines is told only when there were lines before; the first captions appear
  // without a message.
  if (transcripts_.empty()) {
    showHostMessage(currentTexts().reelVideosHaveNoTranscript(), true);
  } else if (hadLines && added > 0) {
    showHostMessage(currentTexts().captionLinesAddedForNewClips(added), false);
  }
}

// ---- overlay templates

bool EditorScreenState::canSaveTemplate() const {
  // Saving needs both the function that makes the template's text and the one that asks for a
  // name; without either, saveAsTemplate() does nothing.
  return bool(ui_.templates.templateText) && bool(ui_.askTemplateName);
}

bool EditorScreenState::canApplyTemplate() const { return bool(ui_.templates.chooseTemplate); }

void EditorScreenState::templatesMenuChoice(const std::string& choice) {
  if (choice == "save") {
    saveAsTemplate();
  } else {
    applyTemplate();
  }
}

void EditorScreenState::saveAsTemplate() {
  if (closed_ || !controller_ || !canSaveTemplate()) return;
  const std::weak_ptr<bool> alive = token();
  ui_.askTemplateName([this, alive](std::optional<std::string> name) {
    // The state is checked anew because the question may stay open for long. A missing or empty
    // name ends the saving without a message.
    if (alive.expired() || closed_ || !controller_ || !name || name->empty()) return;
    // The composition is taken when the name arrives, so edits made while the question was open
    // are part of the template.
    storeOverlayTemplate(
        container_.read(databaseProvider), ui_.templates, *name, controller_->composition(),
        controller_->reel(), [this, alive](Result<TemplateRow> stored) {
          if (alive.expired() || closed_) return;
          if (!stored.ok()) {
            showHostMessage(userMessageOf(stored.error()), true);
            return;
          }
          showHostMessage(currentTexts().templateSaved(stored.value().name), false);
        });
  });
}

void EditorScreenState::applyTemplate() {
  if (closed_ || !controller_ || !canApplyTemplate()) return;
  const std::weak_ptr<bool> alive = token();
  loadSavedTemplates(
      container_.read(databaseProvider), [this, alive](Result<std::vector<TemplateRow>> saved) {
        if (alive.expired() || closed_ || !controller_) return;
        if (!saved.ok()) {
          showHostMessage(userMessageOf(saved.error()), true);
          return;
        }
        // The choice comes back later through a callback, which therefore checks the screen again
        // and reads the reel and composition afresh.
        ui_.templates.chooseTemplate(
            std::move(saved).value(), controller_->reel(),
            [this, alive](std::optional<ChosenTemplate> chosen) {
              if (alive.expired() || closed_ || !controller_ || !chosen || !chosen->apply) return;
              const Reel& reel = controller_->reel();
              ReelComposition next = chosen->apply(controller_->composition(), reel);
              // Runs on the template's result before the commit, so the template and its caption
              // lines go in as one change.
              next = ensureCaptionLines(reel, next, transcripts_);
              controller_->commit(std::move(next));
              showHostMessage(currentTexts().templateApplied(chosen->name), false);
            });
      });
}

// ---- voice-over

void EditorScreenState::recordVoiceOver() {
  if (closed_ || !controller_ || !ui_.recordVoiceOverAt) return;
  // insertionTimeMs() rather than the playhead, so that an active preview override does not shift
  // the recording.
  ui_.recordVoiceOverAt(insertionTimeMs());
}

// ---- the eyedropper

void EditorScreenState::pickColorFromPreview(CanvasPoint point) {
  if (closed_ || !controller_) return;
  const int64_t t = playback_.playheadMs;
  ColorStudioController* studio = colorStudioOf();
  if (!studio) return;
  const GradeGraph grade = studio->gradeFor(t);
  const auto& selected = studio->selectedNodeId();
  // The selected node may be missing from the grade at this time; the click then does nothing.
  if (!selected || std::none_of(grade.nodes.begin(), grade.nodes.end(),
                                [&](const GradeNode& node) { return node.id == *selected; })) {
    return;
  }
  const TimelineLayout& layout = controller_->layout();
  // The test for empty placements has to come before insertionPlacementUnder, which takes the
  // first one unconditionally.
  if (layout.placements.empty() || layout.isUncoveredAt(t)) return;
  // Copied, not referenced, as the action below works with it after the layout may have changed.
  const PlacedSegment placement = insertionPlacementUnder(layout, t);
  // With a clip as the target, the clip being graded must be the one under the playhead; otherwise
  // the colour would be sampled from a different clip.
  if (studio->target() == ColorTarget::clip && studio->clipAt(t) != placement.segment.id) {
    showHostMessage(currentTexts().eyedropperMovePlayheadHint(), true);
    return;
  }
  const auto asset = playback_.assets->find(placement.segment.assetId);
  if (asset == playback_.assets->end()) return;

  const std::weak_ptr<bool> alive = token();
  auto mounted = [this, alive] { return !alive.expired() && !closed_; };
  // The studio is captured as a shared pointer and the placement and asset by value, so the
  // sampling does not reach back into the screen for them.
  runGuardedAction(
      [studio = colorStudio_, placement, asset = asset->second, point, t,
       ffmpeg = container_.read(ffmpegServiceProvider)](const auto& done) {
        FrameGrab grab = [ffmpeg](const std::string& path, std::optional<int64_t> seekMs,
                                  int width) { return ffmpeg->grabRgbFrame(path, seekMs, width); };
        sampleQualifierColor(studio, placement, asset, point, t, std::move(grab), done);
      },
      {mounted,
       [this, mounted](const std::string& text) {
         if (mounted()) showHostMessage(text, true);
       },
       {}});
}

}  // namespace tandrel
