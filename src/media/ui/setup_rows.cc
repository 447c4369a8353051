/*
 * Provides the card and the rows of a setup page: model choice, tool status, encoder status and
 * folder, plus the progress row that two of them embed. The rows hold no logic for downloads or
 * probes; their owner pushes state in through the setters, and clicks go back out through
 * callbacks. Widgets that appear only in some states are marked no-show-all, so that the show_all
 * at the end of a constructor leaves them hidden and the setters alone decide. Setters compare
 * with what is shown to spare needless layout. FolderRow also asks for free space in the
 * background and drops answers that come too late.
 */
#include "media/ui/setup_rows.h"

#include <cmath>

#include "controls/brand_colors.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"
#include "core/disk_space.h"
#include "core/formatting.h"
#include "core/main_loop.h"
#include "l10n/current_texts.h"
#include "transcribe/whisper_model_facts.h"

namespace tandrel {
namespace {

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& color) {
  cr->set_source_rgba(color.r, color.g, color.b, color.a);
}

// Fills and outlines the widget's whole allocation as a rounded box; the
// outline's one-pixel line lies inside the allocation.
void drawBox(const Cairo::RefPtr<Cairo::Context>& cr, const Gtk::Widget& widget, double radius,
             std::optional<Rgba> fill, const Rgba& outline) {
  const double width = widget.get_allocated_width();
  const double height = widget.get_allocated_height();
  // Cairo centres a stroke on its path, hence the half-pixel inset: at a width of 100 the path
  // runs from 0.5 to 99.5 and the line covers 0 to 1 and 99 to 100.
  roundedRectPath(cr, 0.5, 0.5, width - 1, height - 1, radius);
  if (fill) {
    setSource(cr, *fill);
    // Keeps the path, which the stroke below still needs.
    cr->fill_preserve();
  }
  setSource(cr, outline);
  cr->set_line_width(1);
  cr->stroke();
}

Gtk::Label* newLabel(const std::string& text, const TextStyle& style) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  styleLabel(*label, style);
  label->set_xalign(0);
  return label;
}

// A box that paints its background before its children.
Gtk::Box* newPaintedBox(
    Gtk::Orientation orientation,
    std::function<void(const Cairo::RefPtr<Cairo::Context>&, double width, double height)> paint) {
  auto* box = Gtk::manage(new Gtk::Box(orientation));
  // The false passed as the last argument connects the handler ahead of the default one, which
  // draws the children. Returning false lets that default handler run; true would leave the box
  // without its content.
  box->signal_draw().connect(
      [box, paint = std::move(paint)](const Cairo::RefPtr<Cairo::Context>& cr) {
        paint(cr, box->get_allocated_width(), box->get_allocated_height());
        return false;
      },
      false);
  return box;
}

// Two icons of which one shows: the first for on.
void showEither(Gtk::Widget& on, Gtk::Widget& off, bool first) {
  on.set_visible(first);
  off.set_visible(!first);
}

// A flat text button with a leading icon when one is named.
void buildTextButton(Gtk::Button& button, const std::string& text,
                     const std::optional<std::string>& icon = std::nullopt) {
  button.get_style_context()->add_class("flat");
  button.set_valign(Gtk::ALIGN_CENTER);
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  if (icon) content->pack_start(*Gtk::manage(new MaterialIcon(*icon, 18)), Gtk::PACK_SHRINK);
  auto* label = Gtk::manage(new Gtk::Label(text));
  styleLabel(*label, {.size = 13, .weight = 600, .color = std::nullopt});
  content->pack_start(*label, Gtk::PACK_SHRINK);
  button.add(*content);
  // Shown here because a button marked no-show-all is skipped by show_all together with its
  // content; a later set_visible on the button would otherwise reveal it empty.
  content->show_all();
}

