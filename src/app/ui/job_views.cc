/*
 * Shows the state of the job queue in two widgets: a strip with one compact row per job of an
 * owner, and a banner that names the next step of a project and offers its action. Both build
 * themselves in the constructor and again on each change of the queue. The strip first tries to
 * update its existing rows, while the banner starts afresh every time. Which jobs and which step
 * to show is decided by jobStripJobs and firstStepsOf; the code here turns their answers into
 * widgets.
 */
#include "app/ui/job_views.h"

#include <gtkmm/label.h>

#include "app/ui/job_row.h"
#include "controls/brand_colors.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/spacing.h"
#include "controls/ui/text_style.h"
#include "core/container.h"
#include "core/job_queue.h"
#include "core/shell_providers.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

// Works on a separate list of the children, so removing them does not disturb the loop.
void clearChildren(Gtk::Box& box) {
  for (Gtk::Widget* child : box.get_children()) {
    box.remove(*child);
    delete child;
  }
}

// The four step names joined by connectors, each coloured by its state; a
// skipped transcribe step is passed without its tick.
Gtk::Box* stepRow(int step, bool transcribeSkipped) {
  const auto& texts = currentTexts();
  const std::string names[] = {texts.importVideo(), texts.newProjectStepTranscribe(),
                               texts.makeClips(), texts.startPageStepEditExport()};
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  for (int i = 0; i < 4; ++i) {
    // Only step 1 can be skipped, and only once it lies behind the current one. With step 2 and
    // the flag set, the boxes are named step-0-done, step-1-skipped, step-2-current and
    // step-3-upcoming.
    const bool skipped = i == 1 && i < step && transcribeSkipped;
    const char* state = skipped     ? "skipped"
                        : i < step  ? "done"
                        : i == step ? "current"
                                    : "upcoming";
    if (i > 0) {
      auto* connector = Gtk::make_managed<Gtk::Label>("—");
      // A connector takes the state of the step it leads to: at step 2 the first two are done and
      // the third is upcoming.
      connector->get_style_context()->add_class(i <= step ? "step-done" : "step-upcoming");
      row->pack_start(*connector, Gtk::PACK_SHRINK);
    }
    auto* name = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    name->set_name(std::string("step-") + std::to_string(i) + "-" + state);
    if (i < step && !skipped)
      name->pack_start(*Gtk::make_managed<MaterialIcon>("check_circle", 14, kBrandAccent));
    auto* label = Gtk::make_managed<Gtk::Label>(names[i]);
    styleLabel(*label, {12, i == step ? 700 : 500,
                        i <= step && !skipped ? std::optional<Rgba>(kWhite)
                                              : std::optional<Rgba>(kSecondaryColor)});
    name->pack_start(*label, Gtk::PACK_SHRINK);
    row->pack_start(*name, Gtk::PACK_SHRINK);
  }
  return row;
}

}  // namespace

JobStrip::JobStrip(tandrel::Container& container, std::string ownerKey,
                   std::optional<std::set<JobKind>> kinds)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      ownerKey_(std::move(ownerKey)),
      kinds_(std::move(kinds)) {
  set_name("job-strip");
  rebuild();
  queueChanged_ = container.listen(jobQueueProvider, [this] { rebuild(); });
}

void JobStrip::rebuild() {
  auto queue = container_.read(jobQueueProvider);
  const auto jobs = jobStripJobs(queue->jobsOf(ownerKey_), kinds_);
  // The same jobs in the same states: the rows follow in place, so a
  // progress report rebuilds nothing (and no button under the pointer).
  const auto rows = get_children();
  // An empty strip with no jobs counts as in place too and returns early. A job added, removed or
  // moved fails this check or the id check below.
  bool inPlace = rows.size() == jobs.size();
  for (size_t i = 0; inPlace && i < jobs.size(); ++i) {
    auto* row = dynamic_cast<JobRow*>(rows[i]);
    // All ids are compared before any row is updated. The cast also proves that each child is a
    // JobRow, which the static_cast in the next loop depends on.
    inPlace = row && row->jobId() == jobs[i].id;
  }
  for (size_t i = 0; inPlace && i < jobs.size(); ++i) {
    // The first row that refuses ends the loop. Rows before it may already be updated, which does
    // no harm, as the whole strip is then rebuilt from the same jobs.
    inPlace = static_cast<JobRow*>(rows[i])->update(jobs[i]);
  }
  if (inPlace) return;
  // From here on the pointers in rows are dangling.
  clearChildren(*this);
  for (const auto& job : jobs) {
    pack_start(*Gtk::make_managed<JobRow>(job, true, queue), Gtk::PACK_SHRINK);
  }
  show_all();
}

