/*
 * Builds one row once and then keeps its widgets in step with the props and the job queue. The
 * constructor lays out the check box, the two labels and an empty block. From then on update() and
 * the queue listener both end in refresh(), which asks transcriptionSourceRowModel() what to show
 * and writes only the differences. shownBlock_ and shownError_ remember what the block was last
 * built for.
 */
#include "clipper/ui/transcription_source_row.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include "controls/brand_colors.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/text_style.h"
#include "core/container.h"
#include "core/job_queue.h"
#include "core/shell_providers.h"
#include "transcribe/ui/transcription_notice.h"

namespace tandrel {

namespace {

// GTK honours set_lines() only on a label that both wraps and ellipsizes, so these settings belong
// together.
Gtk::Label* wrappedLabel(int lines) {
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_lines(lines);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  return label;
}

}  // namespace

TranscriptionSourceRow::TranscriptionSourceRow(tandrel::Container& container,
                                               const AppLocalizations& texts, Props props,
                                               std::function<void(bool)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      container_(container),
      texts_(texts),
      props_(std::move(props)),
      onChanged_(std::move(onChanged)) {
  set_name("transcription-source-" + props_.asset.id);
  auto* entry = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  check_ = Gtk::make_managed<Gtk::CheckButton>();
  check_->set_name("source-selected");
  check_->set_valign(Gtk::ALIGN_START);
  // refresh() ticks the box too, and updating_ tells those changes from the user's.
  check_->signal_toggled().connect([this] {
    if (!updating_ && onChanged_) onChanged_(check_->get_active());
  });
  entry->pack_start(*check_, Gtk::PACK_SHRINK);
  auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  title_ = wrappedLabel(2);
  title_->set_name("source-title");
  text->pack_start(*title_, Gtk::PACK_SHRINK);
  subtitle_ = wrappedLabel(1);
  subtitle_->set_name("source-subtitle");
  styleLabel(*subtitle_, {12, 400, kSecondaryColor});
  text->pack_start(*subtitle_, Gtk::PACK_SHRINK);
  entry->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*entry, Gtk::PACK_SHRINK);
  block_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  block_->set_margin_start(34);
  // show_all() on the row or on a parent passes over this box, so its visibility is left to
  // refresh().
  block_->set_no_show_all(true);
  pack_start(*block_, Gtk::PACK_SHRINK);
  show_all();
  refresh();
  // Subscribed last, because the callback uses widgets that must already exist; the refresh()
  // before it fills in the current state.
  queueChanged_ = container.listen(jobQueueProvider, [this] { refresh(); });
}

void TranscriptionSourceRow::update(Props props) {
  props_ = std::move(props);
  refresh();
}

void TranscriptionSourceRow::refresh() {
  auto queue = container_.read(jobQueueProvider);
  const auto model = transcriptionSourceRowModel(
      props_.asset, props_.hasTranscript, props_.selected, queue->jobsOf(props_.asset.id), texts_);
  // set_active() emits the toggled signal before it returns when the state changes, so the flag
  // has to enclose the call.
  updating_ = true;
  check_->set_active(props_.selected);
  updating_ = false;
  // Queue changes for other sources also lead here, so texts that are still right are left alone.
  if (title_->get_text() != props_.title) title_->set_text(props_.title);
  if (subtitle_->get_text() != model.subtitle) subtitle_->set_text(model.subtitle);

  using Block = TranscriptionSourceRowModel::Block;
  // The block is made anew only when what it shows changes kind; progress
  // moves in place.
  if (model.block != shownBlock_ ||
      (model.block == Block::startControl && model.startError != shownError_)) {
    // get_children() returns a list of its own, so children can be removed while it is walked.
    for (Gtk::Widget* child : block_->get_children()) {
      block_->remove(*child);
      delete child;
    }
    // These pointed at the children just deleted; progress_ being null also tells the code below
    // that there is no bar to move.
    progress_ = nullptr;
    progressLine_ = nullptr;
    shownBlock_ = model.block;
    shownError_ = model.startError;
    if (model.block == Block::progress) {
      progress_ = Gtk::make_managed<LinearProgress>(kBrandAccent, model.job->progress);
      block_->pack_start(*progress_, Gtk::PACK_SHRINK);
      progressLine_ = wrappedLabel(2);
      progressLine_->set_name("source-progress");
      block_->pack_start(*progressLine_, Gtk::PACK_SHRINK);
    } else if (model.block == Block::startControl) {
      // The error is handed over only at construction, which is why a changed error calls for a
      // new notice while a changed job progress does not call for a new bar.
      auto* notice =
          Gtk::make_managed<TranscriptionNotice>(container_, props_.asset, model.startError);
      notice->set_name("source-start-transcription");
      block_->pack_start(*notice, Gtk::PACK_SHRINK);
    }
    block_->show_all();
  }
  // At this point progress_ is set only if the model's block is the progress kind, the one case in
  // which model.job is read.
  if (progress_) {
    progress_->setFraction(model.job->progress);
    if (progressLine_->get_text() != model.progressLine)
      progressLine_->set_text(model.progressLine);
  }
  block_->set_visible(model.block != Block::none);
}

}  // namespace tandrel