// Replaces *row by a progress row of the job (under parent), or removes it.
void placeProgress(Gtk::Box& parent, DownloadProgressRow*& row, const std::optional<Job>& job,
                   int indent) {
  // row is a reference to the caller's pointer, so clearing it is what tells the caller that no
  // progress is shown. Deleting a null row is harmless, so this may be called repeatedly without a
  // job.
  if (!job) {
    delete row;  // destroying a child takes it out of the box
    row = nullptr;
    return;
  }
  // An existing row is updated in place, which keeps its position and avoids building widgets at
  // every progress step.
  if (row) {
    row->setJob(*job);
    return;
  }
  row = Gtk::manage(new DownloadProgressRow(*job));
  row->set_margin_start(indent);
  row->set_margin_top(8);
  parent.pack_start(*row, Gtk::PACK_SHRINK);
  row->show_all();
}

// Without a known progress the text is just an ellipsis and the status text is dropped. A progress
// of 0.426 rounds to 43%, and a non-empty status follows after the dot, as in "43% · status".
std::string progressText(const Job& job) {
  if (!job.progress) return "…";
  auto text = std::to_string(static_cast<int>(std::lround(*job.progress * 100))) + "%";
  if (job.statusText && !job.statusText->empty()) text += " · " + *job.statusText;
  return text;
}

}  // namespace

DownloadProgressRow::DownloadProgressRow(const Job& job)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10),
      bar_(Gtk::manage(new LinearProgress(kBrandAccent, job.progress, 6))) {
  bar_->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*bar_, Gtk::PACK_EXPAND_WIDGET);
  styleLabel(label_, {.size = 12, .weight = 400, .color = kWhite.withOpacity(0.6)});
  pack_start(label_, Gtk::PACK_SHRINK);
  // The bar got its value in the initializer, but the label is still empty until this call.
  setJob(job);
}

// Called for each change of the job; comparing first keeps an unchanged bar or label from being
// redrawn or laid out again. With whole percents, a step from 0.421 to 0.424 moves the bar but
// leaves the label alone.
void DownloadProgressRow::setJob(const Job& job) {
  if (bar_->fraction() != job.progress) bar_->setFraction(job.progress);
  const auto text = progressText(job);
  if (label_.get_text() != text) label_.set_text(text);
}

SetupSectionCard::SetupSectionCard(const std::string& icon, const std::string& title,
                                   const std::optional<std::string>& subtitle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_app_paintable(true);
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  content->property_margin() = 20;
  auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  auto* badge = newPaintedBox(Gtk::ORIENTATION_HORIZONTAL,
                              [](const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) {
                                roundedRectPath(cr, 0, 0, w, h, 10);
                                setSource(cr, kBrandAccent.withOpacity(0.15));
                                cr->fill();
                              });
  auto* badgeIcon = Gtk::manage(new MaterialIcon(icon, 18, kBrandAccent));
  badgeIcon->property_margin() = 8;
  badge->pack_start(*badgeIcon, Gtk::PACK_SHRINK);
  badge->set_valign(Gtk::ALIGN_CENTER);
  header->pack_start(*badge, Gtk::PACK_SHRINK);
  auto* titleLabel = newLabel(title, {.size = 16, .weight = 700, .color = kWhite});
  titleLabel->set_line_wrap(true);
  header->pack_start(*titleLabel, Gtk::PACK_EXPAND_WIDGET);
  content->pack_start(*header, Gtk::PACK_SHRINK);
  if (subtitle) {
    auto* line = newLabel(*subtitle, {.size = 13, .weight = 400, .color = kWhite.withOpacity(0.6)});
    line->set_line_wrap(true);
    line->set_margin_top(8);
    content->pack_start(*line, Gtk::PACK_SHRINK);
  }
  // rows_ is still empty here and is filled later through addRow, below the header and the
  // optional subtitle.
  rows_.set_margin_top(12);
  content->pack_start(rows_, Gtk::PACK_SHRINK);
  pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

void SetupSectionCard::addRow(Gtk::Widget& row) {
  rows_.pack_start(row, Gtk::PACK_SHRINK);
  // Uses show and not show_all, so the row's own choice of which children are visible stays as it
  // is. It is needed because the card's show_all ran before this row existed.
  row.show();
}

bool SetupSectionCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The box goes first, since the base class then draws the children over it.
  drawBox(cr, *this, 18, kSetupCardFill, kWhite.withOpacity(0.07));
  return Gtk::Box::on_draw(cr);
}

