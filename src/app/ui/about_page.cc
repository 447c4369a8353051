/*
 * Builds the About page as a tree of GTK widgets, most of it once in the constructors, with labels
 * taken from the current texts at that moment. Small helpers make the styled paragraphs, wrapping
 * rows, chips and buttons that the two cards and the page put together. Buttons reach the outside
 * through openLinkProvider, read from the container at the click, so the container must outlive
 * the page. The follow-and-rate card does its own measuring, placing and drawing, and these three
 * must agree on one geometry. After construction the page itself changes only the support link,
 * which a subscription keeps up to date.
 */
#include "app/ui/about_page.h"

#include <glib.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>

#include "account/about_links.h"
#include "account/account_providers.h"
#include "account/diagnostics_report.h"
#include "app/ui/brand_banner.h"
#include "controls/brand_colors.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/max_width_bin.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"
#include "core/container.h"
#include "core/open_link_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {

// Holds a function rather than a time, so the clock is read when the function is called; the page
// calls it once, while building the rights notice.
const Provider<std::function<DateTime()>> aboutPageClockProvider{
    "aboutPageClockProvider",
    [](ProviderRef&) { return std::function<DateTime()>(&DateTime::now); }};

namespace {

// Inset on every side of each group, not just of the card. Two groups in a row or a stack
// therefore cost four paddings along that axis, plus 1 px for the divider.
constexpr int kCardPadding = 20;

// WRAP_WORD_CHAR lets a line break inside a word that is too long for it, so a long word in a
// translation or a host name can't force the page wider.
Gtk::Label* paragraph(const std::string& text, double size, int weight, const Rgba& color) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  styleLabel(*label, {.size = size, .weight = weight, .color = color});
  return label;
}

// Lines factor × the font size apart (after the label's style).
void setLineHeight(Gtk::Label& label, double size, double factor) {
  // The height is added to the attributes the label already has and the list is set again;
  // starting from an empty list would drop the font and colour.
  auto attributes = label.get_attributes();
  // Pango takes an absolute line height in its own units: size 14 with factor 1.5 gives 14 × 1.5 ×
  // 1024 = 21504, which is 21 px. The false makes the wrapper take over the new attribute instead
  // of copying it, so it is freed with the wrapper.
  Pango::Attribute height(
      pango_attr_line_height_new_absolute(static_cast<int>(size * factor * PANGO_SCALE)), false);
  attributes.insert(height);
  label.set_attributes(attributes);
}

// A row that breaks onto further lines when its children don't fit. Children keep their own widths
// instead of sharing one, and a line holds at most 12 of them however wide the page is.
Gtk::FlowBox* wrap(int spacing) {
  auto* flow = Gtk::make_managed<Gtk::FlowBox>();
  flow->set_selection_mode(Gtk::SELECTION_NONE);
  flow->set_column_spacing(spacing);
  flow->set_row_spacing(spacing);
  flow->set_homogeneous(false);
  flow->set_max_children_per_line(12);
  flow->set_can_focus(false);
  return flow;
}

// FlowBox puts each added widget into a cell of its own, and that cell takes keyboard focus by
// default. Turning this off leaves one Tab stop per button instead of two. The parent exists only
// after add(), so the order matters.
void addToWrap(Gtk::FlowBox& flow, Gtk::Widget& child) {
  flow.add(child);
  if (auto* cell = child.get_parent()) cell->set_can_focus(false);
}

// An icon in the accent colour beside its label.
Gtk::Widget* chip(const std::string& icon, const std::string& label) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  box->get_style_context()->add_class("about-chip");
  box->pack_start(*Gtk::make_managed<MaterialIcon>(icon, 16, kBrandAccent), Gtk::PACK_SHRINK);
  auto* text = Gtk::make_managed<Gtk::Label>(label);
  styleLabel(*text, {.size = 13, .weight = 600, .color = kWhite.withOpacity(0.9)});
  box->pack_start(*text, Gtk::PACK_SHRINK);
  return box;
}

