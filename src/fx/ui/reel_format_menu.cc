/*
 * Shows the reel's output format on a button and lets the user change aspect and reframe mode from
 * its popup. The menu entries are built by fillMenu() on first opening or first access, while the
 * button's own icon and text exist from the start. Choosing an entry only changes the reel through
 * the controller; the controller's listener then calls refresh(), which updates the button and
 * moves the checks. shown_ remembers the last format drawn so that unrelated edits cost nothing.
 */
#include "fx/ui/reel_format_menu.h"

#include <gtkmm.h>

#include <string>

#include "controls/ui/material_icon.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "timeline/platform_limit.h"
#include "timeline/reel.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

// Insensitive, so the heading can't be chosen like an entry.
Gtk::MenuItem* formatMenuHeading(Gtk::Menu& menu, const std::string& text) {
  auto* item = Gtk::make_managed<Gtk::MenuItem>();
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->get_style_context()->add_class("dim-label");
  item->add(*label);
  item->set_sensitive(false);
  menu.append(*item);
  return item;
}

// Hands the entry's icon back through the reference, so that refresh() can later swap it for a
// check. "crop_free" is a starting icon until then.
Gtk::MenuItem* formatMenuEntry(Gtk::Menu& menu, const std::string& text, MaterialIcon*& icon) {
  auto* item = Gtk::make_managed<Gtk::MenuItem>();
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  icon = Gtk::make_managed<MaterialIcon>("crop_free", 18);
  row->pack_start(*icon, Gtk::PACK_SHRINK);
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
  item->add(*row);
  menu.append(*item);
  return item;
}

}  // namespace

// In compact form label_ stays null and the text goes to the button's name or tooltip, which is
// why refresh() tests for it.
ReelFormatMenu::ReelFormatMenu(TimelineController& controller, bool compact)
    : controller_(controller), compact_(compact) {
  set_name("reel-format-menu");
  get_style_context()->add_class("flat");
  set_can_focus(true);
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  icon_ = Gtk::make_managed<MaterialIcon>("crop_portrait", compact ? 20 : 16);
  content->pack_start(*icon_, Gtk::PACK_SHRINK);
  if (!compact) {
    label_ = Gtk::make_managed<Gtk::Label>();
    label_->set_ellipsize(Pango::ELLIPSIZE_END);
    label_->set_single_line_mode(true);
    content->pack_start(*label_, Gtk::PACK_SHRINK);
  }
  add(*content);

  // An empty popup keeps the button usable; its entries come on first use.
  menu_ = Gtk::make_managed<Gtk::Menu>();
  menu_->set_name("reel-format-popup");
  set_popup(*menu_);

  listener_ = controller_.addListener([this] { refresh(); });
  show_all();
  // shown_ is still empty here, so this first call sets icon and text whatever the format is.
  refresh();
}

ReelFormatMenu::~ReelFormatMenu() { controller_.removeListener(listener_); }

// Builds the entries once; later calls return at once. menuFilled_ also tells refresh() that the
// icon arrays hold pointers, so nothing between setting it and the end of the loops may call
// refresh().
void ReelFormatMenu::fillMenu() {
  if (menuFilled_) return;
  menuFilled_ = true;
  const auto& texts = currentTexts();
  formatMenuHeading(*menu_, texts.outputFormat());
  for (std::size_t i = 0; i < kReelFormatAspects.size(); ++i) {
    const ReelAspect aspect = kReelFormatAspects[i];
    aspectItems_[i] = formatMenuEntry(*menu_, reelAspectEntryLabel(aspect), aspectIcons_[i]);
    aspectItems_[i]->signal_activate().connect(
        [this, aspect] { setReelAspect(controller_, aspect); });
  }
  auto* divider = Gtk::make_managed<Gtk::SeparatorMenuItem>();
  divider->set_margin_top(4);
  divider->set_margin_bottom(4);
  menu_->append(*divider);
  formatMenuHeading(*menu_, texts.reframe());
  for (std::size_t i = 0; i < kReelFormatModes.size(); ++i) {
    const ReframeMode mode = kReelFormatModes[i];
    modeItems_[i] = formatMenuEntry(*menu_, reframeModeLabel(mode), modeIcons_[i]);
    modeItems_[i]->signal_activate().connect(
        [this, mode] { setReelReframeMode(controller_, mode); });
  }
  // The constructor's show_all() ran before these entries existed, so they need their own.
  menu_->show_all();
  // The new entries' checks.
  shown_.reset();
  // shown_ already matches the reel at this point; without the reset, refresh() would return early
  // and no entry would get its check.
  refresh();
}

void ReelFormatMenu::on_toggled() {
  // Filled before the button's own handler pops the menu up.
  if (get_active()) fillMenu();
  Gtk::MenuButton::on_toggled();
}

Gtk::Menu& ReelFormatMenu::menu() {
  fillMenu();
  return *menu_;
}

Gtk::MenuItem& ReelFormatMenu::aspectItem(ReelAspect aspect) {
  fillMenu();
  // The enum value serves as index, so kReelFormatAspects must list the aspects in the order of
  // their enum values, counted from 0. The same holds for kReelFormatModes in modeItem().
  return *aspectItems_[static_cast<std::size_t>(aspect)];
}

Gtk::MenuItem& ReelFormatMenu::modeItem(ReframeMode mode) {
  fillMenu();
  return *modeItems_[static_cast<std::size_t>(mode)];
}

// Worked out from the reel, not read from label_, because a compact button has no label.
std::string ReelFormatMenu::text() const { return reelFormatLabel(controller_.reel().aspectRatio); }

void ReelFormatMenu::refresh() {
  const Reel& reel = controller_.reel();
  const std::pair format{reel.aspectRatio, reel.reframe};
  if (shown_ == format) return;
  shown_ = format;
  const std::string text = reelFormatLabel(reel.aspectRatio);
  icon_->setName(std::string(reelAspectIcon(reel.aspectRatio)));
  if (label_) label_->set_text(text);
  if (compact_) {
    nameIconButton(*this, text);
  } else {
    set_tooltip_text(text);
  }
  // Until fillMenu() has run, the icon arrays hold null pointers.
  if (!menuFilled_) return;
  for (std::size_t i = 0; i < kReelFormatAspects.size(); ++i) {
    const ReelAspect aspect = kReelFormatAspects[i];
    // The current aspect shows the check in place of its own icon, and the one left behind gets
    // its icon back. Mode entries have no icons of their own and switch between the check and
    // "crop_free".
    aspectIcons_[i]->setName(aspect == reel.aspectRatio ? std::string("check")
                                                        : std::string(reelAspectIcon(aspect)));
  }
  for (std::size_t i = 0; i < kReelFormatModes.size(); ++i) {
    modeIcons_[i]->setName(kReelFormatModes[i] == reel.reframe ? "check" : "crop_free");
  }
}

}  // namespace tandrel
