/*
 * Holds a single child and swaps it for a spinner, an error view or a data view, recording which
 * one is shown. The refreshing mark is kept apart from that: it only toggles a style class and
 * leaves the child alone.
 */
#include <gtkmm/spinner.h>

#include "controls/ui/async_value_view.h"
#include "controls/ui/empty_state_view.h"
#include "core/app_failure.h"
#include "l10n/app_localizations.h"

namespace tandrel {

AsyncValueFrame::AsyncValueFrame() { get_style_context()->add_class("async-value"); }

void AsyncValueFrame::showLoading() {
  // Repeated calls keep the running spinner instead of restarting its animation.
  if (display_ == Display::kLoading) return;
  auto* spinner = Gtk::manage(new Gtk::Spinner());
  spinner->set_size_request(32, 32);
  spinner->set_halign(Gtk::ALIGN_CENTER);
  spinner->set_valign(Gtk::ALIGN_CENTER);
  spinner->start();
  replace(spinner, Display::kLoading);
}

void AsyncValueFrame::showError(const std::exception_ptr& error) {
  const auto texts = AppLocalizations::of(*this);
  replace(Gtk::manage(new EmptyStateView("error_outline", texts.somethingWentWrong(),
                                         userMessageOf(error))),
          Display::kError);
}

void AsyncValueFrame::showData(Gtk::Widget* view) { replace(view, Display::kData); }

void AsyncValueFrame::setRefreshing(bool refreshing) {
  if (refreshing == refreshing_) return;
  refreshing_ = refreshing;
  auto style = get_style_context();
  if (refreshing) {
    style->add_class("refreshing");
  } else {
    style->remove_class("refreshing");
  }
}

void AsyncValueFrame::replace(Gtk::Widget* view, Display display) {
  // Children are managed: destroying one also takes it out of the frame.
  if (auto* old = get_child()) gtk_widget_destroy(old->gobj());
  // Recorded even for a null view: the frame is then empty but counts as showing data, so a
  // refresh does not put a spinner in it.
  display_ = display;
  if (view) {
    add(*view);
    view->show_all();
  }
}

}  // namespace tandrel
