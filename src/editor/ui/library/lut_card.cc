/*
 * Sets or removes the timeline's LUT and shows its file name in a card. Both buttons commit a
 * composition derived from the controller's current one, with a path or without. Neither updates
 * the card itself: the name and the remove button change when refresh() reads the composition
 * again.
 */
#include "editor/ui/library/lut_card.h"

#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "controls/ui/weak_widget.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/file_picker.h"
#include "core/formatting.h"
#include "core/main_loop.h"
#include "l10n/current_texts.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_lut.h"

namespace tandrel {

void chooseTimelineLut(Gtk::Widget& context, Container& container, TimelineController& controller) {
  // The weak handle must be taken before the chooser opens, while the reference is still known to
  // be good.
  const WeakWidget self(context);
  // The chooser keeps the main loop running: the context may be gone after it.
  const auto picked = pickSingleFile(*container.read(messengerProvider), {{"LUT", {"cube"}}});
  if (self.get() == nullptr || !picked) return;
  // The composition is read after the chooser has closed, so edits made while it was open are
  // kept.
  controller.commit(withTimelineLut(controller.composition(), picked->path));
}

LutCard::LutCard(tandrel::Container& container, TimelineController& controller)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10), container_(container), controller_(controller) {
  set_name("library-lut-card");
  get_style_context()->add_class("elevated-card");
  set_border_width(10);
  pack_start(*Gtk::make_managed<MaterialIcon>("gradient", 20, kBrandAccent), Gtk::PACK_SHRINK);
  auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  const auto& texts = currentTexts();
  auto* title = Gtk::make_managed<Gtk::Label>(texts.lutFileType());
  title->set_xalign(0);
  text->pack_start(*title, Gtk::PACK_SHRINK);
  name_ = Gtk::make_managed<Gtk::Label>();
  name_->set_name("library-lut-name");
  name_->set_xalign(0);
  name_->set_lines(2);
  name_->set_line_wrap(true);
  name_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  name_->set_ellipsize(Pango::ELLIPSIZE_END);
  // The tiny natural width stops a long file name from widening the card; it wraps to two lines in
  // the room it gets and is then cut with an ellipsis.
  name_->set_max_width_chars(1);
  styleLabel(*name_, {.size = 12, .weight = 400, .color = kSecondaryColor});
  text->pack_start(*name_, Gtk::PACK_SHRINK);
  pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
  remove_ = compactIconButton("library-lut-remove", "close", texts.removeLut());
  remove_->signal_clicked().connect([this] {
    runGuarded(
        [this] { controller_.commit(withTimelineLut(controller_.composition(), std::nullopt)); });
  });
  // The order matters: the button's content is shown first, then the button is shut out of
  // show_all(). Otherwise a parent's show_all() would bring it back while no LUT is set.
  remove_->show_all();
  remove_->set_no_show_all(true);
  pack_start(*remove_, Gtk::PACK_SHRINK);
  choose_ = compactIconButton("library-lut-choose", "folder_open", texts.chooseLutFile());
  choose_->signal_clicked().connect(
      [this] { runGuarded([this] { chooseTimelineLut(*this, container_, controller_); }); });
  pack_start(*choose_, Gtk::PACK_SHRINK);
  // Comes last because it uses both name_ and remove_.
  refresh();
}

void LutCard::refresh() {
  const auto path = timelineLutPath(controller_.composition());
  const std::string name = path ? fileNameOf(*path) : currentTexts().noLut();
  // Values are set just when they differ, so a refresh without a change causes no new layout.
  if (name_->get_text() != name) name_->set_text(name);
  if (remove_->get_visible() != path.has_value()) remove_->set_visible(path.has_value());
}

}  // namespace tandrel
