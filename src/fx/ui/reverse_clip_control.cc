/*
 * Lets a segment play backwards by pointing its settings at a reversed copy of its source span. A
 * worker finds the asset, the project and the output path, a queued job renders the file when it
 * does not exist yet, and the settings are committed on the main loop once it does. progress_ is
 * both the bar's value and the busy flag that holds off taps and segment changes. The asynchronous
 * steps hold the control and the controller weakly, since either may be gone before a render ends.
 */
#include "fx/ui/reverse_clip_control.h"

#include <glibmm/main.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <utility>

#include "controls/brand_colors.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/toggle_row.h"
#include "core/app_failure.h"
#include "core/container.h"
#include "core/ffmpeg_service.h"
#include "core/job_progress.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "fx/clip_reversal.h"
#include "l10n/current_texts.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace fs = std::filesystem;

namespace {

// What the worker found for a reversal.
struct ReverseTarget {
  MediaAsset asset;
  std::string projectId;
  fs::path output;
  // Taken on the worker once the output's folder exists; true skips the job and goes straight to
  // marking the segment.
  bool exists = false;
};

// Calls done on the main loop once the future is ready, without blocking it.
void whenReady(std::shared_future<void> future, std::function<void()> done) {
  // Polls every 50 ms with a zero wait. Returning true keeps the timer, and returning false
  // removes it after done has run once. The timer is not tied to a widget, so done has to cope
  // with a control that is gone.
  Glib::signal_timeout().connect(
      [future = std::move(future), done = std::move(done)] {
        if (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return true;
        done();
        return false;
      },
      50);
}

}  // namespace

ReverseClipControl::ReverseClipControl(tandrel::Container& container,
                                       std::shared_ptr<TimelineController> controller,
                                       std::string segmentId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      container_(container),
      controller_(std::move(controller)),
      segmentId_(std::move(segmentId)),
      self_(std::make_shared<ReverseClipControl*>(this)) {
  row_ = Gtk::make_managed<ToggleRow>(currentTexts().playInReverse(), std::nullopt, reversed(),
                                      [this](bool on) { onToggle(on); });
  bar_ = Gtk::make_managed<LinearProgress>(kBrandAccent, std::nullopt, 4);
  // A show_all on a parent would otherwise reveal the idle bar; only setProgress makes it visible.
  bar_->set_no_show_all(true);
  pack_start(*row_, Gtk::PACK_SHRINK);
  pack_start(*bar_, Gtk::PACK_SHRINK);
  // Follows flag changes committed elsewhere. During a reversal the switch is left to setProgress,
  // which reads the flag again at the end.
  listenerId_ = controller_->addListener([this] {
    if (!progress_) row_->setValue(reversed());
  });
}

// Clearing the pointer covers code that has already locked self_ while the control goes away,
// which is why the callbacks test both the lock and the pointer inside it.
ReverseClipControl::~ReverseClipControl() {
  *self_ = nullptr;
  controller_->removeListener(listenerId_);
}

bool ReverseClipControl::setSegment(const std::string& segmentId) {
  if (progress_) return false;
  if (segmentId != segmentId_) {
    segmentId_ = segmentId;
    row_->setValue(reversed());
  }
  return true;
}

bool ReverseClipControl::reversed() const {
  return controller_->composition().segmentSettings(segmentId_).reversed;
}

// An empty progress means idle. The last call, with an empty value, also brings the switch up to
// date: the listener ignored the commit made by mark because progress_ was still set then.
void ReverseClipControl::setProgress(std::optional<double> progress) {
  progress_ = progress;
  bar_->setFraction(progress);
  bar_->set_visible(progress.has_value());
  row_->setValue(reversed());
}

void ReverseClipControl::onToggle(bool on) {
  if (progress_) {
    row_->setValue(reversed());
    return;
  }
  if (on) {
    // The switch shows the committed flag, so it goes back until mark has committed the reversal.
    row_->setValue(reversed());
    reverse();
    return;
  }
  SegmentSettings settings = controller_->composition().segmentSettings(segmentId_);
  settings.reversed = false;
  controller_->commit(controller_->composition().withSegmentSettings(segmentId_, settings));
}

void ReverseClipControl::reverse() {
  std::optional<ReelSegment> segment;
  // The copy fixes the id and the source span for the whole run, whatever happens to the reel or
  // to segmentId_ meanwhile.
  for (const ReelSegment& s : controller_->reel().segments)
    if (s.id == segmentId_) segment = s;
  if (!segment) return;
  // The services are read here and captured by copy, so the later steps need neither this nor
  // container_.
  auto repository = container_.read(projectRepositoryProvider);
  auto ffmpeg = container_.read(ffmpegServiceProvider);
  auto queue = container_.read(jobQueueProvider);
  std::weak_ptr<ReverseClipControl*> self = self_;
  std::weak_ptr<TimelineController> weakController = controller_;
  setProgress(0.0);
  // Marks the segment reversed when the file is there.
  const auto mark = [weakController, segmentId = segment->id](const fs::path& output) {
    const auto controller = weakController.lock();
    if (!controller || !fs::exists(output)) return;
    SegmentSettings settings = controller->composition().segmentSettings(segmentId);
    settings.reversed = true;
    settings.reversedPath = output.string();
    controller->commit(controller->composition().withSegmentSettings(segmentId, settings));
  };
  const AsyncAction action = [repository, ffmpeg, queue, self, mark,
                              segment = *segment](std::function<void(Result<void>)> done) {
    runInBackground(
        [repository, segment]() -> std::optional<ReverseTarget> {
          std::optional<MediaAsset> asset = repository->findAsset(segment.assetId).get();
          if (!asset) return std::nullopt;
          const std::optional<Project> project = repository->findProject(asset->projectId).get();
          if (!project) return std::nullopt;
          // The path follows from the project root, the asset and the source span, so reversing
          // the same span again finds the earlier file.
          ReverseTarget target{
              *asset, project->id,
              reversedClipPath(project->rootPath, asset->id, segment.startMs, segment.endMs)};
          fs::create_directories(target.output.parent_path());
          target.exists = fs::exists(target.output);
          return target;
        },
        [ffmpeg, queue, self, mark, segment, done](Result<std::optional<ReverseTarget>> found) {
          if (!found.ok()) return done(Result<void>::failure(found.error()));
          const auto control = self.lock();
          // A missing asset or project ends quietly as success, without a message. A control that
          // has gone by now stops the run before a job is queued; after this point the job goes on
          // without it.
          if (!found.value() || !control || !*control) return done(Result<void>::success());
          const ReverseTarget target = *found.value();
          if (target.exists) {
            mark(target.output);
            return done(Result<void>::success());
          }
          const EnqueuedJob job = queue->enqueue(
              [ffmpeg, target, segment, self](JobProgress& progress) {
                // The renderer gets the span as a length and a start: a segment from 2000 to 5000
                // ms passes 3000 here and 2000 below.
                renderReversedFile(
                    *ffmpeg, target.asset.localPath, target.output, progress.cancelToken(),
                    segment.endMs - segment.startMs, target.asset.hasAudio,
                    [&progress, self](double fraction) {
                      progress.report(std::nullopt, fraction);
                      // Widgets may only be touched on the main loop. The test of progress_ drops
                      // a fraction that arrives after the run has ended, which would otherwise
                      // show the bar again and lock the switch.
                      postToMain([self, fraction] {
                        const auto control = self.lock();
                        if (control && *control && (*control)->progress_)
                          (*control)->setProgress(fraction);
                      });
                    },
                    segment.startMs, progress.pauseSignal());
              },
              target.projectId, JobKind::analyze, currentTexts().reverseNamed(target.asset.title));
          // The future carries no outcome, so the job's status is looked up by id. Only a failed
          // job reports an error; other endings fall through to mark, which decides by the file.
          whenReady(job.finished, [queue, id = job.id, target, mark, done] {
            for (const Job& j : queue->snapshots()) {
              if (j.id != id) continue;
              if (j.status == JobStatus::failed)
                return done(Result<void>::failure(
                    std::make_exception_ptr(ProcessFailure(j.error.value_or("")))));
            }
            mark(target.output);
            done(Result<void>::success());
          });
        });
  };
  runWithErrorSnackBar(*this, action, [self](bool) {
    const auto control = self.lock();
    if (control && *control) (*control)->setProgress(std::nullopt);
  });
}

}  // namespace tandrel
