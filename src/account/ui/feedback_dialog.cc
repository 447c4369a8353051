/*
 * Builds the feedback form and sends its contents from a worker while the dialog stays open. A
 * press on the send button arrives in confirmAllowed(), which validates, starts send() and refuses
 * to close. When the request succeeds, the callback sets sent_ and calls accept(), and answered()
 * then reports the success near the widget that opened the dialog. A failure brings the buttons
 * back and shows the error line, with the texts kept. The shared alive_ flag guards the callback
 * against a dialog destroyed in the meantime.
 */
#include "account/ui/feedback_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/scrolledwindow.h>

#include "account/account_providers.h"
#include "account/cloud_api_client.h"
#include "account/diagnostics_report.h"
#include "account/ui/report_problem.h"
#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/text_style.h"
#include "controls/ui/weak_widget.h"
#include "core/app_failure.h"
#include "core/app_paths.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/main_loop.h"
#include "core/shell_providers.h"
#include "core/trim_white_space.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

// Fills the menu and also maps a chosen row back to its kind, so a kind left out here could not be
// selected.
constexpr FeedbackCategory kCategories[] = {FeedbackCategory::bug, FeedbackCategory::feature,
                                            FeedbackCategory::question, FeedbackCategory::other};

const char* iconOf(FeedbackCategory category) {
  switch (category) {
    case FeedbackCategory::bug:
      return "bug_report";
    case FeedbackCategory::feature:
      return "lightbulb_outline";
    case FeedbackCategory::question:
      return "help_outline";
    case FeedbackCategory::other:
      return "chat_bubble_outline";
  }
  return "chat_bubble_outline";
}

std::string labelOf(FeedbackCategory category) {
  const auto& texts = currentTexts();
  switch (category) {
    case FeedbackCategory::bug:
      return texts.feedbackCategoryBug();
    case FeedbackCategory::feature:
      return texts.feedbackCategoryFeature();
    case FeedbackCategory::question:
      return texts.feedbackCategoryQuestion();
    case FeedbackCategory::other:
      return texts.feedbackCategoryOther();
  }
  return {};
}

// The no-show-all flag keeps the label hidden through the show_all() that ends the constructor;
// validate() and send() show it explicitly when needed.
void styleError(Gtk::Label& label) {
  label.set_xalign(0);
  label.set_line_wrap(true);
  styleLabel(label, {12, 400, kErrorColor});
  label.set_no_show_all(true);
}

}  // namespace

// The names are both the value sent with the request and the row ids of the menu, so they must
// stay distinct and untranslated.
std::string feedbackCategoryName(FeedbackCategory category) {
  switch (category) {
    case FeedbackCategory::bug:
      return "bug";
    case FeedbackCategory::feature:
      return "feature";
    case FeedbackCategory::question:
      return "question";
    case FeedbackCategory::other:
      return "other";
  }
  return "other";
}

