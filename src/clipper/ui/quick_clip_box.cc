/*
 * Binds a multi-line text field to the model's quick text in both directions. An edit goes to the
 * model from the buffer's changed signal; what the model holds comes back through update, which
 * rewrites the field, the error lines and the source dropdown only where they differ. While the
 * box writes to its own widgets updating_ is set, so that those changes are not sent to the model
 * as the user's. The buttons only ask the model to apply the text.
 */
#include "clipper/ui/quick_clip_box.h"

#include <pangomm/layout.h>

#include <utility>

#include "clipper/clipper_screen_model.h"
#include "controls/brand_colors.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/text_style.h"

namespace tandrel {

namespace {

constexpr int kQuickBoxMinLines = 4;
constexpr int kQuickBoxMaxLines = 8;
constexpr double kQuickBoxFontSize = 13;

}  // namespace

std::string quickClipExample(bool severalSources) {
  return std::string("Hook 05:00 - 05:05\nClip 1 01:12 - 01:40\n") +
         (severalSources ? "Clip 2 @2 03:02 - 03:30.250" : "Clip 2 03:02 - 03:30.250");
}

QuickClipBox::QuickClipBox(ClipperScreenModel& model, const AppLocalizations& texts)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), model_(model), texts_(texts) {
  set_name("quick-clip-box");

  label_.set_xalign(0);
  label_.set_line_wrap(true);
  styleLabel(label_, {.size = 12, .color = kSecondaryColor});
  pack_start(label_, Gtk::PACK_SHRINK);

  // Monospace 13 px, so the columns of times line up.
  view_.set_name("quick-clip-text");
  view_.set_monospace(true);
  view_.get_style_context()->add_class("quick-clip-text");
  view_.set_wrap_mode(Gtk::WRAP_NONE);
  view_.set_accepts_tab(false);
  view_.set_left_margin(8);
  view_.set_right_margin(8);
  view_.set_top_margin(6);
  view_.set_bottom_margin(6);
  auto measure = view_.create_pango_layout("Ag");
  Pango::FontDescription font("Monospace");
  // Pango takes absolute sizes in units of 1/PANGO_SCALE pixel, hence the factor.
  font.set_absolute_size(kQuickBoxFontSize * PANGO_SCALE);
  measure->set_font_description(font);
  const int lineHeight = measure->get_pixel_logical_extents().get_height();
  scroller_.set_shadow_type(Gtk::SHADOW_IN);
  scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  scroller_.set_min_content_height(kQuickBoxMinLines * lineHeight + 12);
  scroller_.set_max_content_height(kQuickBoxMaxLines * lineHeight + 12);
  scroller_.set_propagate_natural_height(true);
  scroller_.add(view_);
  field_.add(scroller_);
  hint_.set_name("quick-clip-hint");
  hint_.set_xalign(0);
  hint_.set_valign(Gtk::ALIGN_START);
  hint_.set_halign(Gtk::ALIGN_START);
  hint_.set_margin_start(10);
  hint_.set_margin_top(7);
  hint_.get_style_context()->add_class("dim-label");
  hint_.get_style_context()->add_class("quick-clip-text");
  field_.add_overlay(hint_);
  // The hint lies over the text view; without this a click on it would not reach the view.
  field_.set_overlay_pass_through(hint_, true);
  // Keeps the show_all below from revealing the hint over existing text.
  hint_.set_no_show_all(true);
  pack_start(field_, Gtk::PACK_SHRINK);
  // Replacing the buffer's text deletes and then inserts, so this can run with an empty text in
  // between; updating_ keeps that from reaching the model.
  view_.get_buffer()->signal_changed().connect([this] {
    const std::string now = text();
    hint_.set_visible(now.empty());
    if (!updating_) model_.setQuickText(now);
  });

  errors_.set_name("quick-clip-errors");
  errors_.set_no_show_all(true);
  pack_start(errors_, Gtk::PACK_SHRINK);

  buttons_.set_halign(Gtk::ALIGN_END);
  replace_.set_name("quick-clip-replace");
  replace_.set_relief(Gtk::RELIEF_NONE);
  replace_.signal_clicked().connect([this] { model_.applyQuickText(true); });
  buttons_.pack_start(replace_, Gtk::PACK_SHRINK);
  append_ = Gtk::make_managed<AccentButton>(
      texts_.add(), "add", [this] { model_.applyQuickText(false); }, true);
  append_->set_name("quick-clip-append");
  buttons_.pack_start(*append_, Gtk::PACK_SHRINK);
  pack_start(buttons_, Gtk::PACK_SHRINK);

  // Comes before update, which then decides on the parts that show_all leaves hidden.
  show_all();
  update(clipper_parts::all);
}