ModelChoiceRow::ModelChoiceRow(WhisperModel model, bool recommended, std::function<void()> onSelect,
                               std::function<void()> onDownload)
    : model_(model),
      onSelect_(std::move(onSelect)),
      radioOn_(Gtk::manage(new MaterialIcon("radio_button_checked", 20, kBrandAccent))),
      radioOff_(
          Gtk::manage(new MaterialIcon("radio_button_unchecked", 20, kWhite.withOpacity(0.38)))) {
  set_app_paintable(true);
  // Without a visible window the event box draws on its parent's window, so the card shows through
  // the translucent fill, while the row still receives input.
  set_visible_window(false);
  set_margin_top(8);
  add_events(Gdk::BUTTON_RELEASE_MASK);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
  for (auto* radio : {radioOn_, radioOff_}) {
    radio->property_margin() = 10;
    // Both icons sit in the same row and one of them must stay hidden, which the show_all at the
    // end would undo.
    radio->set_no_show_all(true);
    row->pack_start(*radio, Gtk::PACK_SHRINK);
  }
  // setState swaps the icons only when the selection changes, so the unselected icon has to be
  // shown from the start.
  radioOff_->show();

  const auto& facts = whisperModelFacts(model);
  auto* labels = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  label_.set_text(std::string(facts.label) + " · " + std::to_string(facts.sizeMb) + " MB");
  styleLabel(label_, {.size = 13, .weight = 600, .color = kWhite});
  label_.set_xalign(0);
  labels->pack_start(label_, Gtk::PACK_SHRINK);
  if (recommended) {
    auto* badge = newPaintedBox(
        Gtk::ORIENTATION_HORIZONTAL,
        [](const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) {
          auto gradient = Cairo::LinearGradient::create(0, 0, width, height);
          for (std::size_t i = 0; i < kBrandGradient.size(); ++i) {
            const auto& stop = kBrandGradient[i];
            // Spreads the stops evenly from 0 to 1: three colours would lie at 0, 0.5 and 1. The
            // division needs at least two colours.
            gradient->add_color_stop_rgba(static_cast<double>(i) / (kBrandGradient.size() - 1),
                                          stop.r, stop.g, stop.b, stop.a);
          }
          roundedRectPath(cr, 0, 0, width, height, 10);
          cr->set_source(gradient);
          cr->fill();
        });
    auto* badgeText = newLabel(currentTexts().setupModelRecommended(),
                               {.size = 11, .weight = 700, .color = kWhite});
    badgeText->set_margin_start(8);
    badgeText->set_margin_end(8);
    badgeText->set_margin_top(2);
    badgeText->set_margin_bottom(2);
    badge->pack_start(*badgeText, Gtk::PACK_SHRINK);
    badge->set_valign(Gtk::ALIGN_CENTER);
    labels->pack_start(*badge, Gtk::PACK_SHRINK);
  }
  row->pack_start(*labels, Gtk::PACK_EXPAND_WIDGET);

  installed_.pack_start(*Gtk::manage(new MaterialIcon("check_circle", 18, kSuccessGreen)),
                        Gtk::PACK_SHRINK);
  installed_.pack_start(
      *newLabel(currentTexts().installed(), {.size = 13, .weight = 600, .color = kSuccessGreen}),
      Gtk::PACK_SHRINK);
  installed_.set_valign(Gtk::ALIGN_CENTER);
  installed_.set_margin_end(12);
  installed_.set_no_show_all(true);
  // show_all on the row skips this box and everything in it, so its children are shown now and
  // setState has only the box itself to switch.
  installed_.show_all_children();
  row->pack_start(installed_, Gtk::PACK_SHRINK);

  buildTextButton(downloadButton_, currentTexts().download(), "download");
  downloadButton_.set_margin_end(6);
  downloadButton_.set_no_show_all(true);
  downloadButton_.signal_clicked().connect([onDownload = std::move(onDownload)] {
    if (onDownload) onDownload();
  });
  row->pack_start(downloadButton_, Gtk::PACK_SHRINK);

  column_.pack_start(*row, Gtk::PACK_SHRINK);
  column_.property_margin_bottom() = 4;
  add(column_);
  show_all();
}