ProjectFirstStepsBanner::ProjectFirstStepsBanner(tandrel::Container& container, Actions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), container_(container), actions_(std::move(actions)) {
  set_name("first-steps-banner");
  // In line with the header's title and the tabs below.
  set_margin_start(spacing::kXxl);
  set_margin_end(spacing::kXxl);
  set_margin_top(spacing::kM);
  set_margin_bottom(spacing::kS);
  // Marks the input as still loading for the rebuild below, which runs before setProject() has
  // supplied a project.
  project_.loading = true;
  rebuild();
  queueChanged_ = container.listen(jobQueueProvider, [this] { rebuild(); });
}

// Replaces the whole input, including the loading mark set by the constructor.
void ProjectFirstStepsBanner::setProject(FirstStepsInput project) {
  project_ = std::move(project);
  rebuild();
}

void ProjectFirstStepsBanner::rebuild() {
  clearChildren(*this);
  auto queue = container_.read(jobQueueProvider);
  // Set on every rebuild, because setProject() overwrites the whole input; a lookup supplied by
  // the caller is replaced here. The lambda shares ownership of the queue, so it stays valid while
  // project_ keeps it.
  project_.jobsOf = [queue](const std::string& id) { return queue->jobsOf(id); };
  auto steps = firstStepsOf(project_);
  // The old content is already cleared, so without steps the banner is left empty.
  if (!steps) return;
  const auto& texts = currentTexts();
  auto* title = Gtk::make_managed<Gtk::Label>(texts.nextStep());
  title->set_xalign(0);
  styleLabel(*title, {15, 700, std::nullopt});
  pack_start(*title, Gtk::PACK_SHRINK);
  pack_start(*stepRow(steps->step, steps->transcribeSkipped), Gtk::PACK_SHRINK);

  // Stays null for the action none, and the banner then ends after the step row.
  Gtk::Widget* action = nullptr;
  switch (steps->action) {
    case FirstSteps::Action::importVideo:
      action = Gtk::make_managed<AccentButton>(texts.importVideo(), "upload", actions_.importVideo);
      break;
    // Progress is a plain label instead of a button, as there is nothing to press; it still gets
    // the common name and alignment below.
    case FirstSteps::Action::transcribing: {
      auto* label =
          Gtk::make_managed<Gtk::Label>(texts.transcribingPercent(std::to_string(steps->percent)));
      label->set_xalign(0);
      styleLabel(*label, {13, 600, kBrandAccent});
      action = label;
      break;
    }
    case FirstSteps::Action::transcribeNow:
      action = Gtk::make_managed<AccentButton>(
          texts.transcribeNow(), "graphic_eq",
          [transcribe = actions_.transcribe, sources = steps->considered] {
            if (transcribe) transcribe(sources);
          });
      break;
    case FirstSteps::Action::makeClips:
      action = Gtk::make_managed<AccentButton>(
          texts.makeClips(), "content_cut",
          [makeClips = actions_.makeClips, source = *steps->firstReady] {
            if (makeClips) makeClips(source);
          });
      break;
    case FirstSteps::Action::none:
      break;
  }
  if (action) {
    action->set_name("first-steps-action");
    action->set_halign(Gtk::ALIGN_START);
    pack_start(*action, Gtk::PACK_SHRINK);
  }
  show_all();
}

}  // namespace tandrel