// The name identifies the widget, for style sheets among others, and isn't shown. The button is
// managed, so the container it is added to owns it.
Gtk::Button* textButton(const std::string& name, const std::string& icon, const std::string& label,
                        std::function<void()> onClick) {
  auto* button = Gtk::manage(new AccentButton(label, icon, std::move(onClick), false));
  button->set_name(name);
  button->get_style_context()->add_class("about-text-button");
  return button;
}

// One group of the follow-and-rate card.
Gtk::Widget* group(const std::string& icon, const std::string& title, const std::string& text,
                   Gtk::FlowBox& buttons) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
  auto* glyph = Gtk::make_managed<MaterialIcon>(icon, 26, kBrandAccent);
  glyph->set_valign(Gtk::ALIGN_START);
  row->pack_start(*glyph, Gtk::PACK_SHRINK);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  column->pack_start(*paragraph(title, 15, 700, kWhite), Gtk::PACK_SHRINK);
  column->pack_start(*paragraph(text, 13, 400, kSecondaryColor), Gtk::PACK_SHRINK);
  buttons.set_margin_top(8);
  column->pack_start(buttons, Gtk::PACK_SHRINK);
  row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
  return row;
}

// The url is moved into the closure, but the container is held by reference and must outlive every
// button made with this. The provider is read at each click, not when the button is built.
std::function<void()> opener(Container& container, std::string url) {
  return [&container, url = std::move(url)] { container.read(openLinkProvider)(url); };
}

// Uses the local time zone, so the year turns at local midnight: 1767225600 is the first second of
// 2026 in UTC but still gives 2025 five hours west of it. GLib returns null for a time it can't
// represent, and 1970 stands in then.
int yearOf(const DateTime& at) {
  GDateTime* local = g_date_time_new_from_unix_local(at.seconds());
  if (!local) return 1970;
  const int year = g_date_time_get_year(local);
  g_date_time_unref(local);
  return year;
}

}  // namespace

// Both groups are managed widgets, and follow_ and rate_ only point at them. Packing them makes
// the box their owner and parent, which the drawing in on_draw relies on, although the box's own
// layout is never used.
FollowAndRateCard::FollowAndRateCard(tandrel::Container& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("follow-and-rate-card");
  // Without a window of its own the card is allocated in the coordinates of its parent's window.
  // That is why on_size_allocate adds the card's origin to the groups' positions and on_draw takes
  // it off again.
  set_has_window(false);
  const auto& texts = currentTexts();
  const AboutLinks links = builtInAboutLinks();
  auto* followButtons = wrap(8);
  addToWrap(*followButtons, *textButton("news-instagram", "photo_camera", "Instagram",
                                        opener(container, links.instagram)));
  addToWrap(*followButtons,
            *textButton("news-x", "alternate_email", "X", opener(container, links.xProfile)));
  follow_ =
      group("favorite_border", texts.followApp(), texts.followAppDescription(), *followButtons);
  auto* rateButtons = wrap(8);
  addToWrap(*rateButtons, *textButton("news-rate", "star", texts.rateFiveStars(),
                                      opener(container, links.makerGoogleProfile)));
  rate_ = group("star_border", texts.enjoyingAppTitle(), texts.rateAppPrompt(), *rateButtons);
  pack_start(*follow_, Gtk::PACK_SHRINK);
  pack_start(*rate_, Gtk::PACK_SHRINK);
}

// The height depends on how the texts wrap and on which layout fits, so GTK has to settle the
// width first and then ask for the height.
Gtk::SizeRequestMode FollowAndRateCard::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

// The minimum is that of the stacked layout, where the wider group decides: minimums of 150 and
// 120 give 150 + 40 = 190. The natural width has room for both groups side by side, with four
// paddings and the divider.
void FollowAndRateCard::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int followMin = 0;
  int followNat = 0;
  int rateMin = 0;
  int rateNat = 0;
  follow_->get_preferred_width(followMin, followNat);
  rate_->get_preferred_width(rateMin, rateNat);
  minimum = std::max(followMin, rateMin) + 2 * kCardPadding;
  natural = followNat + rateNat + 4 * kCardPadding + 1;
}

