#pragma once

#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "account/news_providers.h"
#include "core/subscription.h"

namespace tandrel {

class Container;
template <class T>
class AsyncValueView;

// "/news/:id": one announcement in full (media, badge and date, title, body,
// link), or "Announcement not found". A new feed value rebuilds the page
// only when its item changed, so a playing video goes on.
class AnnouncementPage : public Gtk::Box {
 public:
  AnnouncementPage(tandrel::Container& container, std::string id);

  // The URL resolver of bodies: "/" paths get the API base.
  static std::string resolveWith(const std::string& apiBase, const std::string& url);

 private:
  Gtk::Widget* buildItem(const AnnouncementList& items);

  tandrel::Container& container_;
  std::string id_;
  AsyncValueView<AnnouncementList>* view_ = nullptr;
  // The item shown, none for "not found"; unset before the first value.
  std::optional<std::optional<Announcement>> shown_;
  Subscription feed_;
};

}  // namespace tandrel
