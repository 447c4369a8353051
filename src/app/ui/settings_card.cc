/*
 * Builds the parts that settings cards share: the card itself, a tile that can change after it is
 * built, and helpers for rows, buttons and labelled fields that stay as built. A card packs its
 * title first, and rows follow from top to bottom in the order addRow gets them. Widgets made here
 * are managed, so the container they are packed into owns them and the raw pointers handed back
 * must be packed somewhere. A tile keeps its icon, labels and action box as members, and its
 * setters write to those same widgets instead of building new ones.
 */
#include "app/ui/settings_card.h"

#include "app/ui/settings_section_title.h"
#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "core/container.h"
#include "core/shell_providers.h"

namespace tandrel {

SettingsCard::SettingsCard(const std::string& name, const std::string& title, Gtk::Widget* trailing)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name(name);
  get_style_context()->add_class("settings-card");
  pack_start(*Gtk::make_managed<SettingsSectionTitle>(title, trailing), Gtk::PACK_SHRINK);
}

void SettingsCard::addRow(Gtk::Widget& row) { pack_start(row, Gtk::PACK_SHRINK); }

// The listener reads the settings afresh at each notice and hands them to update. There is one
// slot for it: a second call replaces the subscription of the first, so further watches go through
// keep(). The container is held by reference and must outlive the card.
void SettingsCard::follow(tandrel::Container& container,
                          std::function<void(const AppSettings&)> update) {
  watching_ = container.listen(settingsProvider, [&container, update = std::move(update)] {
    update(container.read(settingsProvider));
  });
}

SettingsTile::SettingsTile(const std::string& icon, const std::string& title,
                           const std::optional<std::string>& line)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 14),
      icon_(Gtk::make_managed<MaterialIcon>(icon, 20, kSecondaryColor)) {
  get_style_context()->add_class("settings-tile");
  icon_->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*icon_, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  // WORD_CHAR also breaks inside a word, so a long path without spaces wraps instead of forcing
  // the tile wider.
  title_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  title_.set_text(title);
  texts->pack_start(title_, Gtk::PACK_SHRINK);
  line_.set_xalign(0);
  line_.set_line_wrap(true);
  line_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  styleLabel(line_, {12, 400, kSecondaryColor});
  // A show_all() on a parent would otherwise reveal a line that setLine has hidden.
  line_.set_no_show_all(true);
  texts->pack_start(line_, Gtk::PACK_SHRINK);
  texts->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  actions_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(actions_, Gtk::PACK_SHRINK);
  set_margin_top(8);
  set_margin_bottom(8);
  // Comes last so that the first line passes through the same rule as later ones; with no_show_all
  // set, this call is what makes it visible.
  setLine(line);
}

void SettingsTile::setIconOutlined(bool outlined) { icon_->setOutlined(outlined); }

void SettingsTile::setIcon(const std::string& icon, std::optional<Rgba> color) {
  icon_->setName(icon);
  // No colour means the muted default, so a tile that was green or red returns to it instead of
  // keeping the old colour.
  icon_->setColor(color ? color : std::optional<Rgba>(kSecondaryColor));
}

void SettingsTile::setTitle(const std::string& title) {
  if (title_.get_text() != title) title_.set_text(title);
}

// None and an empty text differ: none hides the label but leaves its old text in it, while an
// empty text still shows an empty line. After "a" and then none, the label holds "a" and
// lineText() gives "".
void SettingsTile::setLine(const std::optional<std::string>& line) {
  if (line && line_.get_text() != *line) line_.set_text(*line);
  line_.set_visible(line.has_value());
}

void SettingsTile::addAction(Gtk::Widget& action) { actions_.pack_start(action, Gtk::PACK_SHRINK); }

std::string SettingsTile::lineText() const {
  // Tests the label's own visible flag, which is set even while the window is not on screen.
  return line_.get_visible() ? line_.get_text().raw() : std::string();
}

Gtk::Label* settingsMutedLine(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  styleLabel(*label, {12, 400, kSecondaryColor});
  return label;
}

Gtk::Box* settingsRow(const std::string& icon, const std::string& title,
                      const std::optional<std::string>& line, Gtk::Widget* trailing) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
  auto* glyph = Gtk::make_managed<MaterialIcon>(icon, 20, kSecondaryColor);
  glyph->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*glyph, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* heading = Gtk::make_managed<Gtk::Label>(title);
  heading->set_xalign(0);
  heading->set_line_wrap(true);
  texts->pack_start(*heading, Gtk::PACK_SHRINK);
  // Without a line no label is made at all, so unlike a SettingsTile this row cannot gain one
  // later.
  if (line) texts->pack_start(*settingsMutedLine(*line), Gtk::PACK_SHRINK);
  texts->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  if (trailing) {
    trailing->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*trailing, Gtk::PACK_SHRINK);
  }
  row->set_margin_top(8);
  row->set_margin_bottom(8);
  return row;
}

Gtk::Button* tonalButton(const std::string& text, std::function<void()> onClick) {
  auto* button = Gtk::make_managed<Gtk::Button>(text);
  button->get_style_context()->add_class("tonal-button");
  // The handler lives as long as the button, so whatever it captures by reference must last that
  // long too.
  button->signal_clicked().connect(std::move(onClick));
  return button;
}

Gtk::Button* textButton(const std::string& text, std::function<void()> onClick) {
  auto* button = Gtk::make_managed<Gtk::Button>(text);
  button->get_style_context()->add_class("flat");
  button->signal_clicked().connect(std::move(onClick));
  return button;
}

Gtk::Box* settingsField(const std::string& label, Gtk::Widget& control) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* caption = Gtk::make_managed<Gtk::Label>(label);
  caption->set_xalign(0);
  styleLabel(*caption, {12, 500, kSecondaryColor});
  box->pack_start(*caption, Gtk::PACK_SHRINK);
  box->pack_start(control, Gtk::PACK_SHRINK);
  return box;
}

}  // namespace tandrel
