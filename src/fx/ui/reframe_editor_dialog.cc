/*
 * Lets the user choose how a clip or overlay is reframed and hands back a planned result. The
 * widgets hold no decisions: their handlers write into state_, which reports each change to
 * refresh(), and refresh() sets what is visible, enabled and shown. Confirming takes two passes,
 * since the first starts the planning and the second, made when the result has arrived, closes the
 * dialog. answered() ends the exchange by stopping the state and calling the caller's callback.
 */
#include "fx/ui/reframe_editor_dialog.h"

#include <gtkmm.h>

#include <string>
#include <utility>
#include <vector>

#include "controls/ui/material_icon.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/toggle_row.h"
#include "l10n/app_localizations.h"

namespace tandrel {
namespace {

constexpr int kReframeDialogWidth = 440;

// The title reuses the menu entry's text without its ellipsis, so "Crop…" becomes "Crop". The
// character takes several bytes in UTF-8, hence erasing by the string's size and not by one.
std::string reframeDialogTitle(std::string text) {
  static const std::string kEllipsis = "…";
  for (auto at = text.find(kEllipsis); at != std::string::npos; at = text.find(kEllipsis)) {
    text.erase(at, kEllipsis.size());
  }
  return text;
}

Gtk::Label* reframeDialogHeading(Gtk::Box& box, const std::string& text) {
  auto* heading = Gtk::make_managed<Gtk::Label>(text);
  heading->set_xalign(0);
  heading->get_style_context()->add_class("dim-label");
  box.pack_start(*heading, Gtk::PACK_SHRINK);
  return heading;
}

// Puts an icon before the label of a segment of the choice.
void addSegmentIcon(Gtk::ToggleButton* button, const char* icon) {
  // An overlay's choice has no autoFaceMulti segment, yet the constructor asks for its icon in
  // either case, so a null button is skipped.
  if (!button) return;
  const std::string label = button->get_label();
  // A button holds a single child, so the plain label has to go before the row with icon and text
  // can be added.
  button->remove();
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  row->set_halign(Gtk::ALIGN_CENTER);
  row->pack_start(*Gtk::make_managed<MaterialIcon>(icon, 16), Gtk::PACK_SHRINK);
  auto* text = Gtk::make_managed<Gtk::Label>(label);
  text->set_ellipsize(Pango::ELLIPSIZE_END);
  row->pack_start(*text, Gtk::PACK_SHRINK);
  button->add(*row);
  // The visible label may be cut off with an ellipsis; the tooltip carries the full text.
  button->set_tooltip_text(label);
}

// Puts a caption above the entry. The starting text is set before the caller connects to the
// entry's change signal, so it is not fed back into the state.
Gtk::Entry* rangeEntry(Gtk::Box& row, const std::string& label, const std::string& text,
                       const char* name) {
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* caption = Gtk::make_managed<Gtk::Label>(label);
  caption->set_xalign(0);
  caption->get_style_context()->add_class("body-small");
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  entry->set_name(name);
  entry->set_text(text);
  // Enter in the field triggers the default response, which the constructor sets to accept.
  entry->set_activates_default(true);
  entry->set_width_chars(10);
  caption->set_mnemonic_widget(*entry);
  column->pack_start(*caption, Gtk::PACK_SHRINK);
  column->pack_start(*entry, Gtk::PACK_SHRINK);
  row.pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
  return entry;
}

}  // namespace

ReframeEditorDialog::ReframeEditorDialog(
    Gtk::Widget& context, ReframeEditorRequest request, SegmentReframePlanner planner,
    std::function<void(std::optional<ReframeEditorResult>)> onResult)
    : SharedDialog(context, reframeDialogTitle(AppLocalizations::of(context).advanceCropMenu()),
                   AppLocalizations::of(context).apply(), false),
      state_(std::move(request), std::move(planner)),
      onResult_(std::move(onResult)) {
  set_name("reframe-editor-dialog");
  const auto texts = AppLocalizations::of(context);
  const bool overlay = state_.request().overlay;
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  content->set_size_request(kReframeDialogWidth, -1);
  body().pack_start(*content, Gtk::PACK_EXPAND_WIDGET);

  // For an overlay the range widgets are not made, so refresh() checks range_ and rangeFields_
  // before using them.
  if (!overlay) {
    reframeDialogHeading(*content, texts.faceCropRange());
    range_ = Gtk::make_managed<SegmentedChoice<bool>>(
        std::vector<std::pair<bool, std::string>>{{true, texts.faceCropWholeClip()},
                                                  {false, texts.faceCropCustomRange()}},
        state_.wholeClip(), [this](const bool& whole) { state_.setWholeClip(whole); });
    range_->set_name("reframe-range");
    content->pack_start(*range_, Gtk::PACK_SHRINK);
    auto* fields = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    from_ = rangeEntry(*fields, texts.faceCropRangeFrom(), state_.fromText(), "reframe-from");
    to_ = rangeEntry(*fields, texts.faceCropRangeTo(), state_.toText(), "reframe-to");
    fromChanged_ =
        from_->signal_changed().connect([this] { state_.setFromText(from_->get_text()); });
    toChanged_ = to_->signal_changed().connect([this] { state_.setToText(to_->get_text()); });
    fields->show_all();
    // Set after the row's own show_all(), which would do nothing with the flag on. From here the
    // children are visible, and the content->show_all() at the end leaves the row itself to
    // refresh(). The pan switch and the busy row follow the same order.
    fields->set_no_show_all(true);
    rangeFields_ = fields;
    content->pack_start(*fields, Gtk::PACK_SHRINK);
  }

  reframeDialogHeading(*content, texts.faceCropMode());
  std::vector<std::pair<ReframeMode, std::string>> modes{
      {ReframeMode::center, texts.reframeCenter()},
      {ReframeMode::autoFace, texts.reframeFollowFace()}};
  // The split over several faces is offered for clips only.
  if (!overlay) modes.emplace_back(ReframeMode::autoFaceMulti, texts.reframeMultipleFacesSplit());
  mode_ = Gtk::make_managed<SegmentedChoice<ReframeMode>>(
      modes, state_.mode(), [this](const ReframeMode& mode) { state_.setMode(mode); });
  mode_->set_name("reframe-mode");
  addSegmentIcon(mode_->segmentOf(ReframeMode::center), "crop_portrait");
  addSegmentIcon(mode_->segmentOf(ReframeMode::autoFace), "face");
  addSegmentIcon(mode_->segmentOf(ReframeMode::autoFaceMulti), "people");
  content->pack_start(*mode_, Gtk::PACK_SHRINK);

  pan_ = Gtk::make_managed<ToggleRow>(texts.faceCropSmoothPan(), std::nullopt,
                                      state_.panBetweenFaces(),
                                      [this](bool on) { state_.setPanBetweenFaces(on); });
  pan_->set_name("reframe-pan");
  pan_->show_all();
  pan_->set_no_show_all(true);
  content->pack_start(*pan_, Gtk::PACK_SHRINK);

  auto* hint = Gtk::make_managed<Gtk::Label>(texts.faceCropResultHint());
  hint->set_xalign(0);
  hint->set_line_wrap(true);
  // Keeps a long text from widening the dialog: the label asks for very little width and wraps
  // within what the column gives it. The error label does the same.
  hint->set_max_width_chars(1);
  hint->get_style_context()->add_class("body-small");
  hint->get_style_context()->add_class("dim-label");
  content->pack_start(*hint, Gtk::PACK_SHRINK);

  auto* busy = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  auto* analysing = Gtk::make_managed<Gtk::Label>(texts.faceCropAnalysing());
  analysing->set_xalign(0);
  busy->pack_start(*analysing, Gtk::PACK_SHRINK);
  progressBar_ = Gtk::make_managed<Gtk::ProgressBar>();
  progressBar_->set_name("reframe-progress");
  busy->pack_start(*progressBar_, Gtk::PACK_SHRINK);
  busy->show_all();
  busy->set_no_show_all(true);
  busyRow_ = busy;
  content->pack_start(*busy, Gtk::PACK_SHRINK);

  error_ = Gtk::make_managed<Gtk::Label>();
  error_->set_name("reframe-error");
  error_->set_xalign(0);
  error_->set_line_wrap(true);
  error_->set_max_width_chars(1);
  error_->get_style_context()->add_class("reframe-editor-error");
  error_->set_no_show_all(true);
  content->pack_start(*error_, Gtk::PACK_SHRINK);

  set_default_response(Gtk::RESPONSE_ACCEPT);
  // Escape cancels a planning and keeps the dialog, else closes it; handled
  // here so it never reaches the window's close path while planning.
  signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (event->keyval != GDK_KEY_Escape) return false;
        if (state_.busy()) {
          state_.cancel();
        } else {
          dismiss();
        }
        return true;
      },
      false);
  // Returning true marks the close request as handled, so GTK does not destroy the window by
  // default.
  signal_delete_event().connect([](GdkEventAny*) { return true; });

  // Connected once all widgets exist, because refresh() uses mode_, pan_, busyRow_ and error_
  // without checking them.
  state_.setOnChanged([this] { refresh(); });
  state_.setOnResult([this](ReframeEditorResult result) {
    // Stored before accept(), so that confirmAllowed() finds a result and lets the dialog close.
    result_ = std::move(result);
    accept();
  });
  content->show_all();
  refresh();
}

