/*
 * Builds one lane's header row: the constructor fixes margins, direction and text style once, then
 * hands over to update(), which applies what depends on the lane. Later calls to update() reuse
 * the same widgets.
 */
#include "editor/ui/timeline/timeline_lane_header.h"

#include <atkmm/object.h>

#include <string>

#include "controls/ui/text_style.h"
#include "editor/timeline/timeline_lanes.h"

namespace tandrel {

namespace {

constexpr int kIconSize = 16;

}  // namespace

TimelineLaneHeader::TimelineLaneHeader(const TimelineLane& lane)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6), icon_(std::string(lane.icon), kIconSize) {
  get_style_context()->add_class("timeline-lane-header");
  set_direction(Gtk::TEXT_DIR_LTR);
  set_margin_start(8);
  set_margin_end(4);
  label_.set_xalign(0);
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  // A long name is cut, never widening the column.
  label_.set_max_width_chars(12);
  // The label reads in its own direction inside a left-to-right row.
  label_.set_direction(Gtk::TEXT_DIR_LTR);
  TextStyle style;
  style.size = 12;
  styleLabel(label_, style);
  icon_.set_direction(Gtk::TEXT_DIR_LTR);
  pack_start(icon_, Gtk::PACK_SHRINK);
  pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
  // Comes last because update() reads the margins set above.
  update(lane);
}

void TimelineLaneHeader::update(const TimelineLane& lane) {
  // GTK adds margins outside the size request, so 170 - 8 - 4 = 158 is requested and the column
  // still comes to 170. A fractional height is cut to whole pixels.
  set_size_request(kWidth - get_margin_start() - get_margin_end(), int(lane.height));
  if (icon_.name() != lane.icon) icon_.setName(std::string(lane.icon));
  if (label_.get_text() != lane.label) {
    label_.set_text(lane.label);
    get_accessible()->set_name(lane.label);
  }
  label_.set_opacity(lane.locked ? 0.6 : 1);
}

}  // namespace tandrel
