/*
 * Cuts the reel where the picture changes scene. A click takes the current snapshot and
 * sensitivity, a worker runs the detection on them, and the main thread applies the found cuts to
 * the reel as it is by then, commits and reports the clip counts. busy_ spans the whole run and
 * keeps a second one from starting. Two lifetimes are watched apart: the editor's for the commit,
 * the section's for its message and button.
 */
#include "fx/ui/scene_cut_section.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "controls/ui/inspector_hint.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/weak_widget.h"
#include "controls/ui/widget_life_token.h"
#include "core/container.h"
#include "core/ffmpeg_service.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "fx/scene_changes.h"
#include "fx/scene_cut.h"
#include "l10n/current_texts.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

SceneCutSection::SceneCutSection(tandrel::Container& container, TimelineController& controller)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      container_(container),
      controller_(controller),
      threshold_(kSceneThresholdDefault) {
  set_name("scene-cut-section");
  const auto& texts = currentTexts();
  pack_start(*Gtk::make_managed<InspectorHint>(texts.sceneCutHint()), Gtk::PACK_SHRINK);

  sensitivity_ = Gtk::make_managed<SegmentedChoice<double>>(
      std::vector<std::pair<double, std::string>>{{kSceneThresholdFew, texts.sceneCutsFew()},
                                                  {kSceneThresholdDefault, texts.medium()},
                                                  {kSceneThresholdMany, texts.sceneCutsMany()}},
      threshold_, [this](const double& value) {
        // A run copies the threshold when it starts, so a change made while it works counts from
        // the next run.
        threshold_ = value;
        sensitivity_->select(value);
      });
  sensitivity_->set_name("scene-cut-sensitivity");
  pack_start(*sensitivity_, Gtk::PACK_SHRINK);

  button_ = Gtk::make_managed<Gtk::Button>();
  button_->set_name("scene-cut-button");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  row->set_halign(Gtk::ALIGN_CENTER);
  icon_ = Gtk::make_managed<MaterialIcon>("movie_filter", 16);
  row->pack_start(*icon_, Gtk::PACK_SHRINK);
  spinner_ = Gtk::make_managed<Gtk::Spinner>();
  spinner_->set_size_request(14, 14);
  spinner_->set_valign(Gtk::ALIGN_CENTER);
  // Keeps a show_all on a parent from revealing the idle spinner; setBusy shows it.
  spinner_->set_no_show_all(true);
  row->pack_start(*spinner_, Gtk::PACK_SHRINK);
  row->pack_start(*Gtk::make_managed<Gtk::Label>(texts.cutAtSceneChanges()), Gtk::PACK_SHRINK);
  button_->add(*row);
  button_->signal_clicked().connect([this] { runGuarded([&] { cutAtSceneChanges(); }); });
  pack_start(*button_, Gtk::PACK_SHRINK);
}

// Releasing life_ expires the token a running cut holds, which turns off its remaining widget
// steps.
SceneCutSection::~SceneCutSection() = default;

// Icon and spinner take turns in the same row, so the button shows one of them at a time.
void SceneCutSection::setBusy(bool busy) {
  busy_ = busy;
  button_->set_sensitive(!busy);
  icon_->set_visible(!busy);
  spinner_->set_visible(busy);
  if (busy) {
    spinner_->start();
  } else {
    spinner_->stop();
  }
}

void SceneCutSection::cutAtSceneChanges() {
  if (busy_) return;
  setBusy(true);
  const std::weak_ptr<const void> section = life_;
  // The commit needs only the editor, which may outlive this section (a
  // selection replaces the reel inspector); the message and the button
  // need the section.
  const std::weak_ptr<const void> editor = screenLifeToken(*this);
  const WeakWidget weak(*this);
  std::shared_ptr<ProjectRepository> projects = container_.read(projectRepositoryProvider);
  std::shared_ptr<const FfmpegService> ffmpeg = container_.read(ffmpegServiceProvider);
  // The worker reads this snapshot and not the controller, which stays with the main thread and
  // may be edited meanwhile.
  const SnapshotPtr snapshot = controller_.currentSnapshot();
  // Local copies, because naming the members inside the lambdas would capture this, and the
  // section may be gone when they run.
  const double threshold = threshold_;
  TimelineController* controller = &controller_;
  const AsyncAction action = [=](std::function<void(Result<void>)> done) {
    runInBackground(
        [projects, ffmpeg, snapshot, threshold] {
          // Waiting on the repository's future blocks, which is fine on the worker but would
          // freeze the window on the main loop.
          const auto assets = assetsById(projects->listAssets(snapshot->reel.projectId).get());
          return detectSegmentSceneCuts(*ffmpeg, cuttableSegments(*snapshot, assets), assets,
                                        threshold);
        },
        [=, done = std::move(done)](Result<SegmentCuts> result) {
          if (!result.ok()) {
            done(Result<void>::failure(result.error()));
            return;
          }
          // The controller is held as a plain pointer, so it must not be touched once the editor
          // is gone. The run then ends as a success, without a message.
          if (editor.expired()) {
            done(Result<void>::success());
            return;
          }
          // Planned on the reel as it is now: edits made while FFmpeg ran
          // stay, and cuts outside a segment's present span fall away.
          const EditorSnapshot& current = controller->current();
          EditorSnapshot next = cutSnapshotAtScenes(current, result.value());
          // Both counts are taken before the commit, since current refers to the controller's own
          // state and next is moved away. Two cuts inside one clip of a three-clip reel report 3
          // and 5.
          const int before = int(current.reel.segments.size());
          const int after = int(next.reel.segments.size());
          // Without an effective cut the snapshots are equal and no undo step is made; the message
          // still appears, with two equal counts.
          if (next != current) controller->commitSnapshot(std::move(next));
          if (auto* widget = weak.get(); widget && !section.expired())
            showMessageSnackBar(*widget, currentTexts().sceneClipsBeforeAfter(before, after));
          done(Result<void>::success());
        });
  };
  // this may dangle here, so the section's token is tested before setBusy is called.
  runWithErrorSnackBar(*this, action, [this, section](bool) {
    if (!section.expired()) setBusy(false);
  });
}

}  // namespace tandrel
