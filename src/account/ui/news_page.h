#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/news_providers.h"
#include "core/subscription.h"

namespace tandrel {

class Container;
class NetworkPictureLoader;
template <class T>
class AsyncValueView;
class NewsGrid;

// The items of the feed a filter keeps, in feed order: by kind, not by
// whether an item has a video; none keeps all.
AnnouncementList filterAnnouncements(const AnnouncementList& items,
                                     const std::optional<AnnouncementKind>& kind);

// The feed's state; a feed that cannot be made at all (no keyring, say) is
// its error state.
AsyncValue<AnnouncementList> readAnnouncements(tandrel::Container& container);

// "/news": the app bar "News & videos" with the refresh button, the kind
// chips and the grid of cards (or the empty state). The filter lives as long
// as the page.
class NewsPage : public Gtk::Box {
 public:
  using Navigate = std::function<void(const std::string&)>;
  NewsPage(tandrel::Container& container, Navigate navigate);

  const std::optional<AnnouncementKind>& filter() const { return filter_; }
  void setFilter(std::optional<AnnouncementKind> kind);
  // The grid shown now; null while loading, on error or when nothing is left
  // after the filter.
  NewsGrid* grid() const { return grid_; }

 private:
  Gtk::Widget* buildFeed(const AnnouncementList& items);
  void showItems();

  tandrel::Container& container_;
  Navigate navigate_;
  std::shared_ptr<NetworkPictureLoader> pictures_;
  std::optional<AnnouncementKind> filter_;
  AnnouncementList items_;
  AsyncValueView<AnnouncementList>* view_ = nullptr;
  Gtk::Box* itemsBox_ = nullptr;
  std::function<void()> selectChip_;
  NewsGrid* grid_ = nullptr;
  Subscription feed_;
};

// The app bar of both news pages: the title and, when given, trailing
// widgets (managed).
Gtk::Box* newsAppBar(Gtk::Widget* trailing = nullptr);

}  // namespace tandrel
