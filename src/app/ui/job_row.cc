/*
 * Shows one job as a row of widgets built from a JobRowModel, and later tries to bring that row up
 * to date without rebuilding it. The constructor creates only the widgets the model asks for and
 * keeps the model as the baseline for update(). When update() returns false, the owner has to
 * replace the row with a new one. The action buttons talk to the queue by job id and never touch
 * the row itself.
 */
#include "app/ui/job_row.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <tuple>

#include "app/job_row_model.h"
#include "controls/brand_colors.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "core/job_queue.h"
#include "core/reveal_in_file_manager.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

constexpr Rgba kDoneGreen = rgbHex(0x3DD68C);

// The switch has no default, so compilers that check enum switches can report an icon without a
// look; the return after it covers values outside the enumerators.
std::pair<const char*, Rgba> iconLook(JobRowModel::Icon icon) {
  switch (icon) {
    case JobRowModel::Icon::paused:
      return {"pause_circle", kBrandAccent};
    case JobRowModel::Icon::queued:
      return {"schedule", kSecondaryColor};
    case JobRowModel::Icon::running:
      return {"sync", kBrandAccent};
    case JobRowModel::Icon::done:
      return {"check_circle", kDoneGreen};
    case JobRowModel::Icon::failed:
      return {"error", kErrorColor};
    case JobRowModel::Icon::cancelled:
      return {"cancel", kSecondaryColor};
  }
  return {"schedule", kSecondaryColor};
}

// The line limit works only while wrapping and ellipsizing are both on. WRAP_WORD_CHAR also breaks
// inside a word, so a long file name without spaces cannot force the row wider.
Gtk::Label* wrappedLabel(const std::string& text, int lines, const TextStyle& style) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_lines(lines);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  styleLabel(*label, style);
  return label;
}

// The action is moved into the click handler, so whatever it captured lives as long as that
// connection. An empty name leaves the widget's default name.
Gtk::Button* iconButton(const std::string& icon, const std::string& tooltip,
                        const std::string& name, std::function<void()> action) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->add(*Gtk::make_managed<MaterialIcon>(icon, 20));
  button->set_relief(Gtk::RELIEF_NONE);
  nameIconButton(*button, tooltip);
  button->set_valign(Gtk::ALIGN_CENTER);
  if (!name.empty()) button->set_name(name);
  button->signal_clicked().connect(std::move(action));
  return button;
}

}  // namespace

JobRow::JobRow(const Job& job, bool compact, std::shared_ptr<JobQueue> queue)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, compact ? 8 : 12),
      jobId_(job.id),
      model_(jobRowModel(job, currentTexts())) {
  const auto& texts = currentTexts();
  const JobRowModel& model = model_;
  set_name("job-" + job.id);
  set_margin_top(compact ? 4 : 8);
  set_margin_bottom(compact ? 4 : 8);

  auto [iconName, iconColor] = iconLook(model.icon);
  auto* icon = Gtk::make_managed<MaterialIcon>(iconName, compact ? 18 : 22, iconColor);
  icon->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*icon, Gtk::PACK_SHRINK);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  title_ = wrappedLabel(job.title, 2, {compact ? 12.0 : 14.0, 500, std::nullopt});
  column->pack_start(*title_);
  auto* status = status_ = wrappedLabel(
      model.statusLine, 4,
      {compact ? 11.0 : 12.0, 400, model.statusIsError ? kErrorColor : kSecondaryColor});
  status->set_name("job-status");
  column->pack_start(*status);
  // progress_ and percent_ stay null when the model does not ask for them; update() relies on
  // that.
  if (model.showProgress) {
    progress_ = Gtk::make_managed<LinearProgress>(
        model.progressMuted ? kSecondaryColor : kBrandAccent, job.progress, 4);
    column->pack_start(*progress_);
  }
  pack_start(*column, Gtk::PACK_EXPAND_WIDGET);

  if (model.percent) {
    percent_ = Gtk::make_managed<Gtk::Label>(*model.percent);
    styleLabel(*percent_, {12, 600, std::nullopt});
    pack_start(*percent_, Gtk::PACK_SHRINK);
  }
  // The handlers hold the id by value and share the queue, because they run long after the job
  // reference passed in may be gone.
  const std::string id = job.id;
  if (model.pauseButton) {
    pack_start(*iconButton("pause", texts.jobPause(), "pause-" + id,
                           [queue, id] { queue->setPaused(id, true); }),
               Gtk::PACK_SHRINK);
  }
  if (model.resumeButton) {
    pack_start(*iconButton("play_arrow", texts.jobResume(), "resume-" + id,
                           [queue, id] { queue->setPaused(id, false); }),
               Gtk::PACK_SHRINK);
  }
  if (model.folderButton) {
    // The model may ask for this button only when the job has a result path: the optional is read
    // without a check.
    pack_start(*iconButton("folder_open", texts.showInFileManager(), "reveal-" + id,
                           [path = *job.resultPath] { revealInFileManager(path); }),
               Gtk::PACK_SHRINK);
  }
  if (model.retryButton) {
    pack_start(*iconButton("refresh", model.retryTooltip, "retry-" + id,
                           [queue, id] { queue->retry(id); }),
               Gtk::PACK_SHRINK);
  }
  if (model.cancelButton) {
    pack_start(
        *iconButton("close", texts.jobCancel(), "cancel-" + id, [queue, id] { queue->cancel(id); }),
        Gtk::PACK_SHRINK);
  }
  show_all();
}

// Both refusals come before the first change to a widget, so a false result leaves the row as it
// was. A percentage going from "5%" to "6%" is followed in place, while one that appears or
// disappears needs a new row.
bool JobRow::update(const Job& job) {
  if (job.id != jobId_) return false;
  JobRowModel next = jobRowModel(job, currentTexts());
  // Everything that decides which widgets exist or how they look. The retry tooltip belongs here
  // because it is set only when its button is built; the percentage counts only as present or
  // absent.
  const auto shape = [](const JobRowModel& m) {
    return std::tuple(m.icon, m.statusIsError, m.showProgress, m.progressMuted,
                      m.percent.has_value(), m.pauseButton, m.resumeButton, m.folderButton,
                      m.retryButton, m.retryTooltip, m.cancelButton);
  };
  if (shape(next) != shape(model_)) return false;
  if (title_->get_text() != job.title) title_->set_text(job.title);
  if (next.statusLine != model_.statusLine) status_->set_text(next.statusLine);
  if (progress_) progress_->setFraction(job.progress);
  // Equal shapes mean that next has a percentage whenever percent_ exists, so reading it here is
  // valid.
  if (percent_ && next.percent != model_.percent) percent_->set_text(*next.percent);
  // Replaced last, since the comparisons above need the previous model.
  model_ = std::move(next);
  return true;
}

}  // namespace tandrel