FeedbackDialog::FeedbackDialog(Gtk::Widget& context, tandrel::Container& container,
                               FeedbackCategory category)
    : SharedDialog(context, currentTexts().feedbackTitle(), currentTexts().feedbackSendButton(),
                   false),
      container_(container),
      context_(context),
      category_(category) {
  set_name("feedback-dialog");
  const auto& texts = currentTexts();
  auto* tile = Gtk::make_managed<Gtk::Box>();
  tile->get_style_context()->add_class("feedback-title-tile");
  tile->set_size_request(32, 32);
  auto* forum = Gtk::make_managed<MaterialIcon>("forum", 18, kWhite);
  forum->set_halign(Gtk::ALIGN_CENTER);
  forum->set_valign(Gtk::ALIGN_CENTER);
  tile->pack_start(*forum, Gtk::PACK_EXPAND_WIDGET);
  setTitleIcon(*tile);

  // The send button: its icon, or the ring while sending, before the label.
  auto& send = confirmButton();
  const std::string sendLabel = send.get_label();
  send.remove();
  auto* sendRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  sendIcon_ = Gtk::make_managed<MaterialIcon>("send", 16);
  sendRow->pack_start(*sendIcon_, Gtk::PACK_SHRINK);
  sendRing_.set_size_request(16, 16);
  // Keeps the ring out of both show_all() calls, so it first appears when setSending(true) makes
  // it visible.
  sendRing_.set_no_show_all(true);
  sendRow->pack_start(sendRing_, Gtk::PACK_SHRINK);
  sendRow->pack_start(*Gtk::make_managed<Gtk::Label>(sendLabel), Gtk::PACK_SHRINK);
  sendRow->set_halign(Gtk::ALIGN_CENTER);
  send.add(*sendRow);
  sendRow->show_all();
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_propagate_natural_height(true);
  scroller->set_max_content_height(560);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  column->set_size_request(kMaxWidth - 48, -1);

  auto* intro = Gtk::make_managed<Gtk::Label>(texts.feedbackIntro());
  intro->set_xalign(0);
  intro->set_line_wrap(true);
  styleLabel(*intro, {13, 400, kSecondaryColor});
  column->pack_start(*intro, Gtk::PACK_SHRINK);

  auto* kindLabel = Gtk::make_managed<Gtk::Label>(texts.feedbackCategoryLabel());
  kindLabel->set_xalign(0);
  column->pack_start(*kindLabel, Gtk::PACK_SHRINK);
  kindModel_ = Gtk::ListStore::create(kindColumns_);
  for (const FeedbackCategory kind : kCategories) {
    auto row = *kindModel_->append();
    row[kindColumns_.name] = feedbackCategoryName(kind);
    row[kindColumns_.icon] = iconOf(kind);
    row[kindColumns_.label] = labelOf(kind);
  }
  kinds_.set_model(kindModel_);
  // Lets the menu be read and set by category name instead of by row number, which the calls to
  // get_active_id() and set_active_id() below rely on.
  kinds_.set_id_column(kindColumns_.name.index());
  // The icon font turns each icon's name into its glyph.
  auto* iconCell = Gtk::make_managed<Gtk::CellRendererText>();
  iconCell->property_font() = "Material Icons 16";
  kinds_.pack_start(*iconCell, false);
  kinds_.add_attribute(iconCell->property_text(), kindColumns_.icon);
  auto* labelCell = Gtk::make_managed<Gtk::CellRendererText>();
  kinds_.pack_start(*labelCell, true);
  kinds_.add_attribute(labelCell->property_text(), kindColumns_.label);
  // Selected before the handler is connected, so the first selection does not run setCategory();
  // category_ and the diagnostics box get their first values separately.
  kinds_.set_active_id(feedbackCategoryName(category));
  // Choosing a row calls setCategory(), which selects the same id again. GTK emits no change for a
  // row that is already active, so the two do not call each other endlessly.
  kinds_.signal_changed().connect([this] {
    for (const FeedbackCategory kind : kCategories) {
      if (kinds_.get_active_id() == feedbackCategoryName(kind)) setCategory(kind);
    }
  });
  column->pack_start(kinds_, Gtk::PACK_SHRINK);

  auto* subjectLabel = Gtk::make_managed<Gtk::Label>(texts.feedbackSubject());
  subjectLabel->set_xalign(0);
  column->pack_start(*subjectLabel, Gtk::PACK_SHRINK);
  subject_.set_placeholder_text(texts.feedbackSubjectHint());
  subject_.set_max_length(kSubjectLimit);
  column->pack_start(subject_, Gtk::PACK_SHRINK);
  subjectRequired_.set_text(texts.feedbackRequired());
  styleError(subjectRequired_);
  column->pack_start(subjectRequired_, Gtk::PACK_SHRINK);

  auto* descriptionLabel = Gtk::make_managed<Gtk::Label>(texts.feedbackDescription());
  descriptionLabel->set_xalign(0);
  column->pack_start(*descriptionLabel, Gtk::PACK_SHRINK);
  description_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  description_.set_accepts_tab(false);
  description_.set_tooltip_text(texts.feedbackDescriptionHint());
  // At most 5,000 characters: longer input is cut where it was inserted.
  description_.get_buffer()->signal_changed().connect([this] {
    auto buffer = description_.get_buffer();
    // The cut falls at the end of the text, not at the cursor: pasting 10 characters into the
    // middle of 4,995 makes 5,005, and the last 5 are dropped. Erasing emits the signal again, but
    // the count is then 5,000 and the handler stops.
    if (buffer->get_char_count() > kDescriptionLimit) {
      buffer->erase(buffer->get_iter_at_offset(kDescriptionLimit), buffer->end());
    }
  });
  auto* descriptionFrame = Gtk::make_managed<Gtk::ScrolledWindow>();
  descriptionFrame->set_shadow_type(Gtk::SHADOW_IN);
  descriptionFrame->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // The field starts at 90 pixels, grows with its text up to 180, and scrolls beyond that.
  descriptionFrame->set_min_content_height(5 * 18);
  descriptionFrame->set_max_content_height(10 * 18);
  descriptionFrame->set_propagate_natural_height(true);
  descriptionFrame->add(description_);
  column->pack_start(*descriptionFrame, Gtk::PACK_SHRINK);
  descriptionRequired_.set_text(texts.feedbackRequired());
  styleError(descriptionRequired_);
  column->pack_start(descriptionRequired_, Gtk::PACK_SHRINK);

  diagnostics_.set_label(texts.feedbackIncludeDiagnostics());
  diagnostics_.set_active(category == FeedbackCategory::bug);
  column->pack_start(diagnostics_, Gtk::PACK_SHRINK);
  styleError(error_);
  error_.set_name("feedback-error");
  column->pack_start(error_, Gtk::PACK_SHRINK);

  scroller->add(*column);
  body().pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

// The flag goes down first, so a send that finishes later leaves the dead dialog alone.
// answerIfOpen() is called here because, once the base destructor runs, virtual calls no longer
// reach this class's overrides.
FeedbackDialog::~FeedbackDialog() {
  *alive_ = false;
  answerIfOpen();
}

// Sets the diagnostics box anew for each kind, on for a bug and off otherwise, so a tick made by
// hand lasts only until the kind changes.
void FeedbackDialog::setCategory(FeedbackCategory category) {
  category_ = category;
  kinds_.set_active_id(feedbackCategoryName(category));
  diagnostics_.set_active(category == FeedbackCategory::bug);
}

// Both fields are checked before returning, so both error lines are up to date after one press.
// Text of white space alone counts as empty, but trimming serves only the check: send() passes the
// texts as typed.
bool FeedbackDialog::validate() {
  const bool subjectOk = !trimWhiteSpace(subject_.get_text().raw()).empty();
  const bool descriptionOk = !trimWhiteSpace(description_.get_buffer()->get_text().raw()).empty();
  subjectRequired_.set_visible(!subjectOk);
  descriptionRequired_.set_visible(!descriptionOk);
  return subjectOk && descriptionOk;
}

// Returns false on the press that starts the send, which keeps the dialog open, and true only once
// sent_ is set. A press during a send starts no second request.
bool FeedbackDialog::confirmAllowed() {
  if (sent_) return true;
  if (!sending_ && validate()) send();
  return false;
}

void FeedbackDialog::setSending(bool sending) {
  sending_ = sending;
  cancelButton().set_sensitive(!sending);
  confirmButton().set_sensitive(!sending);
  sendIcon_->set_visible(!sending);
  sendRing_.set_visible(sending);
  if (sending) {
    sendRing_.start();
  } else {
    sendRing_.stop();
  }
}

// Reads settings, widgets and the toolkit version here, before the worker starts, because GTK
// widgets belong to the main thread. The worker gets copies and builds the diagnostics report
// itself, so that work does not block the window.
void FeedbackDialog::send() {
  const std::string locale = container_.read(settingsProvider).locale;
  const auto logs = container_.read(appPathsProvider).logsDir();
  std::shared_ptr<const CloudApiClient> client;
  try {
    client = container_.read(cloudApiClientProvider);
  } catch (...) {
    // Without a client nothing is sent; returning before setSending(true) leaves the buttons
    // usable.
    error_.set_text(userMessageOf(std::current_exception()));
    error_.show();
    return;
  }
  const bool withDiagnostics = diagnostics_.get_active();
  const std::string category = feedbackCategoryName(category_);
  const std::string subject = subject_.get_text();
  const std::string body = description_.get_buffer()->get_text();
  setSending(true);
  error_.hide();
  runInBackground(
      [=, toolkit = toolkitVersionText()] {
        const std::string diagnostics =
            withDiagnostics ? buildDiagnosticsReport(logs, toolkit) : std::string();
        client->sendFeedback(body, category, diagnostics, locale, subject);
      },
      [this, alive = alive_](Result<void> result) {
        // Must come before any use of a member, since this may already point to a destroyed
        // dialog.
        if (!*alive) return;
        setSending(false);
        if (!result.ok()) {
          error_.set_text(userMessageOf(result.error()));
          error_.show();
          return;
        }
        // Set before accept(), so that confirmAllowed() no longer refuses. The dialog deletes
        // itself when closed, so no member may be used after accept().
        sent_ = true;
        accept();
      });
}

// The message goes to the bar nearest the opener, as the dialog itself is closing. It is skipped
// when the opener is gone or unmounted, or has no bar.
void FeedbackDialog::answered(bool confirmed) {
  if (!confirmed) return;
  Gtk::Widget* context = context_.get();
  if (!context || !context_.mounted()) return;
  if (auto* host = MessageBarHost::nearest(*context)) {
    host->showMessage({currentTexts().feedbackSent()});
  }
}

FeedbackDialog* showFeedbackDialog(Gtk::Widget& context, Container& container,
                                   FeedbackCategory category) {
  // The dialog owns itself, so callers must neither delete the returned pointer nor use it after
  // the dialog closes.
  auto* dialog = new FeedbackDialog(context, container, category);
  dialog->present();
  return dialog;
}

}  // namespace tandrel