// The answer has to be given while this class's members still exist, because answered() uses
// state_ and onResult_.
ReframeEditorDialog::~ReframeEditorDialog() { answerIfOpen(); }

// Copies the whole state into the widgets on each change. While a planning runs, the inputs and
// the confirm button are disabled, so neither the request nor a second planning can be set off
// from them.
void ReframeEditorDialog::refresh() {
  const bool busy = state_.busy();
  if (range_) range_->set_sensitive(!busy);
  if (rangeFields_) {
    rangeFields_->set_visible(!state_.wholeClip());
    rangeFields_->set_sensitive(!busy);
  }
  mode_->set_sensitive(!busy);
  mode_->select(state_.mode());
  pan_->set_visible(state_.showsPanSwitch());
  pan_->set_sensitive(!busy);
  busyRow_->set_visible(busy);
  // A planning that has reported no progress yet shows an empty bar.
  progressBar_->set_fraction(state_.progress().value_or(0.0));
  confirmButton().set_sensitive(!busy);
  const auto& error = state_.errorText();
  error_->set_text(error.value_or(""));
  error_->set_visible(error.has_value());
}

// The first confirmation has no result yet: it starts the planning and keeps the dialog open. If
// the planning fails or is cancelled, result_ stays empty and the next confirmation plans again.
bool ReframeEditorDialog::confirmAllowed() {
  if (result_) return true;
  state_.apply();
  return false;
}

// Dismissing during a planning cancels it and keeps the dialog; with nothing running, the dialog
// may close.
bool ReframeEditorDialog::dismissAllowed() {
  if (!state_.busy()) return true;
  state_.cancel();
  return false;
}

void ReframeEditorDialog::answered(bool confirmed) {
  // The dialog goes: a planning still running is cancelled, and the range
  // fields no longer feed the state.
  fromChanged_.disconnect();
  toChanged_.disconnect();
  state_.dispose();
  // The callback is moved out and the member cleared before the call, so a second answer would
  // find nothing to call.
  auto done = std::move(onResult_);
  onResult_ = {};
  // A dismissal passes nullopt, even if a result had already been stored.
  if (done) done(confirmed ? std::move(result_) : std::nullopt);
}

// Returns once the dialog is presented; the choice arrives later through done, with nullopt for a
// dismissal.
void openReframeEditorDialog(Gtk::Widget& context, const ReframeEditorRequest& request,
                             SegmentReframePlanner planner,
                             std::function<void(std::optional<ReframeEditorResult>)> done) {
  auto* dialog = new ReframeEditorDialog(context, request, std::move(planner), std::move(done));
  dialog->present();
}

}  // namespace tandrel
