/*
 * Cuts pauses or filler words out of the open reel in three steps: the main thread takes a
 * snapshot, a worker computes a cut reel from that copy, and the main loop merges the result into
 * the controller's present state through commitPieces. The worker touches neither the controller
 * nor a widget. Both are held by weak handles in the meantime, so a run whose controller has gone
 * ends as a success without a commit. Both tools run inside runWithErrorSnackBar, which also
 * receives the caller's onDone.
 */
#include "editor/ui/audio/audio_cut_tools.h"

#include <map>
#include <string>
#include <utility>

#include "audio/audio_library_providers.h"
#include "audio/audio_library_service.h"
#include "controls/ui/confirm_dialog.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/container.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "l10n/current_texts.h"
#include "timeline/silence_cuts.h"
#include "timeline/timeline_controller.h"
#include "transcribe/transcript.h"
#include "transcribe/transcript_store.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {
namespace {

// Hands a worker's progress to the main loop.
std::function<void(double)> progressOnMain(std::function<void(double)> onProgress) {
  // An empty callback stays empty; wrapped, it would throw std::bad_function_call later on the
  // main loop.
  if (!onProgress) return {};
  // The posted calls share one copy of the callback, so it lives until the last of them has run,
  // even when the worker is finished by then.
  auto shared = std::make_shared<std::function<void(double)>>(std::move(onProgress));
  return [shared](double share) { postToMain([shared, share] { (*shared)(share); }); };
}

// Applies a finished cut to the controller's reel as it is now; true when
// something was committed.
bool commitPieces(TimelineController& controller, const Reel& before, const Reel& after) {
  // before is the reel the worker was given and after is what it made of it; the difference is
  // applied to the current snapshot. Without a result there is no commit, so no empty undo step
  // appears.
  auto next = applySegmentPieces(controller.current(), before, after);
  if (!next) return false;
  controller.commitSnapshot(std::move(*next));
  return true;
}

void runSilenceCut(Gtk::Widget& context, Container& container,
                   const std::shared_ptr<TimelineController>& controller,
                   const CutToolProgress& progress) {
  const WeakWidget weak(context);
  // This copy is the worker's input and later the before side of the merge, so both must come from
  // the same moment.
  const EditorSnapshot start = controller->current();
  const int countBefore = static_cast<int>(start.reel.segments.size());
  // A strong handle here would keep the controller's handle alive for as long as the analysis
  // runs.
  const std::weak_ptr<TimelineController> open = controller;
  const AsyncAction action =
      [service = container.read(audioLibraryServiceProvider),
       projects = container.read(projectRepositoryProvider), start, open, weak, countBefore,
       onProgress = progressOnMain(progress.onProgress)](std::function<void(Result<void>)> done) {
        runInBackground(
            [service, projects, start, onProgress] {
              // get() waits for the asset list, which is acceptable on the worker but would freeze
              // the main loop.
              std::map<std::string, MediaAsset> assets;
              for (MediaAsset& asset : projects->listAssets(start.reel.projectId).get()) {
                // The id is copied out first, because the asset is moved in the same call that
                // needs its id as the key.
                std::string id = asset.id;
                assets.emplace(std::move(id), std::move(asset));
              }
              return cutSilencesFromReel(*service, start.reel, assets, onProgress,
                                         reversedSegmentIds(start));
            },
            [start, open, weak, countBefore, done = std::move(done)](Result<Reel> cut) {
              if (!cut.ok()) return done(Result<void>::failure(cut.error()));
              auto controller = open.lock();
              // With the controller gone there is nothing to change and no error to show, so the
              // run counts as ended well.
              if (!controller) return done(Result<void>::success());
              commitPieces(*controller, start.reel, cut.value());
              // The count comes from the controller and not from the cut reel, so edits made
              // meanwhile are in it. With 5 segments at the start, one cut into 3 pieces and
              // another deleted during the analysis, the message gets 5 and 6.
              const int countAfter = static_cast<int>(controller->reel().segments.size());
              if (Gtk::Widget* shown = weak.get(); shown != nullptr && weak.mounted()) {
                showMessageSnackBar(
                    *shown, currentTexts().pausesSegmentsBeforeAfter(countBefore, countAfter));
              }
              done(Result<void>::success());
            });
      };
  runWithErrorSnackBar(context, action, progress.onDone);
}

}  // namespace

void confirmAndRemoveSilences(Gtk::Widget& context, Container& container,
                              std::shared_ptr<TimelineController> controller,
                              CutToolProgress progress) {
  const auto& texts = currentTexts();
  // The context can disappear while the question is open, so it is looked up again when the answer
  // comes. The container is captured by reference and has to outlive the dialog.
  const WeakWidget weak(context);
  showConfirmDialog(context, texts.removePausesConfirmTitle(), texts.removePausesConfirmText(),
                    texts.removePausesConfirm(),
                    [weak, &container, controller = std::move(controller),
                     progress = std::move(progress)](bool confirmed) {
                      Gtk::Widget* shown = weak.get();
                      if (!confirmed || shown == nullptr || !weak.mounted()) {
                        // Nothing ran: the caller's wait ends all the same.
                        if (progress.onDone) progress.onDone(true);
                        return;
                      }
                      runSilenceCut(*shown, container, controller, progress);
                    });
}

void removeFillerWords(Gtk::Widget& context, Container& container,
                       std::shared_ptr<TimelineController> controller, CutToolProgress progress) {
  const WeakWidget weak(context);
  const EditorSnapshot start = controller->current();
  const std::weak_ptr<TimelineController> open = controller;
  const AsyncAction action = [transcripts = container.read(transcriptRepositoryProvider), start,
                              open, weak](std::function<void(Result<void>)> done) {
    runInBackground(
        [transcripts, start] {
          // The ranges are asked for by asset id while the cut runs on the worker, so waiting for
          // a transcript with get() does not block the main loop.
          return cutFillerWordsFromReel(
              start.reel,
              [&transcripts](const std::string& assetId) -> std::vector<SourceRange> {
                const auto transcript = transcriptForAsset(*transcripts, assetId).get();
                // An asset without a transcript yields no ranges, which is not an error: the other
                // assets are still handled.
                if (!transcript) return {};
                return transcript->fillerWordRanges();
              },
              reversedSegmentIds(start));
        },
        [start, open, weak, done = std::move(done)](Result<FillerWordCut> cut) {
          if (!cut.ok()) return done(Result<void>::failure(cut.error()));
          auto controller = open.lock();
          if (!controller) return done(Result<void>::success());
          const int count = cut.value().count;
          // A count of 0 skips the merge and leads to the message that nothing was found.
          if (count > 0) commitPieces(*controller, start.reel, cut.value().reel);
          if (Gtk::Widget* shown = weak.get(); shown != nullptr && weak.mounted()) {
            const auto& texts = currentTexts();
            showMessageSnackBar(
                *shown, count > 0 ? texts.fillerWordsCut(count) : texts.noFillerWordsFound());
          }
          done(Result<void>::success());
        });
  };
  runWithErrorSnackBar(context, action, progress.onDone);
}

}  // namespace tandrel
