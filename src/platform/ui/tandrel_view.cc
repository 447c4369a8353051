/*
 * Ties the application's start to the widget's life: realizing the view schedules the entry as an
 * idle callback, and destroying the view cancels a start still pending. Drawing paints the
 * background first and the child over it. Exit and quit requests go to handlers set from outside.
 */
#include "platform/ui/tandrel_view.h"

#include <glibmm/main.h>
#include <gtkmm/main.h>

#include "core/main_loop.h"
#include "core/startup_marks.h"

namespace tandrel {

TandrelView* TandrelView::create(TandrelProject project, AppEntry entry) {
  Gtk::Main::init_gtkmm_internals();
  return Gtk::manage(new TandrelView(std::move(project), std::move(entry)));
}

TandrelView::TandrelView(TandrelProject project, AppEntry entry)
    : project_(std::move(project)), entry_(std::move(entry)), background_("#000000") {
  set_can_focus(true);
}

// The idle callback captures this, so it must not stay connected once the view is gone.
TandrelView::~TandrelView() { entryStart_.disconnect(); }

PluginRegistry& TandrelView::pluginRegistry() {
  // Looked up again at each call, because the view may have joined a window since the last one.
  registry_.setWindow(window());
  return registry_;
}

GtkWindow* TandrelView::window() {
  // GTK returns the topmost ancestor even when that is no window, hence both checks.
  GtkWidget* top = gtk_widget_get_toplevel(Gtk::Widget::gobj());
  return gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

void TandrelView::setBackgroundColor(const Gdk::RGBA& color) {
  background_ = color;
  queue_draw();
}

void TandrelView::setRootWidget(Gtk::Widget& widget) {
  if (get_child()) remove();
  add(widget);
  widget.show();
}

void TandrelView::requestExit(int status) {
  if (exitHandler_) exitHandler_(status);
}

bool TandrelView::requestQuit() {
  if (!quitHandler_) return false;
  // The handler may destroy this view; it runs from a copy.
  const auto handler = quitHandler_;
  handler();
  return true;
}

void TandrelView::on_realize() {
  Gtk::EventBox::on_realize();
  // A widget can be realized more than once; the flag keeps the entry to a single start.
  if (entryScheduled_) return;
  entryScheduled_ = true;
  // From the main loop, so that the runner has registered its plug-ins first.
  entryStart_ = Glib::signal_idle().connect([this] {
    runGuarded([this] {
      if (entry_) entry_(*this, project_.entryArguments);
    });
    // False removes the idle source after this one run.
    return false;
  });
}

bool TandrelView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->set_source_rgba(background_.get_red(), background_.get_green(), background_.get_blue(),
                      background_.get_alpha());
  cr->paint();
  const bool handled = Gtk::EventBox::on_draw(cr);
  if (!firstFrameDrawn_) {
    firstFrameDrawn_ = true;
    markStartup("first-frame");
  }
  return handled;
}

}  // namespace tandrel
