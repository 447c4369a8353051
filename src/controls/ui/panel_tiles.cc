/*
 * Builds the titles, tiles and cards of a panel out of labels, icons and buttons, and paints the
 * gradient tile with Cairo. ActionTile and CaptionsLibraryCard keep the function they are given
 * and call it through runGuarded, skipping an empty one. wrappedLabel supplies their text lines,
 * so titles and subtitles wrap in the same way. GradientLabelTile takes no action: it stores
 * colours and a label and paints them on each draw.
 */
#include "controls/ui/panel_tiles.h"

#include <gtkmm/box.h>

#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "core/main_loop.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

Gtk::Label* wrappedLabel(const std::string& text, const TextStyle& style) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  // Breaks between words where it can and inside a word that is longer than the line, so a long
  // word cannot force the row wider.
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // Wraps at the width the row gives instead of asking for the whole line.
  label->set_max_width_chars(1);
  styleLabel(*label, style);
  return label;
}

}  // namespace

GroupTitle::GroupTitle(const std::string& title) : Gtk::Label(title) {
  get_style_context()->add_class("group-title");
  styleLabel(*this, {.size = 14, .weight = 600});
  set_xalign(0);
  // A title too long for the panel is cut with an ellipsis instead of widening it.
  set_ellipsize(Pango::ELLIPSIZE_END);
  set_margin_top(10);
  set_margin_bottom(8);
  set_margin_start(2);
}

ActionTile::ActionTile(const std::string& leadingIcon, const std::string& title,
                       const std::string& subtitle, const std::string& trailingIcon,
                       std::function<void()> onTap)
    : onTap_(std::move(onTap)) {
  get_style_context()->add_class("action-tile");
  set_relief(Gtk::RELIEF_NONE);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto* leading = Gtk::make_managed<MaterialIcon>(leadingIcon, 20, kBrandAccent);
  row->pack_start(*leading, Gtk::PACK_SHRINK);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
  column->set_valign(Gtk::ALIGN_CENTER);
  column->pack_start(*wrappedLabel(title, {.size = 14, .weight = 400}), Gtk::PACK_SHRINK);
  // An empty subtitle gets no label at all; an empty one would still take up a line's height and
  // leave the title off centre.
  if (!subtitle.empty()) {
    column->pack_start(*wrappedLabel(subtitle, {.size = 12, .color = kSecondaryColor}),
                       Gtk::PACK_SHRINK);
  }
  row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
  if (!trailingIcon.empty()) {
    auto* trailing = Gtk::make_managed<MaterialIcon>(trailingIcon, 18, kSecondaryColor);
    row->pack_start(*trailing, Gtk::PACK_SHRINK);
  }
  add(*row);
  signal_clicked().connect([this] {
    runGuarded([this] {
      if (onTap_) onTap_();
    });
  });
}

GradientLabelTile::GradientLabelTile(std::vector<Rgba> colors, std::string label)
    : colors_(std::move(colors)), label_(std::move(label)) {
  get_style_context()->add_class("gradient-label-tile");
  set_size_request(24, 24);
}

bool GradientLabelTile::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  // One colour needs its own case: in the gradient branch last would be 0 and the stop's position
  // 0 / 0.
  if (colors_.size() == 1) {
    const auto& c = colors_.front();
    cr->set_source_rgba(c.r, c.g, c.b, c.a);
  } else if (!colors_.empty()) {
    auto gradient = Cairo::LinearGradient::create(0, 0, w, h);
    // Stops are spread evenly with the first at 0 and the last at 1: three colours land at 0, 0.5
    // and 1.
    const double last = static_cast<double>(colors_.size() - 1);
    for (std::size_t i = 0; i < colors_.size(); ++i) {
      const auto& c = colors_[i];
      gradient->add_color_stop_rgba(static_cast<double>(i) / last, c.r, c.g, c.b, c.a);
    }
    cr->set_source(gradient);
  }
  // With no colours no source has been set, so the background is left unpainted and just the label
  // is drawn.
  if (!colors_.empty()) {
    cr->rectangle(0, 0, w, h);
    cr->fill();
  }
  if (label_.empty()) return true;
  auto layout = styledLayout(*this, label_, 20, 700);
  int textW = 0;
  int textH = 0;
  layout->get_pixel_size(textW, textH);
  cr->set_source_rgba(1, 1, 1, 0.7);
  // Centres the measured text: in a tile 100 wide, text 40 wide starts at 30. Text larger than the
  // tile gets a negative start and overhangs both sides equally.
  cr->move_to((w - textW) / 2.0, (h - textH) / 2.0);
  layout->show_in_cairo_context(cr);
  return true;
}

CaptionsLibraryCard::CaptionsLibraryCard(std::function<void()> onTap) : onTap_(std::move(onTap)) {
  get_style_context()->add_class("captions-library-card");
  // The texts are read once, during construction, so a card that already exists keeps the wording
  // it was built with.
  const auto& texts = currentTexts();
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->set_border_width(12);
  auto* icon = Gtk::make_managed<MaterialIcon>("subtitles", 24, kBrandAccent);
  icon->set_valign(Gtk::ALIGN_START);
  row->pack_start(*icon, Gtk::PACK_SHRINK);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  column->pack_start(*wrappedLabel(texts.autoCaptions(), {.size = 14, .weight = 600}),
                     Gtk::PACK_SHRINK);
  column->pack_start(*wrappedLabel(texts.captionsTabHint(), {.size = 12, .color = kSecondaryColor}),
                     Gtk::PACK_SHRINK);
  button_ = Gtk::make_managed<Gtk::Button>(texts.autoCaptionsFromTranscript());
  button_->get_style_context()->add_class("tonal-button");
  button_->set_halign(Gtk::ALIGN_START);
  button_->set_margin_top(8);
  // A button made from a text holds a label as its child. The cast reaches that label to let long
  // translations wrap, at about 28 characters, and gives null for any other child.
  if (auto* text = dynamic_cast<Gtk::Label*>(button_->get_child())) {
    text->set_line_wrap(true);
    text->set_max_width_chars(28);
  }
  button_->signal_clicked().connect([this] { run(); });
  column->pack_start(*button_, Gtk::PACK_SHRINK);
  row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
  add(*row);
}

// Leads to the same run as the button, and returns true whether or not there is an action to call.
bool CaptionsLibraryCard::onCardClicked() {
  run();
  return true;
}

void CaptionsLibraryCard::run() {
  runGuarded([this] {
    if (onTap_) onTap_();
  });
}

}  // namespace tandrel
