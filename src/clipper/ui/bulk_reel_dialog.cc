/*
 * Builds a dialog where several reels are written at once, one row of title and clip text per
 * reel, and turns the rows into a plan. An edit in a row calls back into the dialog, which copies
 * the rows' fields into the model and takes the create count from the plan it collects; names,
 * proposed titles and errors flow from the model back to the widgets. Row widgets and model rows
 * are matched by index alone, so an addition or removal has to reach both before the next refresh.
 * On confirmation the model checks the rows, and its plan is kept until the answer is delivered.
 */
#include "clipper/ui/bulk_reel_dialog.h"

#include <gtkmm.h>

#include <algorithm>

#include "clipper/quick_clip_text.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"
#include "l10n/app_localizations.h"

namespace tandrel {
namespace {

constexpr int kLineHeight = 18;  // one line of the 13 px monospace field

// The "@2" tag appears only with several sources, so the example never shows a tag to someone with
// nothing to choose between.
std::string exampleText(bool multiSource) {
  return std::string("Hook 05:00 - 05:05\nClip 1 01:12 - 01:40\n") +
         (multiSource ? "Clip 2 @2 03:02 - 03:30" : "Clip 2 03:02 - 03:30");
}

}  // namespace

BulkReelRow::BulkReelRow(const AppLocalizations& texts, bool multiSource,
                         std::function<void()> onChange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      name_(Gtk::make_managed<Gtk::Label>()),
      title_(Gtk::make_managed<Gtk::Entry>()),
      remove_(Gtk::make_managed<Gtk::Button>()),
      text_(Gtk::make_managed<Gtk::TextView>()),
      hint_(Gtk::make_managed<Gtk::Label>(exampleText(multiSource))),
      errors_(Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2)) {
  set_name("bulk-row");
  // Padding inside the drawn border.
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  inner->set_margin_start(12);
  inner->set_margin_end(12);
  inner->set_margin_top(12);
  inner->set_margin_bottom(12);
  pack_start(*inner, Gtk::PACK_EXPAND_WIDGET);

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  styleLabel(*name_, {.size = 13, .weight = 600});
  header->pack_start(*name_, Gtk::PACK_SHRINK);
  // Named for screen readers; the tooltip says what an empty title does.
  title_->get_accessible()->set_name(texts.reelTitle());
  title_->set_tooltip_text(texts.bulkClipTitleHint());
  title_->signal_changed().connect(onChange);
  header->pack_start(*title_, Gtk::PACK_EXPAND_WIDGET);
  remove_->set_relief(Gtk::RELIEF_NONE);
  remove_->set_valign(Gtk::ALIGN_CENTER);
  remove_->add(*Gtk::make_managed<MaterialIcon>("close", 18));
  nameIconButton(*remove_, texts.bulkClipRemoveRow());
  header->pack_start(*remove_, Gtk::PACK_SHRINK);
  inner->pack_start(*header, Gtk::PACK_SHRINK);

  // The field grows from three to eight lines, then scrolls.
  text_->set_monospace(true);
  text_->get_style_context()->add_class("quick-clip-text");
  text_->set_wrap_mode(Gtk::WRAP_NONE);
  text_->set_accepts_tab(false);
  // Size counts characters, so even a single space or line break hides the hint.
  text_->get_buffer()->signal_changed().connect([this, onChange] {
    hint_->set_visible(text_->get_buffer()->size() == 0);
    onChange();
  });
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  // Three lines give 3 * 18 + 12 = 66 px and eight give 8 * 18 + 12 = 156 px. Between the two the
  // propagated natural height lets the field follow its text.
  scroll->set_min_content_height(3 * kLineHeight + 12);
  scroll->set_max_content_height(8 * kLineHeight + 12);
  scroll->set_propagate_natural_height(true);
  scroll->set_shadow_type(Gtk::SHADOW_NONE);
  scroll->add(*text_);
  // The example shows through while the field is empty.
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->add(*scroll);
  hint_->get_style_context()->add_class("quick-clip-hint");
  hint_->set_halign(Gtk::ALIGN_START);
  hint_->set_valign(Gtk::ALIGN_START);
  hint_->set_xalign(0);
  overlay->add_overlay(*hint_);
  // Without the pass-through the label would take the clicks meant for the text field beneath it.
  overlay->set_overlay_pass_through(*hint_, true);
  inner->pack_start(*overlay, Gtk::PACK_SHRINK);
  inner->pack_start(*errors_, Gtk::PACK_SHRINK);
  // A later show_all() on the row or dialog would otherwise bring the hint back over a filled
  // field. Being left out of show_all(), it needs its own show() here.
  hint_->set_no_show_all(true);
  hint_->show();
}

// Called again for the rows after an addition or removal, since the names end in the index: when
// row 0 goes, "bulk-text-1" becomes "bulk-text-0". The proposed title is only a placeholder, so
// title() stays empty until something is typed.
void BulkReelRow::setPlace(size_t index, const std::string& name,
                           const std::string& proposedTitle) {
  name_->set_text(name);
  title_->set_placeholder_text(proposedTitle);
  title_->set_name("bulk-title-" + std::to_string(index));
  text_->set_name("bulk-text-" + std::to_string(index));
}

void BulkReelRow::setRemovable(bool removable) { remove_->set_sensitive(removable); }

void BulkReelRow::setErrors(const std::vector<std::string>& errors) {
  // Unchanged errors keep their labels, and hasErrors_ already matches them from the call that
  // built them.
  if (errors == shownErrors()) return;
  // get_children() returns a list of its own, so deleting the widgets does not disturb the loop.
  for (Gtk::Widget* child : errors_->get_children()) delete child;
  for (const std::string& error : errors) {
    auto* label = Gtk::make_managed<Gtk::Label>(error);
    label->set_xalign(0);
    label->set_line_wrap(true);
    styleLabel(*label, {.size = 12, .color = kErrorColor});
    errors_->pack_start(*label, Gtk::PACK_SHRINK);
    // New labels start hidden, and errors can arrive long after the dialog's show_all().
    label->show();
  }
  hasErrors_ = !errors.empty();
  // The border is painted by on_draw(), so its colour changes only with a redraw.
  queue_draw();
}

std::string BulkReelRow::title() const { return title_->get_text(); }

std::string BulkReelRow::text() const { return text_->get_buffer()->get_text(); }

// Reads the labels back instead of keeping a second copy, so the comparison in setErrors() is with
// what is really displayed.
std::vector<std::string> BulkReelRow::shownErrors() const {
  std::vector<std::string> out;
  for (const Gtk::Widget* child : errors_->get_children()) {
    if (const auto* label = dynamic_cast<const Gtk::Label*>(child))
      out.push_back(label->get_text());
  }
  return out;
}

bool BulkReelRow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const Rgba border = hasErrors_ ? kErrorColor.withOpacity(0.6) : kWhite.withOpacity(0.12);
  cr->save();
  // A stroke is centred on its path. In a row 300 px wide the path runs from 0.5 to 299.5, so the
  // 1 px line fills whole pixels and stays inside the allocation.
  roundedRectPath(cr, 0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1, 10);
  cr->set_source_rgba(border.r, border.g, border.b, border.a);
  cr->set_line_width(1);
  cr->stroke();
  cr->restore();
  return Gtk::Box::on_draw(cr);
}