// Height of the card at a given width, paddings included. It must use the same widths as
// on_size_allocate, or the wrapped texts would need more or less room than they get.
int FollowAndRateCard::groupsHeight(int width, bool sideBySide) const {
  int followMin = 0;
  int followNat = 0;
  int rateMin = 0;
  int rateNat = 0;
  if (sideBySide) {
    // Half the width without the divider, less the group's two paddings: 720 gives 719 / 2 = 359,
    // then 319. The max keeps the width positive in a very narrow card. The taller group sets the
    // height for both.
    const int half = std::max(1, (width - 1) / 2 - 2 * kCardPadding);
    follow_->get_preferred_height_for_width(half, followMin, followNat);
    rate_->get_preferred_height_for_width(half, rateMin, rateNat);
    return std::max(followNat, rateNat) + 2 * kCardPadding;
  }
  const int inner = std::max(1, width - 2 * kCardPadding);
  follow_->get_preferred_height_for_width(inner, followMin, followNat);
  rate_->get_preferred_height_for_width(inner, rateMin, rateNat);
  // Stacked, the heights add up: groups of 100 and 80 need 100 + 80 + 80 + 1 = 261, the last two
  // terms being the four paddings and the divider.
  return followNat + rateNat + 4 * kCardPadding + 1;
}

// Minimum and natural are the same, so the parent is never told that the card could do with less
// height than its texts need.
void FollowAndRateCard::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                             int& natural) const {
  minimum = natural = groupsHeight(width, width >= kSideBySideWidth);
}

// Asked without a width, the card answers for its minimum width, where the texts wrap the most.
void FollowAndRateCard::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int minWidth = 0;
  int natWidth = 0;
  get_preferred_width_vfunc(minWidth, natWidth);
  get_preferred_height_for_width_vfunc(minWidth, minimum, natural);
}

// Replaces the box's layout altogether, so it has to record the allocation itself and place both
// groups. The layout is chosen by the same threshold as in the height request and kept in
// sideBySide_ for on_draw.
void FollowAndRateCard::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  const int width = allocation.get_width();
  sideBySide_ = width >= kSideBySideWidth;
  Gtk::Allocation first = allocation;
  Gtk::Allocation second = allocation;
  if (sideBySide_) {
    const int half = (width - 1) / 2;
    // Equal heights: both groups take the card's inner height.
    first.set_x(allocation.get_x() + kCardPadding);
    first.set_y(allocation.get_y() + kCardPadding);
    first.set_width(std::max(1, half - 2 * kCardPadding));
    first.set_height(std::max(1, allocation.get_height() - 2 * kCardPadding));
    second = first;
    // The second group starts after the first half, the divider and one padding. At 720 that is x
    // = 359 + 1 + 20 = 380 from the card's left edge, with a width of 720 - 359 - 1 - 40 = 320;
    // the odd pixel left by the halving goes to this side.
    second.set_x(allocation.get_x() + half + 1 + kCardPadding);
    second.set_width(std::max(1, width - half - 1 - 2 * kCardPadding));
  } else {
    const int inner = std::max(1, width - 2 * kCardPadding);
    int minimum = 0;
    int natural = 0;
    follow_->get_preferred_height_for_width(inner, minimum, natural);
    first.set_x(allocation.get_x() + kCardPadding);
    first.set_y(allocation.get_y() + kCardPadding);
    first.set_width(inner);
    first.set_height(natural);
    second = first;
    // Leaves a padding, the divider and another padding between the groups. With a first group 100
    // high, it ends at 120 from the card's top, the divider is at 140 and the second group starts
    // at 161.
    second.set_y(first.get_y() + natural + 2 * kCardPadding + 1);
    // The second group takes whatever height is left above the bottom padding, at least 1 px.
    second.set_height(
        std::max(1, allocation.get_y() + allocation.get_height() - kCardPadding - second.get_y()));
  }
  follow_->size_allocate(first);
  rate_->size_allocate(second);
}