// Shows one of three things for the model: the installed mark, the progress of a download, or the
// download button. Installed wins over a job that is still passed in. The selection is independent
// of these and is redrawn only when it changes.
void ModelChoiceRow::setState(bool selected, bool installed, const std::optional<Job>& download) {
  if (selected != selected_) {
    selected_ = selected;
    showEither(*radioOn_, *radioOff_, selected);
    queue_draw();
  }
  installed_.set_visible(installed);
  downloadButton_.set_visible(!installed && !download);
  // The indent of 40 is the radio icon's 20 plus its margin of 10 on either side, so the bar
  // starts where the label does.
  placeProgress(column_, progress_, installed ? std::nullopt : download, 40);
  // progress_ is null when placeProgress removed the row or had none to show.
  if (progress_) progress_->set_margin_end(12);
}

// selected_ decides between a tinted box with a strong outline and a bare faint outline, which is
// why setState queues a redraw after changing it.
bool ModelChoiceRow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (selected_) {
    drawBox(cr, *this, 12, kBrandAccent.withOpacity(0.10), kBrandAccent.withOpacity(0.60));
  } else {
    drawBox(cr, *this, 12, std::nullopt, kWhite.withOpacity(0.06));
  }
  return Gtk::EventBox::on_draw(cr);
}

bool ModelChoiceRow::on_button_release_event(GdkEventButton* event) {
  // Reacts to the primary button alone. The row does not select itself; the mark moves when the
  // owner calls setState. Returning false lets the event travel on to the parents.
  if (event->button == 1 && onSelect_) onSelect_();
  return false;
}

ToolStatusRow::ToolStatusRow(const std::string& name)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      foundIcon_(Gtk::manage(new MaterialIcon("check_circle", 20, kSuccessGreen))),
      missingIcon_(Gtk::manage(new MaterialIcon("error_outline", 20, kWarningOrange))) {
  set_margin_top(10);
  for (auto* icon : {foundIcon_, missingIcon_}) {
    icon->set_valign(Gtk::ALIGN_CENTER);
    icon->set_no_show_all(true);
    top_.pack_start(*icon, Gtk::PACK_SHRINK);
  }
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  texts->pack_start(*newLabel(name, {.size = 13, .weight = 600, .color = kWhite}),
                    Gtk::PACK_SHRINK);
  line_.set_xalign(0);
  line_.set_line_wrap(true);
  texts->pack_start(line_, Gtk::PACK_SHRINK);
  top_.pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  ready_.set_text(currentTexts().ready());
  styleLabel(ready_, {.size = 13, .weight = 600, .color = kSuccessGreen});
  ready_.set_no_show_all(true);
  top_.pack_end(ready_, Gtk::PACK_SHRINK);
  pack_start(top_, Gtk::PACK_SHRINK);
  show_all();
  // Has to come after show_all and cannot be left out: both icons are hidden until setState picks
  // one. The missing state is therefore the one shown until the owner reports.
  setState(false, "");
}

void ToolStatusRow::setState(bool found, const std::string& detail,
                             const std::optional<std::string>& missingText) {
  // detail counts only for a found tool. For a missing one the caller's missingText is used, or
  // the general hint when there is none.
  const auto text = found ? detail : missingText.value_or(currentTexts().toolNotFoundSetPath());
  // Unchanged state: setting a label's text or style lays the page out again.
  if (styled_ && found == found_ && text == line_.get_text()) return;
  // Makes the first call go through even if found and the text happen to match the initial values,
  // so that the icon and the line's style are set at least once.
  styled_ = true;
  found_ = found;
  showEither(*foundIcon_, *missingIcon_, found);
  line_.set_text(text);
  styleLabel(
      line_,
      {.size = 12, .weight = 400, .color = found ? kWhite.withOpacity(0.54) : kWarningOrange});
  updateReady();
}

