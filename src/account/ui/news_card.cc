/*
 * Builds the widgets that present an announcement: its kind badge, its media area and the card
 * that combines them with date, title, excerpt and an action label. The card reads the item and
 * the current texts while it is constructed and keeps only the id, which a click hands to the
 * caller's callback. Whether the item has a video decides the badge, the play overlay and the
 * action wording together. Widgets are created managed, so the container they are added to owns
 * them.
 */
#include "account/ui/news_card.h"

#include <glib.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "account/ui/network_picture.h"
#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/status_badge.h"
#include "controls/ui/text_style.h"
#include "core/container.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/date_format.h"
#include "l10n/language_code.h"

namespace tandrel {
namespace {

constexpr Rgba kAnnouncementBlue = rgbHex(0x3DA5F4);
constexpr Rgba kPinnedAmber = rgbHex(0xFFB020);
constexpr Rgba kPlayRed = rgbHex(0xFF0033);

// The red play badge of video items: 56 × 40, radius 12, a white play icon.
class PlayBadge : public Gtk::DrawingArea {
 public:
  PlayBadge() {
    // The size request with centred alignment keeps the badge at 56 × 40 inside the overlay
    // instead of stretching over the picture; on_draw relies on that size.
    set_size_request(56, 40);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    set_name("news-play-badge");
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    roundedRectPath(cr, 0, 0, 56, 40, 12);
    cr->set_source_rgb(kPlayRed.r, kPlayRed.g, kPlayRed.b);
    cr->fill();
    // The 28 pixel icon is centred by its offsets: (56 - 28) / 2 is 14 and (40 - 28) / 2 is 6.
    drawMaterialIcon(cr, *this, "play_arrow", 28, 14, 6, kWhite);
    return true;
  }
};

std::string publishedDate(const Announcement& item, std::string_view skeleton) {
  try {
    return formatDateSkeleton(item.publishedAt, skeleton,
                              dateLocaleOf(currentTexts().localeName()));
  } catch (const std::exception&) {
    // A date that cannot be formatted leaves an empty label rather than failing the whole card.
    return "";
  }
}

}  // namespace

std::string newsItemPath(const std::string& id) {
  // With no reserved characters allowed, a slash is escaped too: the id "a/b" gives "/news/a%2Fb".
  // The result is a GLib allocation, copied into the string before it is freed.
  gchar* escaped = g_uri_escape_string(id.c_str(), nullptr, false);
  std::string path = std::string("/news/") + escaped;
  g_free(escaped);
  return path;
}

Gtk::Widget* newsKindBadge(const Announcement& item, const AppLocalizations& texts) {
  if (item.hasVideo()) {
    return Gtk::make_managed<StatusBadge>(texts.video(), kBrandAccent, std::string("play_circle"));
  }
  return Gtk::make_managed<StatusBadge>(texts.announcement(), kAnnouncementBlue,
                                        std::string("campaign"));
}

Gtk::Widget* newsMedia(const Announcement& item, std::shared_ptr<NetworkPictureLoader> pictures,
                       double cornerRadius, bool playBadge) {
  auto* picture =
      Gtk::make_managed<NetworkPicture>(std::move(pictures), item.thumbnailUrl,
                                        NetworkPicture::Mode::aspectCover, cornerRadius, kTileBase);
  // Without a badge the picture is returned bare; otherwise the overlay takes its size from the
  // picture, its main child, and the badge floats above without affecting it.
  if (!playBadge) return picture;
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->add(*picture);
  overlay->add_overlay(*Gtk::make_managed<PlayBadge>());
  return overlay;
}

NewsCard::NewsCard(const Announcement& item, std::shared_ptr<NetworkPictureLoader> pictures,
                   std::function<void(const std::string& id)> open)
    : id_(item.id) {
  const auto& texts = currentTexts();
  get_style_context()->add_class("news-card");
  set_relief(Gtk::RELIEF_NONE);
  set_name("news-card");
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  // A video item gets the media area even without a thumbnail, since the play badge needs a
  // surface to sit on. Other items without one start directly with the badges.
  if (item.hasVideo() || !item.thumbnailUrl.empty()) {
    column->pack_start(*newsMedia(item, std::move(pictures), 0, item.hasVideo()), Gtk::PACK_SHRINK);
  }
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  inner->set_border_width(16);
  auto* badges = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  badges->pack_start(*newsKindBadge(item, texts), Gtk::PACK_SHRINK);
  if (item.pinned) {
    auto* pinned =
        Gtk::make_managed<StatusBadge>(texts.newsPinned(), kPinnedAmber, std::string("push_pin"));
    pinned->set_margin_start(6);
    pinned->set_name("news-pinned");
    badges->pack_start(*pinned, Gtk::PACK_SHRINK);
  }
  auto* date = Gtk::make_managed<Gtk::Label>(publishedDate(item, "yMMMd"));
  date->get_style_context()->add_class("body-small");
  date->set_name("news-date");
  // Packed from the end, so the date stays at the far edge however many badges precede it.
  badges->pack_end(*date, Gtk::PACK_SHRINK);
  inner->pack_start(*badges, Gtk::PACK_SHRINK);

  // Title and excerpt are set as plain text, so markup characters in them show literally.
  auto* title = Gtk::make_managed<Gtk::Label>(item.title);
  title->set_xalign(0);
  title->set_line_wrap(true);
  // Breaks between words where possible and inside a word too long for the line, which would
  // otherwise widen the card.
  title->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  title->set_margin_top(10);
  title->set_name("news-title");
  title->get_style_context()->add_class("title-medium");
  inner->pack_start(*title, Gtk::PACK_SHRINK);
  if (!item.excerpt.empty()) {
    auto* excerpt = Gtk::make_managed<Gtk::Label>(item.excerpt);
    excerpt->set_xalign(0);
    excerpt->set_line_wrap(true);
    excerpt->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // GTK honours the line limit only on a label that both wraps and ellipsizes, so these settings
    // belong together.
    excerpt->set_lines(3);
    excerpt->set_ellipsize(Pango::ELLIPSIZE_END);
    excerpt->set_margin_top(6);
    excerpt->set_name("news-excerpt");
    excerpt->get_style_context()->add_class("news-secondary");
    inner->pack_start(*excerpt, Gtk::PACK_SHRINK);
  }
  auto* action =
      Gtk::make_managed<Gtk::Label>(item.hasVideo() ? texts.newsWatchNow() : texts.newsReadMore());
  action->set_xalign(0);
  action->set_margin_top(10);
  action->set_name("news-action");
  styleLabel(*action, {14, 600, kBrandAccent});
  inner->pack_start(*action, Gtk::PACK_SHRINK);
  column->pack_start(*inner, Gtk::PACK_SHRINK);
  add(*column);
  // The handler uses the stored `id_` because `item` is a reference that may be gone by the time
  // of a click. `open` is called unchecked and must hold a function.
  signal_clicked().connect([this, open = std::move(open)] { open(id_); });
  show_all();
}

}  // namespace tandrel