BulkReelDialog::BulkReelDialog(Gtk::Widget& context, std::vector<MediaAsset> sources,
                               int existingReelCount, DefaultReelName defaultName,
                               std::function<void(std::optional<BulkReelPlan>)> onResult)
    : SharedDialog(context, AppLocalizations::of(context).manualBulkClip(),
                   AppLocalizations::of(context).bulkClipCreateReels(0), false),
      texts_(AppLocalizations::of(context)),
      model_(std::move(sources), existingReelCount, std::move(defaultName)),
      onResult_(std::move(onResult)),
      rowBox_(Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10)),
      add_(Gtk::make_managed<Gtk::Button>()) {
  const AppLocalizations& texts = texts_;
  set_name("bulk-reel-dialog");
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  content->set_size_request(620, -1);

  if (model_.multiSource()) {
    LabeledDropdown<std::string>::Options options;
    for (const SourceMenuItem& item : sourceMenuItems(model_.sources())) {
      options.emplace_back(item.assetId, item.text);
    }
    dropdown_ = Gtk::make_managed<LabeledDropdown<std::string>>(
        texts.sourceForLinesWithoutAt(), model_.defaultSource(), std::move(options),
        [this](const std::string& assetId) {
          model_.setDefaultSource(assetId);
          refreshCount();
        });
    dropdown_->set_name("bulk-default-source");
    content->pack_start(*dropdown_, Gtk::PACK_SHRINK);
    auto* hint = Gtk::make_managed<Gtk::Label>(texts.bulkClipSourceTagHint());
    hint->set_xalign(0);
    hint->set_line_wrap(true);
    hint->get_style_context()->add_class("body-small");
    hint->set_margin_top(4);
    hint->set_margin_bottom(14);
    content->pack_start(*hint, Gtk::PACK_SHRINK);
  }

  content->pack_start(*rowBox_, Gtk::PACK_SHRINK);
  auto* addContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  addContent->pack_start(*Gtk::make_managed<MaterialIcon>("add", 18), Gtk::PACK_SHRINK);
  addContent->pack_start(*Gtk::make_managed<Gtk::Label>(texts.bulkClipAddReel()), Gtk::PACK_SHRINK);
  add_->add(*addContent);
  add_->set_relief(Gtk::RELIEF_NONE);
  add_->set_halign(Gtk::ALIGN_START);
  add_->set_margin_top(10);
  add_->set_name("bulk-add-row");
  add_->signal_clicked().connect([this] { addRow(); });
  content->pack_start(*add_, Gtk::PACK_SHRINK);

  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->set_propagate_natural_height(true);
  scroll->set_max_content_height(560);
  scroll->add(*content);
  body().pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);

  // The model brings its own starting rows; each needs a widget before refresh() walks both by
  // index.
  for (size_t i = 0; i < model_.rows().size(); ++i) makeRow();
  refresh();
}

