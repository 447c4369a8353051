/*
 * Builds a card with a title, wrapped text and a copy button, all as managed children. The
 * constructor creates the labels empty and fills them through setTexts, the same path later
 * updates take. The click handler reads the stored strings, so it copies the latest text, not the
 * one given at construction.
 */
#include "controls/ui/copy_text_row.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>

#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {

CopyTextRow::CopyTextRow(const std::string& label, const std::string& text) {
  get_style_context()->add_class("copy-text-row");
  set_shadow_type(Gtk::SHADOW_NONE);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  row->set_border_width(12);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  title_ = Gtk::make_managed<Gtk::Label>();
  title_->get_style_context()->add_class("title-small");
  title_->set_xalign(0);
  body_ = Gtk::make_managed<Gtk::Label>();
  body_->set_xalign(0);
  body_->set_line_wrap(true);
  // Breaks inside a word when it is wider than the card, as a long path or key can be.
  body_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  body_->set_selectable(true);
  column->pack_start(*title_, Gtk::PACK_SHRINK);
  column->pack_start(*body_, Gtk::PACK_SHRINK);
  row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
  copy_ = Gtk::make_managed<Gtk::Button>();
  copy_->get_style_context()->add_class("flat");
  copy_->set_valign(Gtk::ALIGN_START);
  copy_->add(*Gtk::make_managed<MaterialIcon>("content_copy", 18));
  nameIconButton(*copy_, currentTexts().copy());
  copy_->signal_clicked().connect([this] {
    Gtk::Clipboard::get()->set_text(text_);
    showMessageSnackBar(*this, AppLocalizations::of(*this).copiedItem(label_));
  });
  row->pack_end(*copy_, Gtk::PACK_SHRINK);
  add(*row);
  setTexts(label, text);
  show_all_children();
}

void CopyTextRow::setTexts(const std::string& label, const std::string& text) {
  // Compares with the strings of the previous call, which is why the fields are assigned last. A
  // selection made in the body survives a call that repeats its text.
  if (label != label_ || title_->get_text().empty()) title_->set_text(label);
  if (text != text_ || body_->get_text().empty()) body_->set_text(text);
  label_ = label;
  text_ = text;
}

}  // namespace tandrel
