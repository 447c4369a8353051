/*
 * Registers a widget for URI drops and forwards GTK's drag signals to the two callbacks, either of
 * which may be empty.
 */
#include "controls/ui/file_drop_target.h"

#include <gtkmm/selectiondata.h>
#include <gtkmm/widget.h>

#include <memory>

namespace tandrel {

void enableFileDrop(Gtk::Widget& widget, FileDropCallbacks callbacks) {
  widget.drag_dest_set({Gtk::TargetEntry("text/uri-list")}, Gtk::DEST_DEFAULT_ALL,
                       Gdk::ACTION_COPY);
  // One copy shared by the three handlers, kept alive for as long as they stay connected.
  auto shared = std::make_shared<FileDropCallbacks>(std::move(callbacks));
  widget.signal_drag_motion().connect(
      [shared](const Glib::RefPtr<Gdk::DragContext>&, int, int, guint) {
        // Runs on each motion event, so onHover must accept true many times in a row, and false
        // again on a drop after the leave.
        if (shared->onHover) shared->onHover(true);
        // False lets GTK's default motion handling go on and accept the drag.
        return false;
      },
      false);
  widget.signal_drag_leave().connect([shared](const Glib::RefPtr<Gdk::DragContext>&, guint) {
    if (shared->onHover) shared->onHover(false);
  });
  widget.signal_drag_data_received().connect([shared](const Glib::RefPtr<Gdk::DragContext>&, int,
                                                      int, const Gtk::SelectionData& data, guint,
                                                      guint) {
    if (shared->onHover) shared->onHover(false);
    std::vector<std::string> uris;
    for (const auto& uri : data.get_uris()) uris.push_back(uri.raw());
    if (shared->onDrop) shared->onDrop(uris);
  });
}

}  // namespace tandrel
