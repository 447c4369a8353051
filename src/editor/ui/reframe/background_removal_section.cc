/*
 * Switches background removal on or off for one overlay clip and shows how far the making of its
 * matte has got. The controls are built once; refresh() reads the clip from the controller's
 * composition and updates them, on each controller notification and each progress step. generate()
 * looks up the project in the background, has ensureBackgroundMatte() supply the matte and commits
 * it to the clip, while a value in progress_ marks the run as under way. The callbacks of that
 * chain reach the section only through a weak copy of self_, a shared cell that the destructor
 * sets to null.
 */
#include "editor/ui/reframe/background_removal_section.h"

#include <utility>

#include "controls/brand_colors.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/shown_in_place.h"
#include "controls/ui/toggle_row.h"
#include "core/container.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/project_folders.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "fx/overlay_video_edits.h"
#include "fx/segmentation_service_provider.h"
#include "l10n/current_texts.h"
#include "timeline/ops/overlay_inspector.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

BackgroundRemovalSection::BackgroundRemovalSection(tandrel::Container& container,
                                                   TimelineController& controller,
                                                   std::string clipId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      container_(container),
      controller_(controller),
      clipId_(std::move(clipId)),
      self_(std::make_shared<BackgroundRemovalSection*>(this)) {
  set_name("background-removal");
  const auto& texts = currentTexts();
  const auto service = container_.read(segmentationServiceProvider);
  row_ = Gtk::make_managed<ToggleRow>(
      texts.removeBackgroundAi(), texts.noGreenScreenNeeded(segmentEngineLabel(service->engine())),
      false, [this](bool on) { runGuarded([&] { onToggle(on); }); }, "person");
  row_->set_name("background-removal-switch");
  bar_ = Gtk::make_managed<LinearProgress>(kBrandAccent, 0.0, 4);
  bar_->set_name("background-removal-progress");
  reason_ = Gtk::make_managed<InspectorHint>("");
  reason_->set_name("background-removal-reason");
  outdated_ = Gtk::make_managed<InspectorHint>(texts.maskOutdated());
  outdated_->set_name("background-removal-outdated");
  again_ = Gtk::make_managed<AccentButton>(
      texts.processAgain(), "refresh", [this] { runGuarded([&] { generate(); }); }, false);
  again_->set_name("background-removal-again");
  again_->set_halign(Gtk::ALIGN_START);
  for (Gtk::Widget* widget :
       std::initializer_list<Gtk::Widget*>{row_, bar_, reason_, outdated_, again_}) {
    widget->show_all();
    pack_start(*widget, Gtk::PACK_SHRINK);
  }
  // These four are taken out of show_all() after they were shown above, because show_all() skips a
  // widget with this flag. From here on refresh() decides which of them is visible, even when a
  // parent calls show_all().
  for (Gtk::Widget* widget :
       std::initializer_list<Gtk::Widget*>{bar_, reason_, outdated_, again_}) {
    widget->set_no_show_all(true);
  }
  // The listener captures this, so it has to be removed before the section is destroyed.
  listener_ = controller_.addListener([this] { refresh(); });
  refresh();
}

// A callback that has locked self_ keeps the cell alive, not the section, so the cell is set to
// null here and callbacks test both the lock and the pointer in it.
BackgroundRemovalSection::~BackgroundRemovalSection() {
  *self_ = nullptr;
  controller_.removeListener(listener_);
}

void BackgroundRemovalSection::refresh() {
  const auto clip = overlayById<VideoClip>(controller_.composition(), clipId_);
  if (!clip) return;
  // The reason looks at files: asked again for a new service and at each
  // switch or generation, not at every commit of the clip.
  const auto service = container_.read(segmentationServiceProvider);
  // onToggle() and generate() reset reasonOf_ to null; the service then no longer equals it, and
  // the reason is asked for again here.
  if (service != reasonOf_) {
    reasonOf_ = service;
    reasonText_ = service->unavailableReason();
  }
  const std::optional<std::string>& reason = reasonText_;
  // The view is worked out from the clip, the reason and whether a run is under way, so these
  // three decide the state of all the controls below.
  const BackgroundRemovalView view = backgroundRemovalView(*clip, reason, progress_.has_value());
  row_->setValue(view.on);
  if (row_->get_sensitive() != view.switchEnabled) row_->set_sensitive(view.switchEnabled);
  showInPlace(bar_, view.progressShown);
  // The text is read from reason without a check of its own, so the view may set reasonShown only
  // when a reason was passed in.
  if (view.reasonShown && reason_->get_text() != *reason) reason_->set_text(*reason);
  showInPlace(reason_, view.reasonShown);
  showInPlace(outdated_, view.outdatedShown);
  showInPlace(again_, view.outdatedShown);
  if (again_->get_sensitive() != view.processAgainEnabled)
    again_->set_sensitive(view.processAgainEnabled);
}

void BackgroundRemovalSection::onToggle(bool on) {
  reasonOf_.reset();
  // While a run is under way a toggle starts and removes nothing; refresh() sets the switch back
  // to what the view says.
  if (progress_) return refresh();
  if (on) {
    refresh();
    generate();
    return;
  }
  // Switching off queues no job: it commits the clip without its matte.
  commitOverlayChange<VideoClip>(
      controller_, clipId_, [](VideoClip& clip) { clip.backgroundMatte.reset(); }, std::nullopt);
  refresh();
}

// An empty value ends the run. progress_ has to change before refresh(), which derives the bar and
// the switch from whether it holds a value.
void BackgroundRemovalSection::setProgress(std::optional<double> progress) {
  progress_ = progress;
  if (progress) bar_->setFraction(*progress);
  refresh();
}

void BackgroundRemovalSection::generate() {
  if (progress_) return;
  reasonOf_.reset();
  const auto clip = overlayById<VideoClip>(controller_.composition(), clipId_);
  if (!clip) return;
  auto repository = container_.read(projectRepositoryProvider);
  auto queue = container_.read(jobQueueProvider);
  auto service = container_.read(segmentationServiceProvider);
  const std::string projectId = controller_.reel().projectId;
  std::weak_ptr<BackgroundRemovalSection*> self = self_;
  // Set before any work is started, so that a second call made meanwhile returns at the check of
  // progress_ at the top.
  setProgress(0.0);

  // The action captures copies and shared owners instead of this, because the section may be
  // destroyed while the work goes on. The clip is a copy from the moment the run began.
  const AsyncAction action = [repository, queue, service, projectId, clip = *clip,
                              self](std::function<void(Result<void>)> done) {
    runInBackground(
        [repository, projectId] { return repository->findProject(projectId).get(); },
        [queue, service, clip, self, done](Result<std::optional<Project>> found) {
          if (!found.ok()) return done(Result<void>::failure(found.error()));
          const auto alive = self.lock();
          // A project that is not found, or a section closed during the lookup, ends the run as a
          // success before a matte is asked for.
          if (!found.value() || !alive || !*alive) return done(Result<void>::success());
          const auto onProgress = [self](double fraction) {
            const auto section = self.lock();
            // The check of progress_ drops a fraction that arrives after the run has ended;
            // setting it would mark a run as under way again and block the next generate().
            if (section && *section && (*section)->progress_) (*section)->setProgress(fraction);
          };
          ensureBackgroundMatte(
              ProjectFolders(found.value()->rootPath).cache(), found.value()->id, *queue,
              onProgress, service, clip, [self, done](Result<BackgroundMatte> matte) {
                if (!matte.ok()) return done(Result<void>::failure(matte.error()));
                const auto section = self.lock();
                if (section && *section) {
                  BackgroundRemovalSection& shown = **section;
                  // Just the matte is written, to the clip that the commit passes in and not to
                  // the copy captured at the start, which may lack edits made during the job.
                  commitOverlayChange<VideoClip>(
                      shown.controller_, shown.clipId_,
                      [&](VideoClip& next) { next.backgroundMatte = matte.value(); }, std::nullopt);
                }
                // Reached with the section gone too: the matte was made, but is not set on the
                // clip.
                done(Result<void>::success());
              });
        });
  };
  // The flag is ignored: with either value progress_ is cleared, which lets generate() run again.
  runWithErrorSnackBar(*this, action, [self](bool) {
    const auto section = self.lock();
    if (section && *section) (*section)->setProgress(std::nullopt);
  });
}

}  // namespace tandrel