std::string QuickClipBox::text() const { return view_.get_buffer()->get_text(); }

void QuickClipBox::update(unsigned parts) {
  if (parts & (clipper_parts::sources | clipper_parts::quickBox)) showSources();
  if (parts & clipper_parts::quickBox) {
    showText();
    showErrors();
  }
}

void QuickClipBox::showSources() {
  const auto& sources = model_.sources();
  const bool several = sources.size() >= 2;
  // several_ starts unset, so the first call sets the texts in either case; later ones do so only
  // when the count crosses two.
  if (several_ != several) {
    several_ = several;
    label_.set_text(several ? texts_.segmentListMultiSourceHint()
                            : texts_.segmentListOneSourceHint());
    hint_.set_text(quickClipExample(several));
    replace_.set_label(several ? texts_.replaceSourcesSegments() : texts_.replaceAllSegments());
    replace_.set_tooltip_text(several ? texts_.replaceSourcesSegmentsHint()
                                      : texts_.replaceAllSegmentsHint());
  }
  if (!several) {
    if (dropdown_) {
      // gtkmm keeps a managed widget alive after its removal from a container, so it has to be
      // deleted here.
      remove(*dropdown_);
      delete dropdown_;
      dropdown_ = nullptr;
      items_.clear();
    }
    return;
  }
  const std::string current = model_.quickTargetAssetId().value_or("");
  auto items = sourceMenuItems(sources);
  LabeledDropdown<std::string>::Options options;
  for (const SourceMenuItem& item : items) options.emplace_back(item.assetId, item.text);
  // Covers the building and filling of the dropdown, so a value set here is not taken for a choice
  // of source.
  updating_ = true;
  if (!dropdown_) {
    dropdown_ = Gtk::make_managed<LabeledDropdown<std::string>>(texts_.sourceForLinesWithoutAt(),
                                                                current, std::move(options),
                                                                [this](const std::string& assetId) {
                                                                  if (!updating_)
                                                                    model_.chooseSource(assetId);
                                                                });
    pack_start(*dropdown_, Gtk::PACK_SHRINK);
    // pack_start puts it last; it belongs above the label.
    reorder_child(*dropdown_, 0);
    dropdown_->show_all();
  } else {
    if (items != items_) dropdown_->setOptions(std::move(options));
    // A source that is not analysed shows no value.
    dropdown_->setValue(current);
  }
  items_ = std::move(items);
  dropdown_->set_name("quick-source-" + current);
  updating_ = false;
}

void QuickClipBox::showText() {
  // An edit that comes back from the model is equal and is left alone; setting it again would lose
  // the cursor's place.
  if (text() != model_.quickText()) {
    updating_ = true;
    view_.get_buffer()->set_text(model_.quickText());
    updating_ = false;
  }
  // Needed even when the text was equal, since no changed signal has set the hint then, as at the
  // first showing of an empty text.
  hint_.set_visible(model_.quickText().empty());
}

void QuickClipBox::showErrors() {
  // Without a parse the list stays empty, which clears the lines of an earlier one.
  std::vector<QuickClipError> errors;
  if (model_.quickParse()) errors = model_.quickParse()->errors;
  if (errors == shownErrors_) return;
  shownErrors_ = errors;
  for (Gtk::Widget* child : errors_.get_children()) {
    errors_.remove(*child);
    delete child;
  }
  for (const QuickClipError& error : errors) {
    auto* line = Gtk::make_managed<Gtk::Label>(texts_.lineError(error.lineNumber, error.message));
    line->set_xalign(0);
    line->set_line_wrap(true);
    styleLabel(*line, {.size = 12, .color = kErrorColor});
    errors_.pack_start(*line, Gtk::PACK_SHRINK);
    line->show();
  }
  errors_.set_visible(!errors.empty());
}

// Formats the errors in the same way as the labels, from the list they were built from.
std::vector<std::string> QuickClipBox::errorTexts() const {
  std::vector<std::string> out;
  for (const QuickClipError& error : shownErrors_) {
    out.push_back(texts_.lineError(error.lineNumber, error.message));
  }
  return out;
}

}  // namespace tandrel
