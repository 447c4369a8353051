/*
 * Builds two screens from the job queue: one with the jobs of every kind, one with render jobs
 * above the export history. Each builds its job part once, then listens to the queue and rebuilds
 * that part from new snapshots on every change, so no job data is kept between rebuilds. The
 * export history arrives through a watch of its own and is not touched when the jobs are rebuilt.
 */
#include "app/ui/job_screens.h"

#include <gtkmm/button.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>

#include "app/ui/job_row.h"
#include "app/ui/settings_section_title.h"
#include "controls/ui/async_value_view.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "core/container.h"
#include "core/export_repository.h"
#include "core/job_queue.h"
#include "core/open_link_provider.h"
#include "core/shell_providers.h"
#include "l10n/current_texts.h"
#include "l10n/enum_labels.h"
#include "render/export_history_watch.h"
#include "render/ui/export_history_card.h"

namespace tandrel {

namespace {

Gtk::Label* screenTitle(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_hexpand(true);
  styleLabel(*label, {22, 700, std::nullopt});
  return label;
}

// get_children() returns a list of its own, so the box can be changed during the loop. Pointers to
// the former children are dangling afterwards.
void clearBox(Gtk::Box& box) {
  for (Gtk::Widget* child : box.get_children()) {
    box.remove(*child);
    delete child;
  }
}

// Scrolls only vertically: with the horizontal policy at NEVER, the content's minimum width
// becomes that of the scroller.
Gtk::ScrolledWindow* scrolled(Gtk::Widget& content) {
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(content);
  return scroll;
}

// Falls back to the built-in label when the localized texts have none for this kind.
std::string kindLabel(JobKind kind) {
  auto label = localizedEnumLabel("JobKind", jobKindName(kind));
  return label ? *label : std::string(jobKindFallbackLabel(kind));
}

}  // namespace

JobsScreen::JobsScreen(tandrel::Container& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), container_(container) {
  set_name("jobs-screen");
  set_border_width(24);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  // Built once by hand, because the listener below is there for later changes.
  rebuild();
  queueChanged_ = container.listen(jobQueueProvider, [this] { rebuild(); });
  show_all();
}

void JobsScreen::rebuild() {
  clearBox(body_);
  const auto& texts = currentTexts();
  auto queue = container_.read(jobQueueProvider);
  // One snapshot feeds the clear button, the empty check and the list, so the three agree with
  // each other.
  auto jobs = queue->snapshots();

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  header->pack_start(*screenTitle(texts.queue()));
  auto* clear = Gtk::make_managed<Gtk::Button>();
  clear->set_name("clear-finished");
  clear->add(*Gtk::make_managed<MaterialIcon>("clear_all", 20));
  clear->set_relief(Gtk::RELIEF_NONE);
  nameIconButton(*clear, texts.clearFinished());
  // Also insensitive for an empty list, where any_of yields false.
  clear->set_sensitive(std::any_of(jobs.begin(), jobs.end(), isJobFinished));
  clear->signal_clicked().connect([queue] { queue->clearFinished(); });
  header->pack_start(*clear, Gtk::PACK_SHRINK);
  body_.pack_start(*header, Gtk::PACK_SHRINK);

  if (jobs.empty()) {
    body_.pack_start(
        *Gtk::make_managed<EmptyStateView>("inbox", texts.queueEmpty(), texts.queueEmptyHint()),
        Gtk::PACK_EXPAND_WIDGET);
  } else {
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    for (size_t i = 0; i < jobs.size(); ++i) {
      if (i > 0) list->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
      auto* item = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      auto* kind = Gtk::make_managed<Gtk::Label>(kindLabel(jobs[i].kind));
      // A minimum width, which lines up the job rows after it; a label wider than 120 px pushes
      // only its own row to the right.
      kind->set_size_request(120, -1);
      kind->set_xalign(0);
      kind->get_style_context()->add_class("body-small");
      item->pack_start(*kind, Gtk::PACK_SHRINK);
      item->pack_start(*Gtk::make_managed<JobRow>(jobs[i], false, queue), Gtk::PACK_EXPAND_WIDGET);
      list->pack_start(*item, Gtk::PACK_SHRINK);
    }
    body_.pack_start(*scrolled(*list), Gtk::PACK_EXPAND_WIDGET);
  }
  body_.show_all();
}

// The job section is a member box placed in the list once, so rebuildJobs() can empty and refill
// it while the history below keeps its widgets and state.
ExportsScreen::ExportsScreen(tandrel::Container& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container) {
  set_name("exports-screen");
  set_border_width(24);
  const auto& texts = currentTexts();
  pack_start(*screenTitle(texts.exports()), Gtk::PACK_SHRINK);
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  list->pack_start(jobs_, Gtk::PACK_SHRINK);
  list->pack_start(*Gtk::make_managed<SettingsSectionTitle>(texts.exportHistory()),
                   Gtk::PACK_SHRINK);
  using History = std::vector<ExportHistoryEntry>;
  // The view calls this builder to turn loaded entries into a card; the link opener is read once
  // and captured for all later cards.
  auto* history = Gtk::make_managed<AsyncValueView<History>>(
      [openLink = container.read(openLinkProvider)](const History& entries) {
        auto* card = Gtk::make_managed<ExportHistoryCard>(entries, openLink);
        card->show_all();
        return static_cast<Gtk::Widget*>(card);
      });
  // Shown until the watch delivers its first value or fails to start.
  history->showLoading();
  list->pack_start(*history, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*scrolled(*list), Gtk::PACK_EXPAND_WIDGET);

  // Reading the repository or starting the watch may throw. The error is then shown in the
  // history's place, and the constructor goes on, so the job section still works.
  try {
    // The callback holds a bare pointer to the view, which lives in this screen's widget tree. As
    // a member, history_ is destroyed before the Gtk::Box base is.
    history_ = watchExportHistory(
        *container.read(exportRepositoryProvider),
        [history](const AsyncValue<History>& value) { history->setValue(value); });
  } catch (...) {
    history->setValue(AsyncValue<History>::failure(std::current_exception()));
  }
  rebuildJobs();
  queueChanged_ = container.listen(jobQueueProvider, [this] { rebuildJobs(); });
  show_all();
}

// Sorts the render jobs into active and failed ones, keeping the queue's order within each group.
// Given one active, one failed and one finished render job plus a job of another kind, it shows
// two sections with one row each; the finished one and the other kind are left out.
void ExportsScreen::rebuildJobs() {
  clearBox(jobs_);
  auto queue = container_.read(jobQueueProvider);
  std::vector<Job> running;
  std::vector<Job> failed;
  for (auto& job : queue->snapshots()) {
    if (job.kind != JobKind::render) continue;
    if (isJobActive(job)) {
      running.push_back(std::move(job));
    } else if (job.status == JobStatus::failed) {
      failed.push_back(std::move(job));
    }
  }
  const auto section = [&](const std::string& title, const std::vector<Job>& jobs) {
    // A section without jobs gets neither title nor card, so with no active or failed render job
    // the box stays empty.
    if (jobs.empty()) return;
    jobs_.pack_start(*Gtk::make_managed<SettingsSectionTitle>(title), Gtk::PACK_SHRINK);
    auto* card = Gtk::make_managed<Gtk::Frame>();
    card->get_style_context()->add_class("action-card");
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    rows->set_border_width(8);
    for (const auto& job : jobs) {
      rows->pack_start(*Gtk::make_managed<JobRow>(job, false, queue), Gtk::PACK_SHRINK);
    }
    card->add(*rows);
    jobs_.pack_start(*card, Gtk::PACK_SHRINK);
  };
  section(currentTexts().queueInProgress(), running);
  section(currentTexts().jobStatusFailed(), failed);
  // The constructor's show_all() ran only for the first set of rows; widgets made by later
  // rebuilds need their own.
  jobs_.show_all();
}

}  // namespace tandrel
