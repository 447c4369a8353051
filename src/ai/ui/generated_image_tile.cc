/*
 * Builds the card for one generated image and lets the same tile be used again for other rows. The
 * owner calls setRow first and setPicture once the decoded picture is at hand, and both skip work
 * that would change nothing. The two buttons act on the row held at the moment of the click, so
 * they need no rebinding.
 */
#include "ai/ui/generated_image_tile.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "ai/ui/reel_picker_dialog.h"
#include "controls/ui/covering_picture.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/status_badge.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/reveal_in_file_manager.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

constexpr Rgba kAiBadgePurple = rgbHex(0x9C27B0);

Gtk::Button* tileIconButton(const std::string& icon, const std::string& tooltip) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->get_style_context()->add_class("flat");
  button->add(*Gtk::make_managed<MaterialIcon>(icon, 18));
  nameIconButton(*button, tooltip);
  return button;
}

}  // namespace

GeneratedImageTile::GeneratedImageTile(tandrel::Container& container, Project project)
    : container_(container), project_(std::move(project)) {
  const auto& texts = currentTexts();
  get_style_context()->add_class("generated-image-tile");
  set_shadow_type(Gtk::SHADOW_NONE);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  picture_ = Gtk::make_managed<CoveringPicture>(Glib::RefPtr<Gdk::Pixbuf>());
  picture_->set_vexpand(true);
  column->pack_start(*picture_, Gtk::PACK_EXPAND_WIDGET);
  prompt_ = Gtk::make_managed<Gtk::Label>();
  prompt_->get_style_context()->add_class("generated-image-prompt");
  prompt_->set_xalign(0);
  prompt_->set_line_wrap(true);
  prompt_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // GTK honours the line limit only on a label that both wraps and ellipsizes, so these settings
  // belong together.
  prompt_->set_lines(2);
  prompt_->set_ellipsize(Pango::ELLIPSIZE_END);
  prompt_->set_margin_start(6);
  prompt_->set_margin_end(6);
  prompt_->set_margin_top(6);
  prompt_->set_margin_bottom(6);
  column->pack_start(*prompt_, Gtk::PACK_SHRINK);
  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  auto* badge = Gtk::make_managed<StatusBadge>("AI", kAiBadgePurple);
  badge->set_margin_start(6);
  badge->set_valign(Gtk::ALIGN_CENTER);
  actions->pack_start(*badge, Gtk::PACK_SHRINK);
  useInReel_ = tileIconButton("add_to_photos", texts.useGeneratedInReel());
  showFile_ = tileIconButton("folder_open", texts.showGeneratedFile());
  // pack_end fills from the right edge, so the file button ends up outermost with the reel button
  // to its left.
  actions->pack_end(*showFile_, Gtk::PACK_SHRINK);
  actions->pack_end(*useInReel_, Gtk::PACK_SHRINK);
  column->pack_start(*actions, Gtk::PACK_SHRINK);
  add(*column);

  useInReel_->signal_clicked().connect([this] {
    if (bound_) addImageToReel(*this, container_, project_, row_);
  });
  showFile_->signal_clicked().connect([this] {
    if (!bound_ || !row_.outputPath) return;
    // Works on a copy of the path and keeps the tile out of both lambdas, so the tile may be
    // rebound or destroyed meanwhile.
    runInBackground([path = *row_.outputPath] { revealInFileManager(path); },
                    [](const Result<void>& done) {
                      if (!done.ok())
                        logger("AiStudio").warning("cannot show the file", done.error());
                    });
  });
  show_all_children();
}

// Compares with the old row before replacing it. A new output path empties the picture, so the
// tile does not show the former row's image while the next one is decoded; a changed prompt alone
// keeps it.
void GeneratedImageTile::setRow(const GenerationRow& row) {
  if (bound_ && row == row_) return;
  if (!bound_ || row.outputPath != row_.outputPath) picture_->setPicture({});
  if (!bound_ || row.prompt != row_.prompt) prompt_->set_text(row.prompt);
  row_ = row;
  bound_ = true;
}

void GeneratedImageTile::setPicture(const Glib::RefPtr<Gdk::Pixbuf>& picture) {
  if (picture_->picture() != picture) picture_->setPicture(picture);
}

}  // namespace tandrel
