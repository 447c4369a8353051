/*
 * Shows one announcement, found by id in the shared list, as a scrolling page of media, badge,
 * date, title, HTML body and link. The constructor applies the current state once and then listens
 * for changes; each time, it either leaves the page alone or hands the state to view_, whose
 * builder is buildItem. buildItem notes in shown_ what it built, and the next update compares
 * against that, so the two must stay in step.
 */
#include "account/ui/announcement_page.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

#include "account/account_providers.h"
#include "account/ui/announcement_video.h"
#include "account/ui/html_content.h"
#include "account/ui/network_picture.h"
#include "account/ui/news_card.h"
#include "account/ui/news_page.h"
#include "controls/ui/async_value_view.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "core/container.h"
#include "core/open_link_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/date_format.h"
#include "l10n/language_code.h"

namespace tandrel {
namespace {

constexpr int kPageMaxWidth = 860;

// Its child at most kPageMaxWidth wide, centred.
class CentredColumn : public Gtk::Bin {
 protected:
  // The child's wrapped text gets taller as it gets narrower, so GTK has to settle the width
  // first.
  Gtk::SizeRequestMode get_request_mode_vfunc() const override {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
  }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = natural = 0;
    if (const Gtk::Widget* child = get_child()) child->get_preferred_width(minimum, natural);
    // The cap can push the natural width below the child's minimum, so the next line lowers the
    // minimum too, as GTK expects minimum <= natural. A child asking for 900 and 1000 ends up with
    // 860 and 860.
    natural = std::min(std::max(natural, minimum), kPageMaxWidth);
    minimum = std::min(minimum, natural);
  }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    minimum = natural = 0;
    if (const Gtk::Widget* child = get_child()) {
      // Measured at the width on_size_allocate will hand out. Measuring at a full 1200 would count
      // fewer wrapped lines than the text needs at 860, and the column would get too little
      // height.
      child->get_preferred_height_for_width(std::min(width, kPageMaxWidth), minimum, natural);
    }
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    get_preferred_height_for_width_vfunc(kPageMaxWidth, minimum, natural);
  }
  void on_size_allocate(Gtk::Allocation& allocation) override {
    set_allocation(allocation);
    Gtk::Widget* child = get_child();
    if (!child || !child->get_visible()) return;
    const int width = std::min(allocation.get_width(), kPageMaxWidth);
    // Half of the spare width goes to the left: 1200 available gives a child of 860 at an offset
    // of 170.
    Gtk::Allocation inner(allocation.get_x() + (allocation.get_width() - width) / 2,
                          allocation.get_y(), width, allocation.get_height());
    child->size_allocate(inner);
  }
};