bool FollowAndRateCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = get_allocated_width();
  const int height = get_allocated_height();
  // Cairo centres a stroke on its path, so the half-pixel inset puts the 1 px border on whole
  // pixels instead of smearing it over two. fill_preserve keeps the path for that stroke.
  roundedRectPath(cr, 0.5, 0.5, width - 1, height - 1, 16);
  cr->set_source_rgb(0x18 / 255.0, 0x18 / 255.0, 0x1D / 255.0);
  cr->fill_preserve();
  cr->set_source_rgba(1, 1, 1, 0.08);
  cr->set_line_width(1);
  cr->stroke();
  cr->set_source_rgba(1, 1, 1, 0.1);
  if (sideBySide_) {
    const int half = (width - 1) / 2;
    cr->rectangle(half, kCardPadding, 1, height - 2 * kCardPadding);
  } else {
    // The divider's place is worked out back from the second group, one padding and its own 1 px
    // above it, so it follows the height the first group was given. Allocations are in the parent
    // window's coordinates but cairo's origin is the card's corner, hence the subtraction.
    Gtk::Allocation rate = rate_->get_allocation();
    const Gtk::Allocation own = get_allocation();
    cr->rectangle(kCardPadding, rate.get_y() - own.get_y() - kCardPadding - 1,
                  width - 2 * kCardPadding, 1);
  }
  cr->fill();
  // The groups are placed by this card, not by the box: draw them directly.
  propagate_draw(*follow_, cr);
  propagate_draw(*rate_, cr);
  return true;
}

// The card knows nothing about links being opened: onOpen is moved into the visit button, and the
// caller decides what it does.
AboutMakerCard::AboutMakerCard(std::function<void()> onOpen)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14) {
  set_name("about-maker-card");
  get_style_context()->add_class("about-maker-card");
  const auto& texts = currentTexts();
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
  auto* badge = Gtk::make_managed<Gtk::Label>("Osterlin");
  badge->get_style_context()->add_class("about-maker-badge");
  badge->set_size_request(48, 48);
  badge->set_valign(Gtk::ALIGN_CENTER);
  styleLabel(*badge, {.size = 9, .weight = 900, .color = kWhite});
  head->pack_start(*badge, Gtk::PACK_SHRINK);
  auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  names->set_valign(Gtk::ALIGN_CENTER);
  names->pack_start(*paragraph(texts.makerMadeBy(), 16, 800, kWhite), Gtk::PACK_SHRINK);
  names->pack_start(*paragraph(hostNameOf(builtInAboutLinks().makerSite), 13, 400, kSecondaryColor),
                    Gtk::PACK_SHRINK);
  head->pack_start(*names, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*head, Gtk::PACK_SHRINK);
  auto* description = paragraph(texts.makerDescription(), 14, 400, kWhite.withOpacity(0.8));
  // Has to follow paragraph(), whose styling supplies the attributes that the line height is added
  // to.
  setLineHeight(*description, 14, 1.5);
  pack_start(*description, Gtk::PACK_SHRINK);
  auto* chips = wrap(10);
  addToWrap(*chips, *chip("code", texts.makerSoftwareHouse()));
  addToWrap(*chips, *chip("cloud", texts.makerSaasProducts()));
  addToWrap(*chips, *chip("shopping_bag", texts.makerDigitalProducts()));
  pack_start(*chips, Gtk::PACK_SHRINK);
  auto* visit = Gtk::manage(
      new AccentButton(texts.makerVisitWebsite(), "open_in_new", std::move(onOpen), false));
  visit->set_name("about-maker-visit");
  visit->set_halign(Gtk::ALIGN_START);
  pack_start(*visit, Gtk::PACK_SHRINK);
}

