/*
 * Shows the news feed with kind chips above a grid of cards. The constructor gives the feed's
 * state to view_ and subscribes to later changes; for a loaded list the view's builder is
 * buildFeed, which makes the chips and an items box and calls showItems. showItems filters items_
 * by filter_ and puts either the grid or the empty state in that box. grid_, itemsBox_ and
 * selectChip_ refer to widgets of the feed built last, so they are cleared when the state has no
 * value.
 */
#include "account/ui/news_page.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include "account/ui/network_picture.h"
#include "account/ui/news_card.h"
#include "account/ui/news_grid.h"
#include "controls/ui/async_value_view.h"
#include "controls/ui/choice_chips.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "core/container.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// The chips' values: none is "All".
enum class NewsChip { all, announcement, video };

// The inverse of chipOf: "all" becomes no kind, which filterAnnouncements takes as keeping
// everything.
std::optional<AnnouncementKind> kindOf(NewsChip chip) {
  switch (chip) {
    case NewsChip::announcement:
      return AnnouncementKind::announcement;
    case NewsChip::video:
      return AnnouncementKind::video;
    case NewsChip::all:
      break;
  }
  return std::nullopt;
}

NewsChip chipOf(const std::optional<AnnouncementKind>& kind) {
  if (!kind) return NewsChip::all;
  return *kind == AnnouncementKind::video ? NewsChip::video : NewsChip::announcement;
}

}  // namespace

AnnouncementList filterAnnouncements(const AnnouncementList& items,
                                     const std::optional<AnnouncementKind>& kind) {
  if (!kind) return items;
  AnnouncementList kept;
  for (const auto& item : items) {
    if (item.kind == *kind) kept.push_back(item);
  }
  return kept;
}

// An exception while reading becomes a failure state, so the constructor and the feed listener
// handle it like any other state.
AsyncValue<AnnouncementList> readAnnouncements(tandrel::Container& container) {
  try {
    return container.read(announcementsProvider);
  } catch (...) {
    return AsyncValue<AnnouncementList>::failure(std::current_exception());
  }
}

Gtk::Box* newsAppBar(Gtk::Widget* trailing) {
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  bar->set_name("news-app-bar");
  bar->set_margin_start(24);
  bar->set_margin_end(8);
  bar->set_margin_top(12);
  bar->set_margin_bottom(8);
  auto* title = Gtk::make_managed<Gtk::Label>(currentTexts().newsAndVideos());
  title->set_xalign(0);
  title->set_hexpand(true);
  styleLabel(*title, {22, 700, std::nullopt});
  bar->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  // Packed from the end, so the trailing widget sits at the right while the expanding title takes
  // the rest.
  if (trailing) bar->pack_end(*trailing, Gtk::PACK_SHRINK);
  return bar;
}

NewsPage::NewsPage(tandrel::Container& container, Navigate navigate)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      navigate_(std::move(navigate)),
      pictures_(container.read(networkPictureLoaderProvider)) {
  set_name("news-page");
  const auto& texts = currentTexts();
  auto* refresh = Gtk::make_managed<Gtk::Button>();
  refresh->set_name("news-refresh");
  refresh->set_relief(Gtk::RELIEF_NONE);
  refresh->add(*Gtk::make_managed<MaterialIcon>("refresh", 22));
  nameIconButton(*refresh, texts.newsReload());
  refresh->signal_clicked().connect([this] {
    try {
      container_.notifier(announcementsProvider)->refresh();
    } catch (const std::exception&) {
      // The feed could not be made: its error stays shown.
    }
  });
  pack_start(*newsAppBar(refresh), Gtk::PACK_SHRINK);

  view_ = Gtk::make_managed<AsyncValueView<AnnouncementList>>(
      [this](const AnnouncementList& items) { return buildFeed(items); });
  pack_start(*view_, Gtk::PACK_EXPAND_WIDGET);
  view_->setValue(readAnnouncements(container));
  feed_ = container.listen(announcementsProvider, [this] {
    const auto state = readAnnouncements(container_);
    // Cleared before the view gets the new state, so that setFilter and showItems find null
    // instead of widgets of a feed no longer shown. filter_ is kept, and the next buildFeed
    // applies it.
    if (!state.hasValue()) {
      grid_ = nullptr;
      itemsBox_ = nullptr;
      selectChip_ = nullptr;
    }
    view_->setValue(state);
  });
  show_all();
}