std::string longDate(const Announcement& item) {
  // A date that cannot be formatted leaves the label empty instead of stopping the whole page from
  // being built.
  try {
    return formatDateSkeleton(item.publishedAt, "yMMMMd",
                              dateLocaleOf(currentTexts().localeName()));
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace

std::string AnnouncementPage::resolveWith(const std::string& apiBase, const std::string& url) {
  // Only a leading slash gets the base put in front, as in "/img/a.png"; other texts pass through
  // unchanged, relative ones without a slash included.
  return url.starts_with('/') ? apiBase + url : url;
}

AnnouncementPage::AnnouncementPage(tandrel::Container& container, std::string id)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), id_(std::move(id)) {
  set_name("announcement-page");
  pack_start(*newsAppBar(), Gtk::PACK_SHRINK);
  view_ = Gtk::make_managed<AsyncValueView<AnnouncementList>>(
      [this](const AnnouncementList& items) { return buildItem(items); });
  pack_start(*view_, Gtk::PACK_EXPAND_WIDGET);
  auto show = [this] {
    const auto state = readAnnouncements(container_);
    // shown_ has two levels: the outer one is empty until something was built, the inner one is
    // empty when the not-found page was built. A refreshing state skips the comparison and goes to
    // the view.
    if (const auto* items = state.valueOrNull(); items && shown_ && !state.isRefreshing()) {
      const auto found = std::find_if(items->begin(), items->end(),
                                      [this](const Announcement& a) { return a.id == id_; });
      // An id missing from the list becomes an empty value, which equals the inner one noted for
      // the not-found page, so that page is kept as well. The display check below matters when the
      // view shows something other than data: then the same item still has to be set.
      const std::optional<Announcement> item =
          found == items->end() ? std::nullopt : std::optional<Announcement>(*found);
      // The same item: keep the page (and its video) as it is.
      if (item == *shown_ && view_->display() == AsyncValueFrame::Display::kData) {
        // setValue is skipped on this path, so the refresh mark has to be cleared by hand.
        view_->setRefreshing(false);
        return;
      }
    }
    view_->setValue(state);
  };
  show();
  feed_ = container.listen(announcementsProvider, show);
  show_all();
}

Gtk::Widget* AnnouncementPage::buildItem(const AnnouncementList& items) {
  const auto& texts = currentTexts();
  const auto found = std::find_if(items.begin(), items.end(),
                                  [this](const Announcement& a) { return a.id == id_; });
  if (found == items.end()) {
    // emplace fills the outer level with an empty item; assigning nullopt would clear the outer
    // level and read as nothing built yet.
    shown_.emplace(std::nullopt);
    auto* empty = Gtk::make_managed<EmptyStateView>("campaign", texts.newsAnnouncementNotFound(),
                                                    texts.newsEmptyHint());
    empty->set_name("announcement-not-found");
    return empty;
  }
  const Announcement& item = *found;
  // Stores a copy, because item refers into the list passed in, which a later update may replace.
  shown_.emplace(item);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // No sideways scrolling, so the column has to fit the window's width and its text wraps.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* centred = Gtk::make_managed<CentredColumn>();
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_margin_start(24);
  column->set_margin_end(24);
  column->set_margin_top(8);
  column->set_margin_bottom(40);
  auto pictures = container_.read(networkPictureLoaderProvider);
  // A video takes the place of the thumbnail; with neither, the page starts at the badge and date.
  if (item.hasVideo()) {
    column->pack_start(*Gtk::make_managed<AnnouncementVideo>(container_, item), Gtk::PACK_SHRINK);
  } else if (!item.thumbnailUrl.empty()) {
    auto* media = newsMedia(item, pictures, 14, false);
    media->set_name("announcement-thumbnail");
    column->pack_start(*media, Gtk::PACK_SHRINK);
  }
  auto* meta = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  meta->set_margin_top(20);
  meta->pack_start(*newsKindBadge(item, texts), Gtk::PACK_SHRINK);
  auto* date = Gtk::make_managed<Gtk::Label>(longDate(item));
  date->set_name("announcement-date");
  date->get_style_context()->add_class("body-small");
  meta->pack_start(*date, Gtk::PACK_SHRINK);
  column->pack_start(*meta, Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(item.title);
  title->set_name("announcement-title");
  title->set_xalign(0);
  title->set_line_wrap(true);
  // Breaks inside a word if need be, so a long unbroken title cannot force the page wider.
  title->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  title->set_selectable(true);
  title->set_margin_top(10);
  title->set_margin_bottom(16);
  styleLabel(*title, {24, 400, std::nullopt});
  column->pack_start(*title, Gtk::PACK_SHRINK);
  const auto openLink = container_.read(openLinkProvider);
  if (!item.body.empty()) {
    const std::string apiBase = container_.read(cloudEndpointsProvider).apiBaseUrl;
    column->pack_start(
        *Gtk::make_managed<HtmlContent>(
            item.body, [apiBase](const std::string& url) { return resolveWith(apiBase, url); },
            openLink, pictures),
        Gtk::PACK_SHRINK);
  }
  if (!item.linkUrl.empty()) {
    auto* link = Gtk::make_managed<Gtk::Button>();
    link->set_name("announcement-link");
    link->set_halign(Gtk::ALIGN_START);
    link->set_margin_top(8);
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    content->pack_start(*Gtk::make_managed<MaterialIcon>("open_in_new", 18), Gtk::PACK_SHRINK);
    content->pack_start(*Gtk::make_managed<Gtk::Label>(item.linkLabel.empty() ? texts.newsOpenLink()
                                                                              : item.linkLabel),
                        Gtk::PACK_SHRINK);
    link->add(*content);
    // Link opener and address are captured by value, since the click comes after this method's
    // locals are gone.
    link->signal_clicked().connect([openLink, url = item.linkUrl] {
      // With no opener, or an address that isOpenableLink refuses, the click does nothing.
      if (openLink && isOpenableLink(url)) openLink(url);
    });
    column->pack_start(*link, Gtk::PACK_SHRINK);
  }
  centred->add(*column);
  scroller->add(*centred);
  // GTK 3 widgets start hidden, and the constructor's show_all does not reach a page built later.
  scroller->show_all();
  return scroller;
}

}  // namespace tandrel