// Takes over the widget: the previous one is deleted, so callers must not keep using it, and null
// just removes it. Passing the current widget again returns early, since deleting it first would
// leave a dangling pointer.
void ToolStatusRow::setTrailing(Gtk::Widget* trailing) {
  if (trailing == trailing_) return;
  delete trailing_;
  trailing_ = trailing;
  if (trailing_) {
    trailing_->set_valign(Gtk::ALIGN_CENTER);
    top_.pack_end(*trailing_, Gtk::PACK_SHRINK);
    trailing_->show_all();
  }
  updateReady();
}

void ToolStatusRow::setDownload(const std::optional<Job>& download) {
  // placeProgress changes progress_ through its reference, and updateReady reads it, so the order
  // matters.
  placeProgress(*this, progress_, download, 32);
  updateReady();
}

// The ready label gives way to a trailing widget or a running download. A found tool with a
// download in progress therefore shows the bar and no ready label, which returns once setDownload
// gets no job. Whatever changes one of these three fields has to call this.
void ToolStatusRow::updateReady() { ready_.set_visible(found_ && !trailing_ && !progress_); }

EncoderStatusRow::EncoderStatusRow(std::function<void()> onRetry)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12),
      onRetry_(std::move(onRetry)),
      readyIcon_(Gtk::manage(new MaterialIcon("check_circle", 20, kSuccessGreen))),
      failedIcon_(Gtk::manage(new MaterialIcon("error_outline", 20, kWarningOrange))) {
  set_margin_top(10);
  spinner_.set_size_request(20, 20);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  spinner_.set_no_show_all(true);
  pack_start(spinner_, Gtk::PACK_SHRINK);
  for (auto* icon : {readyIcon_, failedIcon_}) {
    icon->set_valign(Gtk::ALIGN_CENTER);
    icon->set_no_show_all(true);
    pack_start(*icon, Gtk::PACK_SHRINK);
  }
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  texts->pack_start(
      *newLabel(currentTexts().encoderTitle(), {.size = 13, .weight = 700, .color = kWhite}),
      Gtk::PACK_SHRINK);
  line_.set_xalign(0);
  line_.set_line_wrap(true);
  texts->pack_start(line_, Gtk::PACK_SHRINK);
  pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  ready_.set_text(currentTexts().ready());
  styleLabel(ready_, {.size = 13, .weight = 600, .color = kSuccessGreen});
  ready_.set_no_show_all(true);
  pack_start(ready_, Gtk::PACK_SHRINK);
  buildTextButton(retry_, currentTexts().tryAgain());
  retry_.set_no_show_all(true);
  retry_.signal_clicked().connect([this] {
    if (onRetry_) onRetry_();
  });
  pack_start(retry_, Gtk::PACK_SHRINK);
  show_all();
  // Run after show_all so that the spinner, icons, ready label and retry button, all marked
  // no-show-all, get their first visibility from one place.
  setEncoders(AsyncValue<std::vector<VideoEncoder>>::loading());
}

void EncoderStatusRow::setEncoders(const AsyncValue<std::vector<VideoEncoder>>& encoders) {
  // A probe run again (a retry) shows the ring until it answers.
  const bool loading = encoders.isLoading() || encoders.isRefreshing();
  const auto* list = encoders.valueOrNull();
  // A refresh may still carry the previous list, so loading is ruled out first. An empty list
  // counts as failed, the same as no value, and front() below is reached only when this is true.
  const bool ready = !loading && list && !list->empty();
  spinner_.set_visible(loading);
  if (loading) {
    // The spinner is stopped as well as hidden, so it does not keep animating unseen.
    spinner_.start();
  } else {
    spinner_.stop();
  }
  readyIcon_->set_visible(ready);
  failedIcon_->set_visible(!loading && !ready);
  const auto& texts = currentTexts();
  const auto text = loading ? texts.encoderChecking()
                    : ready ? texts.encoderInUse(std::string(videoEncoderLabel(list->front())))
                            : texts.encoderNoneWorking();
  // Unchanged text: setting a label's text or style lays the page out again.
  if (text == line_.get_text()) return;
  line_.set_text(text);
  styleLabel(line_, {.size = 12,
                     .weight = 400,
                     .color = loading || ready ? kWhite.withOpacity(0.54) : kWarningOrange});
  // Reached only when the text has changed. A new state therefore needs a text of its own, or
  // these two would keep the visibility of the state before it.
  ready_.set_visible(ready);
  retry_.set_visible(!ready && !loading);
}

