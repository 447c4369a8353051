#pragma once

#include <cairomm/refptr.h>
#include <gdkmm/dragcontext.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/targetentry.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "timeline/ops/library_items.h"

namespace Cairo {
class ImageSurface;
}  // namespace Cairo

namespace Gtk {
class Widget;
}  // namespace Gtk

namespace tandrel {

// The drag of a library item inside the application. The item never leaves
// the process: the drag carries only a same-application target, and the
// drop side asks libraryItemOf for the item the drag's source holds.
inline constexpr const char* kLibraryItemTarget = "application/x-tandrel-library-item";

// The target entry drop sites list to take library items.
Gtk::TargetEntry libraryItemTargetEntry();

// The item a drag over a drop site carries: set while a LibraryDragSource
// of this process runs the drag, else none.
std::optional<LibraryDropItem> libraryItemOf(const Glib::RefPtr<Gdk::DragContext>& context);

// What follows the pointer while an item is dragged: a chip with the
// label and icon (LabelChip), unless the source gives its own picture.
struct LibraryDragIcon {
  std::string label;
  std::string icon;  // ligature of the icon font
  Cairo::RefPtr<Cairo::ImageSurface> picture;
};

// Makes a widget the source of library item drags: a primary-button drag
// past GTK's drag threshold starts one when itemOf gives an item (none: no
// drag). Kept alive by the widget; attaching again replaces the source.
class LibraryDragSource {
 public:
  using ItemOf = std::function<std::optional<LibraryDropItem>()>;
  using IconOf = std::function<LibraryDragIcon()>;

  static LibraryDragSource& attach(Gtk::Widget& widget, ItemOf itemOf, IconOf iconOf);

  LibraryDragSource(Gtk::Widget& widget, ItemOf itemOf, IconOf iconOf);
  ~LibraryDragSource();
  LibraryDragSource(const LibraryDragSource&) = delete;
  LibraryDragSource& operator=(const LibraryDragSource&) = delete;

  // The item of the drag this source runs, if any.
  const std::optional<LibraryDropItem>& dragging() const { return dragging_; }

 private:
  void onUpdate(double dx, double dy);

  Gtk::Widget& widget_;
  ItemOf itemOf_;
  IconOf iconOf_;
  Glib::RefPtr<Gtk::GestureDrag> gesture_;
  sigc::connection dragBegin_;
  sigc::connection dragEnd_;
  std::optional<LibraryDropItem> dragging_;
  bool tried_ = false;
  double pressX_ = 0;
  double pressY_ = 0;
};

}  // namespace tandrel