void NewsPage::setFilter(std::optional<AnnouncementKind> kind) {
  // Stored first, because selectChip_ and showItems both read filter_. While no feed is built only
  // this assignment has an effect.
  filter_ = kind;
  if (selectChip_) selectChip_();
  showItems();
}

Gtk::Widget* NewsPage::buildFeed(const AnnouncementList& items) {
  // Kept so that a change of filter can select from the full list again without reading the feed.
  items_ = items;
  const auto& texts = currentTexts();
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_name("news-scroller");
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_margin_start(24);
  column->set_margin_end(24);
  column->set_margin_top(8);
  column->set_margin_bottom(32);
  auto* chips = Gtk::make_managed<ChoiceChips<NewsChip>>(
      std::vector<std::pair<NewsChip, std::string>>{
          {NewsChip::all, texts.newsFilterAll()},
          {NewsChip::announcement, texts.newsFilterAnnouncements()},
          {NewsChip::video, texts.newsFilterVideos()}},
      chipOf(filter_), nullptr);
  chips->set_name("news-chips");
  chips->setOnChosen([this](const NewsChip& chip) { setFilter(kindOf(chip)); });
  // Lets setFilter move the chip selection when the filter is changed from code rather than by a
  // click.
  selectChip_ = [this, chips] { chips->select(chipOf(filter_)); };
  column->pack_start(*chips, Gtk::PACK_SHRINK);
  itemsBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->pack_start(*itemsBox_, Gtk::PACK_SHRINK);
  scroller->add(*column);
  auto adjustment = scroller->get_vadjustment();
  // Turns the scroll position into the grid's coordinates: scrolled to 500 with a page of 800 and
  // the grid 80 below the top, the visible bottom is 500 + 800 - 80 = 1220. grid_ is read at each
  // call, so the handler follows a grid that showItems replaces.
  auto follow = [this, adjustment] {
    if (!grid_) return;
    const int gridTop = grid_->get_allocation().get_y();
    grid_->setVisibleBottom(adjustment->get_value() + adjustment->get_page_size() - gridTop);
  };
  // value_changed covers scrolling; changed covers a new page size or content height, as after a
  // window resize.
  adjustment->signal_value_changed().connect(follow);
  adjustment->signal_changed().connect(follow);
  // Any earlier grid belongs to the previous feed, so showItems must make a new one in the new
  // box.
  grid_ = nullptr;
  showItems();
  scroller->show_all();
  return scroller;
}

void NewsPage::showItems() {
  if (!itemsBox_) return;
  auto shown = filterAnnouncements(items_, filter_);
  if (shown.empty()) {
    // With no grid and a box that has a child, the empty state is already there and stays.
    if (grid_ || itemsBox_->get_children().empty()) {
      for (Gtk::Widget* child : itemsBox_->get_children()) {
        itemsBox_->remove(*child);
        // gtkmm keeps a managed widget alive through remove(), so it has to be deleted explicitly.
        delete child;
      }
      grid_ = nullptr;
      const auto& texts = currentTexts();
      auto* empty = Gtk::make_managed<EmptyStateView>("campaign", texts.newsNoAnnouncements(),
                                                      texts.newsEmptyHint());
      empty->set_name("news-empty");
      empty->set_margin_top(48);
      itemsBox_->pack_start(*empty, Gtk::PACK_SHRINK);
      empty->show_all();
    }
    return;
  }
  // Either the box is new or it holds the empty state, which has to go first. An existing grid is
  // reused and only gets new items.
  if (!grid_) {
    for (Gtk::Widget* child : itemsBox_->get_children()) {
      itemsBox_->remove(*child);
      delete child;
    }
    grid_ = Gtk::make_managed<NewsGrid>([this](const Announcement& item) -> Gtk::Widget* {
      return Gtk::make_managed<NewsCard>(item, pictures_, [this](const std::string& id) {
        if (navigate_) navigate_(newsItemPath(id));
      });
    });
    grid_->set_margin_top(20);
    itemsBox_->pack_start(*grid_, Gtk::PACK_SHRINK);
    grid_->show();
  }
  grid_->setItems(std::move(shown));
}

}  // namespace tandrel
