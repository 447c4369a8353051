/*
 * Shows the account state as a rail button, with a hand-drawn ring above a label. Changes of
 * session or profile both lead to update(), which reads the two providers afresh, stores the
 * result in members and asks for a redraw; the ring then paints from those members alone.
 * Selection and label come in through setters and share the same drawing state.
 */
#include "app/ui/account_chip.h"

#include <gtkmm/box.h>

#include "account/account_providers.h"
#include "account/profile_initials.h"
#include "app/ui/account_cards.h"
#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "core/container.h"
#include "core/logging.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {

AccountChip::AccountChip(tandrel::Container& container) : container_(container), ring_(*this) {
  set_name("rail/account");
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("rail-item");
  get_style_context()->add_class("account-chip");
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  ring_.set_size_request(kRingSize, kRingSize);
  ring_.set_halign(Gtk::ALIGN_CENTER);
  column->pack_start(ring_, Gtk::PACK_SHRINK);
  label_.set_single_line_mode(true);
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  label_.set_justify(Gtk::JUSTIFY_CENTER);
  column->pack_start(label_, Gtk::PACK_SHRINK);
  add(*column);
  // The button's event window exists only once the widget is realized, so the cursor can't be set
  // any earlier.
  signal_realize().connect(
      [this] { get_event_window()->set_cursor(Gdk::Cursor::create(get_display(), "pointer")); });
  // A failure here must not stop the chip from being built: the profile below is still followed,
  // and update() guards its own read of the session.
  try {
    sessionChanged_ = container_.listen(accountSessionProvider, [this] { update(); });
  } catch (const std::exception& error) {
    // Without a session (no keyring) the chip shows signed out.
    logger("AccountChip").warning(std::string("no account session: ") + error.what());
  }
  profileChanged_ = container_.listen(accountProfileProvider, [this] { update(); });
  update();
  // Needed once here, because setSelected returns early while the selection stays at its initial
  // false.
  styleText();
}

// The subscriptions are declared last and so destroyed first, before the ring and label that their
// callbacks use.
AccountChip::~AccountChip() = default;

void AccountChip::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  auto style = get_style_context();
  if (selected) {
    style->add_class("selected");
  } else {
    style->remove_class("selected");
  }
  styleText();
  // The selection also counts in ringHighlighted(), so a signed-out chip changes its ring here.
  ring_.queue_draw();
}

void AccountChip::setLabel(const std::string& label) {
  if (label == text_) return;
  text_ = label;
  label_.set_text(label);
  // Reads the tooltip's fallback text again, so it changes along with the label.
  update();
}

void AccountChip::styleText() {
  styleLabel(label_, {.size = 11,
                      .weight = selected_ ? 700 : 500,
                      .color = selected_ ? kWhite : kWhite.withOpacity(0.6)});
}

void AccountChip::update() {
  // Reset first, so that a read that throws leaves the chip signed out and not in its former
  // state.
  signedIn_ = false;
  try {
    signedIn_ = selectSignedIn(container_.read(accountSessionProvider)).value_or(false);
  } catch (const std::exception&) {
    // Counted as signed out, as while the flag is not known.
  }
  const auto profile = container_.read(accountProfileProvider);
  const auto* value = profile.valueOrNull();
  // Two levels can be empty: the pointer while no value is there, and the optional inside it when
  // there is no profile. Both end as an empty profile_, which gives the tooltip its general text.
  profile_ = value && *value ? **value : std::optional<AccountProfile>();
  initials_ = profileInitials(profile_);
  set_tooltip_text(profile_ ? profile_->email : currentTexts().account());
  ring_.queue_draw();
}

AccountChip::Ring::Ring(AccountChip& chip) : chip_(chip) {}

bool AccountChip::Ring::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double size = std::min(get_allocated_width(), get_allocated_height());
  const double centre = size / 2;
  constexpr double kRing = 2;
  // A full disc, then a dark one 2 px smaller on top: at 42 px the radii are 21 and 19. What
  // remains uncovered is the ring.
  cr->arc(centre, centre, centre, 0, 2 * G_PI);
  if (chip_.ringHighlighted()) {
    cr->set_source(brandGradientPattern(size, size));
  } else {
    cr->set_source_rgba(1, 1, 1, 0.12);
  }
  cr->fill();
  cr->arc(centre, centre, centre - kRing, 0, 2 * G_PI);
  cr->set_source_rgb(kTileBase.r, kTileBase.g, kTileBase.b);
  cr->fill();
  // The icon depends on the initials, not on signedIn_, so a gradient ring can surround it.
  // Centred at 42 px, it starts at 21 - 10 = 11.
  if (chip_.initials_.empty()) {
    constexpr double kIcon = 20;
    drawMaterialIcon(cr, *this, "person_outline", kIcon, centre - kIcon / 2, centre - kIcon / 2,
                     kWhite.withOpacity(0.7));
  } else {
    auto layout = styledLayout(*this, chip_.initials_, 14, 800);
    int width = 0;
    int height = 0;
    layout->get_pixel_size(width, height);
    cr->move_to(centre - width / 2.0, centre - height / 2.0);
    cr->set_source_rgb(1, 1, 1);
    layout->show_in_cairo_context(cr);
  }
  return true;
}

}  // namespace tandrel
