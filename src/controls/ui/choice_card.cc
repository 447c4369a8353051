#include "controls/ui/choice_card.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "controls/brand_colors.h"
#include "controls/easing.h"
#include "controls/ui/frame_tween.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"

namespace tandrel {

namespace {

constexpr Rgba kMutedSurface = rgbHex(0x2A2A31);

Rgba mixed(const Rgba& a, const Rgba& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

}  // namespace

ChoiceCard::ChoiceCard(const std::string& icon, const std::string& title,
                       const std::string& subtitle, bool selected, std::function<void()> onTap)
    : selected_(selected) {
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("choice-card");
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->set_margin_start(14);
  column->set_margin_end(14);
  column->set_margin_top(14);
  column->set_margin_bottom(14);
  icon_ = Gtk::make_managed<MaterialIcon>(icon, 28, selected ? kBrandAccent : kSecondaryColor);
  icon_->set_halign(Gtk::ALIGN_START);
  column->pack_start(*icon_, Gtk::PACK_SHRINK);
  auto* titleLabel = Gtk::make_managed<Gtk::Label>(title);
  titleLabel->set_xalign(0);
  titleLabel->set_margin_top(10);
  titleLabel->get_style_context()->add_class("title-medium");
  titleLabel->set_line_wrap(true);
  column->pack_start(*titleLabel, Gtk::PACK_SHRINK);
  auto* subtitleLabel = Gtk::make_managed<Gtk::Label>(subtitle);
  subtitleLabel->set_xalign(0);
  subtitleLabel->set_margin_top(4);
  subtitleLabel->set_line_wrap(true);
  subtitleLabel->get_style_context()->add_class("body-small");
  subtitleLabel->get_style_context()->add_class("dim-label");
  column->pack_start(*subtitleLabel, Gtk::PACK_SHRINK);
  add(*column);
  emphasis_ = std::make_unique<FrameTween>(*this, 200, kEaseInOutCubic, selected ? 1.0 : 0.0,
                                           [this](double) { queue_draw(); });
  signal_clicked().connect(std::move(onTap));
}

ChoiceCard::~ChoiceCard() = default;

void ChoiceCard::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  icon_->setColor(selected ? kBrandAccent : kSecondaryColor);
  emphasis_->animateTo(selected ? 1.0 : 0.0);
  queue_draw();
}

bool ChoiceCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double t = emphasis_->value();
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  const Rgba fill = mixed(kMutedSurface.withOpacity(0.35), kBrandAccent.withOpacity(0.12), t);
  roundedRectPath(cr, 1, 1, w - 2, h - 2, 12);
  cr->set_source_rgba(fill.r, fill.g, fill.b, fill.a);
  cr->fill_preserve();
  cr->set_source_rgba(kBrandAccent.r, kBrandAccent.g, kBrandAccent.b, t);
  cr->set_line_width(2);
  cr->stroke();
  propagate_draw(*get_child(), cr);
  return true;
}

}  // namespace tandrel