FolderRow::FolderRow(const std::string& label, std::optional<std::string> placeholder,
                     std::function<void()> onChange, FreeSpace freeSpace)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12),
      placeholder_(std::move(placeholder)),
      onChange_(std::move(onChange)),
      askFreeSpace_(freeSpace ? std::move(freeSpace) : FreeSpace(freeDiskSpace)) {
  set_margin_top(10);
  auto* icon = Gtk::manage(new MaterialIcon("folder", 20, kWhite.withOpacity(0.54)));
  icon->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*icon, Gtk::PACK_SHRINK);
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  texts->pack_start(*newLabel(label, {.size = 13, .weight = 600, .color = kWhite}),
                    Gtk::PACK_SHRINK);
  styleLabel(path_, {.size = 12, .weight = 400, .color = kWhite.withOpacity(0.54)});
  path_.set_xalign(0);
  path_.set_line_wrap(true);
  // Paths often have no spaces to break at, so lines break at any character; what does not fit
  // into two lines ends in an ellipsis.
  path_.set_line_wrap_mode(Pango::WRAP_CHAR);
  path_.set_lines(2);
  path_.set_ellipsize(Pango::ELLIPSIZE_END);
  // Without a width request an ellipsized label asks for almost nothing;
  // the row gives it the free width.
  path_.set_width_chars(1);
  texts->pack_start(path_, Gtk::PACK_SHRINK);
  styleLabel(freeSpace_, {.size = 12, .weight = 400, .color = kWhite.withOpacity(0.38)});
  freeSpace_.set_xalign(0);
  freeSpace_.set_no_show_all(true);
  texts->pack_start(freeSpace_, Gtk::PACK_SHRINK);
  pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  buildTextButton(reset_, currentTexts().reset());
  reset_.set_no_show_all(true);
  reset_.signal_clicked().connect([this] {
    if (onReset_) onReset_();
  });
  pack_start(reset_, Gtk::PACK_SHRINK);
  buildTextButton(change_, currentTexts().change());
  change_.signal_clicked().connect([this] {
    if (onChange_) onChange_();
  });
  pack_start(change_, Gtk::PACK_SHRINK);
  show_all();
  // pathValue_ starts empty, so a first setPath without a path returns early and would never set
  // the placeholder.
  path_.set_text(placeholder_.value_or(""));
}

// Makes the generation differ from the one held by any pending answer, which then returns without
// touching the destroyed row.
FolderRow::~FolderRow() { ++*generation_; }

void FolderRow::setPath(const std::optional<std::string>& path) {
  // The same path again neither lays out the label nor repeats the disk query.
  if (path == pathValue_) return;
  pathValue_ = path;
  path_.set_text(path ? *path : placeholder_.value_or(""));
  refreshFreeSpace();
}

void FolderRow::setOnReset(std::function<void()> onReset) {
  // An empty function takes the callback away and hides the button, so reset is offered only while
  // there is something to run.
  onReset_ = std::move(onReset);
  reset_.set_visible(static_cast<bool>(onReset_));
}

// Each call numbers its query and only the latest answer is shown. If path A is asked as 4 and
// path B as 5, A's late answer finds 5 in the counter and is dropped. The number rises even when
// there is no path, so clearing the path also cancels what is pending.
void FolderRow::refreshFreeSpace() {
  const int generation = ++*generation_;
  // Hidden until the answer arrives, so the figure for the old path never stands beside the new
  // one. It stays hidden if the query fails or yields no value.
  freeSpace_.hide();
  if (!pathValue_) return;
  runInBackground(
      [ask = askFreeSpace_, path = *pathValue_] { return ask(path); },
      [this, counter = generation_, generation](Result<std::optional<int64_t>> answer) {
        if (*counter != generation) return;  // an older path, or the row is gone
        if (!answer.ok() || !answer.value()) return;
        freeSpace_.set_text(currentTexts().storageFreeSpace(formatBytes(*answer.value())));
        freeSpace_.show();
      });
}

}  // namespace tandrel
