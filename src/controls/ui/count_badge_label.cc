/*
 * Shows a label and, for counts above 0, a pill after it. The pill is rebuilt rather than edited:
 * going from 3 to 5 deletes one and packs another, going to 0 only deletes.
 */
#include "controls/ui/count_badge_label.h"

#include <gtkmm/label.h>

#include "controls/brand_colors.h"
#include "controls/ui/pill_view.h"

namespace tandrel {

CountBadgeLabel::CountBadgeLabel(const std::string& label, int count)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
  pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
  setCount(count);
  show_all();
}

CountBadgeLabel::~CountBadgeLabel() { delete badge_; }

void CountBadgeLabel::setCount(int count) {
  if (badge_ != nullptr && count == count_) return;
  count_ = count;
  if (badge_ != nullptr) {
    remove(*badge_);
    delete badge_;
    // Null means no badge: badgeText and the destructor rely on it when the count is 0 or below.
    badge_ = nullptr;
  }
  if (count <= 0) return;
  PillStyle style;
  style.fillOpacity = 0.10;
  style.fontWeight = 700;
  style.paddingX = 6;
  style.paddingY = 1;
  badge_ = new PillView(std::to_string(count), kWhite, std::nullopt, style);
  badge_->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*badge_, Gtk::PACK_SHRINK);
  // The constructor's show_all does not reach badges made by later calls.
  badge_->show();
}

std::string CountBadgeLabel::badgeText() const { return badge_ ? badge_->text() : std::string(); }

}  // namespace tandrel