// Called here because answered() is virtual: once this destructor is done, a call would no longer
// reach this class's override.
BulkReelDialog::~BulkReelDialog() { answerIfOpen(); }

void BulkReelDialog::on_show() {
  SharedDialog::on_show();
  // Needs at least one row, as front() on an empty list is undefined.
  rows_.front()->titleField().grab_focus();
}

BulkReelRow* BulkReelDialog::makeRow() {
  auto* row =
      Gtk::make_managed<BulkReelRow>(texts_, model_.multiSource(), [this] { refreshCount(); });
  // The handler keeps the pointer, not the index, because indexes shift when an earlier row goes.
  row->removeButton().signal_clicked().connect([this, row] { removeRow(row); });
  rows_.push_back(row);
  rowBox_->pack_start(*row, Gtk::PACK_SHRINK);
  return row;
}

// The model gets its row first, since refresh() asks it about each index in rows_. The new row
// needs its own show_all(), as the dialog's has already run.
void BulkReelDialog::addRow() {
  model_.addRow();
  BulkReelRow* row = makeRow();
  row->show_all();
  refresh();
  row->titleField().grab_focus();
}

void BulkReelDialog::removeRow(BulkReelRow* row) {
  const auto found = std::find(rows_.begin(), rows_.end(), row);
  if (found == rows_.end() || !model_.canRemoveRows()) return;
  // The index has to be taken before the erase, which invalidates the iterator. Removing the
  // second of three rows passes 1, and the third then becomes index 1 on both sides.
  model_.removeRow(static_cast<size_t>(found - rows_.begin()));
  rows_.erase(found);
  // Deleted from the main loop: the click that asked for it is still running.
  rowBox_->remove(*row);
  Glib::signal_idle().connect_once([row] { delete row; });
  refresh();
}

void BulkReelDialog::refresh() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    rows_[i]->setPlace(i, model_.rowName(i), model_.proposedTitle(i));
    rows_[i]->setRemovable(model_.canRemoveRows());
    rows_[i]->setErrors(model_.rowErrors(i));
  }
  refreshCount();
}

// Runs on each edit. It writes to the model and the confirm button but never to the rows' fields,
// so it cannot set off the change signals that call it.
void BulkReelDialog::refreshCount() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    model_.setRowTitle(i, rows_[i]->title());
    model_.setRowText(i, rows_[i]->text());
  }
  const auto count = static_cast<int>(model_.collectPlan().entries.size());
  confirmButton().set_label(texts_.bulkClipCreateReels(count));
}

// Copies the fields once more, so that submit() judges what is on screen, then shows the errors of
// that check. An empty plan_ means the model refused the rows.
bool BulkReelDialog::confirmAllowed() {
  refreshCount();
  plan_ = model_.submit();
  for (size_t i = 0; i < rows_.size(); ++i) rows_[i]->setErrors(model_.rowErrors(i));
  return plan_.has_value();
}

void BulkReelDialog::answered(bool confirmed) {
  if (!onResult_) return;
  // A dismissal passes no plan even if plan_ holds one.
  onResult_(confirmed ? plan_ : std::nullopt);
}

BulkReelDialog* showBulkReelDialog(Gtk::Widget& context, std::vector<MediaAsset> sources,
                                   int existingReelCount, DefaultReelName defaultName,
                                   std::function<void(std::optional<BulkReelPlan>)> onResult) {
  auto* dialog = new BulkReelDialog(context, std::move(sources), existingReelCount,
                                    std::move(defaultName), std::move(onResult));
  // This leads to on_show(), which relies on the rows the constructor has made.
  dialog->show_all();
  dialog->present();
  return dialog;
}

}  // namespace tandrel
