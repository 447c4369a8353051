#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <optional>
#include <string>

#include "core/db/row_records.h"
#include "timeline/library_drop_item.h"

namespace Gtk {
class Box;
class Spinner;
}  // namespace Gtk

namespace tandrel {

// One source of the project in the library's media grid: its picture (the
// thumbnail, else the kind's icon), its title and a badge with its duration
// or kind. While the source is not ready (no item) a veil with a ring says
// it is processing, and it can be neither added nor dragged. While hovered
// or focused a delete button shows. A click focuses the card; a secondary
// click or the menu key opens the add and delete menu; Delete or Backspace
// asks for the deletion. Updated in place with show().
class AssetCard : public Gtk::EventBox {
 public:
  struct Actions {
    std::function<void(const LibraryDropItem&)> add;
    std::function<void(const MediaAsset&)> remove;
  };

  explicit AssetCard(Actions actions);
  ~AssetCard() override;

  void show(const MediaAsset& asset, std::optional<LibraryDropItem> item);
  // The decoded thumbnail, or null to show the kind's icon.
  void setThumbnail(Glib::RefPtr<Gdk::Pixbuf> thumbnail);

  const MediaAsset& asset() const { return asset_; }
  const std::optional<LibraryDropItem>& item() const { return item_; }
  bool showsThumbnail() const { return static_cast<bool>(thumbnail_); }
  // The icon the card shows as its picture when it has no thumbnail.
  std::string kindIcon() const;
  // The top-right badge: the duration's text, or empty when it shows the
  // kind's icon.
  std::string badgeText() const;
  bool hovered() const { return hovered_; }
  Gtk::Button& addButton() { return *add_; }
  Gtk::Button& deleteButton() { return *delete_; }
  bool processingShown() const;

 protected:
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;

 private:
  class Face;
  void updateChrome();
  void openMenu(const GdkEvent* event);
  void requestDelete();

  Actions actions_;
  MediaAsset asset_;
  std::optional<LibraryDropItem> item_;
  Glib::RefPtr<Gdk::Pixbuf> thumbnail_;
  bool hovered_ = false;
  bool shown_ = false;
  Face* face_;
  Gtk::Box* processing_;
  Gtk::Spinner* spinner_;
  Gtk::Button* add_;
  Gtk::Button* delete_;
};

}  // namespace tandrel