// The title is packed beside the scroller, not in it, so it stays in place while the column
// scrolls.
AboutPage::AboutPage(tandrel::Container& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
  set_name("about-page");
  const auto& texts = currentTexts();
  const AboutLinks links = builtInAboutLinks();

  auto* title = paragraph(texts.aboutTitle(), 20, 800, kWhite);
  title->set_name("about-title");
  title->set_margin_start(24);
  title->set_margin_top(18);
  title->set_margin_bottom(10);
  pack_start(*title, Gtk::PACK_SHRINK);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->set_margin_start(24);
  column->set_margin_end(24);
  column->set_margin_top(8);
  column->set_margin_bottom(40);
  column->pack_start(*Gtk::make_managed<BrandBanner>(), Gtk::PACK_SHRINK);

  auto* heading = paragraph(texts.aboutWhatIs(), 20, 800, kWhite);
  heading->set_margin_top(28);
  column->pack_start(*heading, Gtk::PACK_SHRINK);
  auto* description = paragraph(texts.aboutDescription(), 15, 400, kWhite.withOpacity(0.8));
  setLineHeight(*description, 15, 1.55);
  description->set_margin_top(8);
  column->pack_start(*description, Gtk::PACK_SHRINK);

  auto* features = wrap(10);
  features->set_margin_top(16);
  addToWrap(*features, *chip("content_cut", texts.aboutFeatureFullEditor()));
  addToWrap(*features, *chip("subtitles", texts.aboutFeatureOfflineTranscription()));
  addToWrap(*features, *chip("auto_awesome", texts.aboutFeatureAiFinder()));
  addToWrap(*features, *chip("cloud_upload", texts.aboutFeatureDriveExport()));
  column->pack_start(*features, Gtk::PACK_SHRINK);

  auto* facts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  facts->set_margin_top(16);
  facts->set_halign(Gtk::ALIGN_CENTER);
  auto* version = paragraph(texts.aboutVersion(kProductVersion), 13, 500, kSecondaryColor);
  version->set_name("about-version");
  version->set_valign(Gtk::ALIGN_CENTER);
  facts->pack_start(*version, Gtk::PACK_SHRINK);
  facts->pack_start(*textButton("about-site", "public", hostNameOf(links.productSite),
                                opener(container, links.productSite)),
                    Gtk::PACK_SHRINK);
  // Captures this and not a link, unlike the buttons made with opener(): supportLink_ is read at
  // the click, so a contact changed since the page was built is the one opened.
  auto* contact = textButton("about-contact", "chat", texts.aboutContactSupport(),
                             [this] { container_.read(openLinkProvider)(supportLink_); });
  contact->set_tooltip_text(texts.aboutWhatsAppChat());
  facts->pack_start(*contact, Gtk::PACK_SHRINK);
  column->pack_start(*facts, Gtk::PACK_SHRINK);

  auto* follow = Gtk::make_managed<FollowAndRateCard>(container);
  follow->set_margin_top(20);
  column->pack_start(*follow, Gtk::PACK_SHRINK);

  auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
  divider->set_margin_top(28);
  column->pack_start(*divider, Gtk::PACK_SHRINK);
  auto* maker = Gtk::make_managed<AboutMakerCard>(opener(container, links.makerSite));
  maker->set_margin_top(24);
  column->pack_start(*maker, Gtk::PACK_SHRINK);

  auto* rights =
      paragraph(texts.aboutRightsNotice(yearOf(container.read(aboutPageClockProvider)())), 12, 400,
                kSecondaryColor);
  rights->set_name("about-rights");
  // Overrides the left alignment set by paragraph(). The alignment places the text block and the
  // justification centres its lines within it, so a wrapped notice needs both.
  rights->set_xalign(0.5);
  rights->set_justify(Gtk::JUSTIFY_CENTER);
  rights->set_margin_top(28);
  column->pack_start(*rights, Gtk::PACK_SHRINK);

  // Limits the column to kColumnMaxWidth. As the scroller never scrolls sideways, the column's
  // minimum width also becomes the page's.
  auto* centred = Gtk::make_managed<MaxWidthBin>(kColumnMaxWidth);
  centred->add(*column);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*centred);
  pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

  // Only the link matters here: another configuration with the same
  // contact link changes nothing.
  supportLink_ = supportContactLink(container.read(remoteConfigProvider).supportContact, links);
  // The selector takes its own copy of links, because it runs again after the constructor's local
  // is gone.
  supportChanged_ = container.listen(
      remoteConfigProvider,
      [links](const RemoteAppConfig& config) {
        return supportContactLink(config.supportContact, links);
      },
      std::function<void(const std::string&)>(
          [this](const std::string& link) { supportLink_ = link; }));
}

// supportChanged_ is declared last, so it is destroyed before supportLink_, which its callback
// writes.
AboutPage::~AboutPage() = default;

}  // namespace tandrel
