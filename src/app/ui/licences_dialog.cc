/*
 * Shows a list of licence entries beside the text of the selected one. The constructor takes the
 * texts the store already holds and, if one is missing, reads them all on a worker; notices_,
 * texts_ and the list rows share one index. Selecting a row sets selected_ and calls
 * showSelected(), which is called again when the worker's result arrives. closeAndDelete() ends
 * the dialog's life, so it must be created with new.
 */
#include "app/ui/licences_dialog.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>

#include "app/licence_registry.h"
#include "controls/ui/text_style.h"
#include "core/container.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// The separator goes in only once something is there, so "a" and "b" give "a, b" and a single name
// stays bare.
std::string joinedNames(const OpenSourceNotice& notice) {
  std::string joined;
  for (const auto& name : notice.names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

}  // namespace

LicencesDialog::LicencesDialog(Gtk::Widget& context, tandrel::Container& container)
    : store_(container.read(noticeTextStoreProvider)), notices_(licenceNotices()) {
  const auto& texts = currentTexts();
  set_name("licences-dialog");
  set_title(texts.thirdPartyLicenses());
  set_modal(true);
  set_default_size(860, 560);
  // get_toplevel() returns the topmost ancestor even when the context is not inside a window,
  // hence both the cast and the toplevel check.
  if (auto* top = dynamic_cast<Gtk::Window*>(context.get_toplevel());
      top && top->get_is_toplevel()) {
    set_transient_for(*top);
  }

  list_.set_name("licences-list");
  list_.set_selection_mode(Gtk::SELECTION_BROWSE);
  for (const auto& notice : notices_) {
    auto* label = Gtk::make_managed<Gtk::Label>(joinedNames(notice));
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_margin_start(12);
    label->set_margin_end(12);
    label->set_margin_top(7);
    label->set_margin_bottom(7);
    list_.append(*label);
  }
  list_.signal_row_selected().connect([this](Gtk::ListBoxRow* row) {
    // The row is null when the selection is cleared; the text then stays as it was.
    if (row && row->get_index() != selected_) {
      selected_ = row->get_index();
      showSelected();
    }
  });
  auto* names = Gtk::make_managed<Gtk::ScrolledWindow>();
  names->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  names->set_size_request(240, -1);
  names->add(list_);

  view_.set_name("licence-text");
  view_.set_editable(false);
  view_.set_cursor_visible(false);
  view_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  view_.set_monospace(true);
  view_.set_left_margin(16);
  view_.set_right_margin(16);
  view_.set_top_margin(12);
  view_.set_bottom_margin(12);
  auto* text = Gtk::make_managed<Gtk::ScrolledWindow>();
  text->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  text->add(view_);

  auto* panes = Gtk::make_managed<Gtk::Paned>(Gtk::ORIENTATION_HORIZONTAL);
  panes->pack1(*names, false, false);
  panes->pack2(*text, true, false);
  get_content_area()->pack_start(*panes, Gtk::PACK_EXPAND_WIDGET);
  add_button(texts.close(), Gtk::RESPONSE_CLOSE);
  signal_response().connect([this](int) { closeAndDelete(); });

  // What an earlier opening read is shown at once.
  texts_.resize(notices_.size());
  bool complete = true;
  for (std::size_t i = 0; i < notices_.size(); ++i) {
    texts_[i] = store_->loadedTextOf(notices_[i]);
    complete = complete && texts_[i].has_value();
  }
  if (!complete) {
    loading_ = true;
    // Store and notices are captured by copy, so the worker uses no member of the dialog, which
    // may be deleted while the reading goes on.
    runInBackground(
        [store = store_, notices = notices_] {
          std::vector<std::string> read;
          read.reserve(notices.size());
          for (const auto& notice : notices) read.push_back(store->textOf(notice));
          return read;
        },
        [this, alive = std::weak_ptr<bool>(alive_)](Result<std::vector<std::string>> result) {
          // This check comes before any member is used, since the dialog may be gone by now.
          if (!alive.lock()) return;
          loading_ = false;
          if (result.ok()) {
            // The worker returns one text per notice in the same order, so both vectors have the
            // same length.
            for (std::size_t i = 0; i < texts_.size(); ++i) texts_[i] = result.value()[i];
          } else {
            logger("LicencesDialog").warning("licence texts not read", result.error());
          }
          showSelected();
        });
  }
  get_content_area()->show_all();
  // Selecting runs the row handler at once, so texts_ must be sized and filled before this.
  if (!notices_.empty()) select(0);
}

LicencesDialog::~LicencesDialog() = default;

std::vector<std::string> LicencesDialog::entryNames() const {
  std::vector<std::string> names;
  for (const auto& notice : notices_) names.push_back(joinedNames(notice));
  return names;
}

void LicencesDialog::select(int index) {
  if (auto* row = list_.get_row_at_index(index)) list_.select_row(*row);
}

std::string LicencesDialog::shownText() const { return view_.get_buffer()->get_text(); }

void LicencesDialog::showSelected() {
  // Before the first selection selected_ is -1, and there is nothing to show.
  if (selected_ < 0 || selected_ >= static_cast<int>(texts_.size())) return;
  const auto& text = texts_[static_cast<std::size_t>(selected_)];
  view_.get_buffer()->set_text(text ? *text : currentTexts().loading());
}

void LicencesDialog::closeAndDelete() {
  *alive_ = false;
  // Dropping the only strong reference makes a pending result give up at its alive check.
  alive_.reset();
  hide();
  // This runs inside the dialog's own response signal, so the deletion waits until that emission
  // has returned.
  Glib::signal_idle().connect_once([this] { delete this; });
}

LicencesDialog* showLicencesDialog(Gtk::Widget& context, tandrel::Container& container) {
  auto* dialog = new LicencesDialog(context, container);
  dialog->present();
  return dialog;
}

}  // namespace tandrel
