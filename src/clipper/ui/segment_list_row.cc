#include "clipper/ui/segment_list_row.h"

#include <gtkmm/menuitem.h>

#include <utility>

#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "controls/ui/timecode_field.h"
#include "core/formatting.h"

namespace tandrel {

namespace {

constexpr Rgba kWarningColor = rgbHex(0xFF9F0A);

Gtk::Widget* icon(const char* name, int size) {
  return Gtk::make_managed<MaterialIcon>(name, size);
}

void flatIconButton(Gtk::Button& button, const char* name, const std::string& tooltip) {
  button.get_style_context()->add_class("flat");
  button.add(*icon(name, 18));
  nameIconButton(button, tooltip);
}

}  // namespace

SegmentListRow::SegmentListRow(const AppLocalizations& texts, SegmentRowProps props,
                               std::shared_ptr<const SegmentRowActions> actions)
    : texts_(texts), props_(std::move(props)), actions_(std::move(actions)) {
  get_style_context()->add_class("segment-row-box");
  set_visible_window(false);
  frame_.get_style_context()->add_class("segment-row");
  frame_.set_border_width(8);
  add(frame_);

  // First line.
  handle_.set_can_focus(true);
  handle_.get_style_context()->add_class("segment-drag-handle");
  handle_.add(*icon("drag_indicator", 18));
  firstLine_.pack_start(handle_, Gtk::PACK_SHRINK);

  typeButton_.get_style_context()->add_class("flat");
  typeButton_.get_style_context()->add_class("segment-type");
  typeButton_.set_tooltip_text(texts_.toggleHookClipHint());
  typeButton_.add(typeLabel_);
  typeButton_.signal_clicked().connect([this] {
    ReelSegment next = props_.segment;
    next.type = next.isHook() ? SegmentType::clip : SegmentType::hook;
    if (actions_->replace) actions_->replace(next);
  });
  firstLine_.pack_start(typeButton_, Gtk::PACK_SHRINK);

  summary_.set_xalign(0);
  summary_.set_ellipsize(Pango::ELLIPSIZE_END);
  summary_.set_single_line_mode(true);
  styleLabel(summary_, {.size = 12, .color = kSecondaryColor});
  firstLine_.pack_start(summary_, Gtk::PACK_EXPAND_WIDGET);

  flatIconButton(playButton_, "play_arrow", texts_.playSegment());
  playButton_.signal_clicked().connect([this] {
    if (actions_->onPlay) actions_->onPlay(props_.segment.id);
  });
  firstLine_.pack_start(playButton_, Gtk::PACK_SHRINK);

  menuButton_.get_style_context()->add_class("flat");
  menuButton_.add(*icon("more_vert", 18));
  nameIconButton(menuButton_, texts_.segmentActions());
  auto* duplicate = Gtk::make_managed<Gtk::MenuItem>(texts_.duplicate());
  duplicate->set_name("dup");
  duplicate->signal_activate().connect([this] {
    if (actions_->onDuplicate) actions_->onDuplicate(props_.segment.id);
  });
  auto* remove = Gtk::make_managed<Gtk::MenuItem>(texts_.deleteAction());
  remove->set_name("del");
  remove->signal_activate().connect([this] {
    if (actions_->onDelete) actions_->onDelete(props_.segment.id);
  });
  menu_.append(*duplicate);
  menu_.append(*remove);
  menu_.show_all();
  menuButton_.set_popup(menu_);
  firstLine_.pack_start(menuButton_, Gtk::PACK_SHRINK);
  frame_.pack_start(firstLine_, Gtk::PACK_SHRINK);

  // Second line: start and end.
  secondLine_.set_margin_start(30);
  startField_ = Gtk::make_managed<TimecodeField>(texts_.start(), props_.segment.startMs,
                                                 [this](int64_t value) {
                                                   ReelSegment next = props_.segment;
                                                   next.startMs = value;
                                                   if (actions_->replace) actions_->replace(next);
                                                 });
  secondLine_.pack_start(*startField_, Gtk::PACK_SHRINK);
  flatIconButton(setStart_, "first_page", texts_.startAtPlayhead());
  setStart_.set_valign(Gtk::ALIGN_END);
  setStart_.signal_clicked().connect([this] {
    if (actions_->onSetStart) actions_->onSetStart(props_.segment.id);
  });
  secondLine_.pack_start(setStart_, Gtk::PACK_SHRINK);
  endField_ =
      Gtk::make_managed<TimecodeField>(texts_.end(), props_.segment.endMs, [this](int64_t value) {
        ReelSegment next = props_.segment;
        next.endMs = value;
        if (actions_->replace) actions_->replace(next);
      });
  secondLine_.pack_start(*endField_, Gtk::PACK_SHRINK);
  flatIconButton(setEnd_, "last_page", texts_.endAtPlayhead());
  setEnd_.set_valign(Gtk::ALIGN_END);
  setEnd_.signal_clicked().connect([this] {
    if (actions_->onSetEnd) actions_->onSetEnd(props_.segment.id);
  });
  secondLine_.pack_start(setEnd_, Gtk::PACK_SHRINK);
  frame_.pack_start(secondLine_, Gtk::PACK_SHRINK);

  issues_.set_margin_start(34);
  issues_.set_no_show_all(true);
  frame_.pack_start(issues_, Gtk::PACK_SHRINK);

  showType();
  showSummary();
  showIssues();
  showSelected();
  show_all();
}

SegmentListRow::~SegmentListRow() = default;

void SegmentListRow::update(const SegmentRowProps& props) {
  if (props == props_) return;
  const SegmentRowProps old = std::exchange(props_, props);
  if (old.segment.type != props_.segment.type || old.clipNumber != props_.clipNumber) showType();
  if (old.segment.startMs != props_.segment.startMs) startField_->setValue(props_.segment.startMs);
  if (old.segment.endMs != props_.segment.endMs) endField_->setValue(props_.segment.endMs);
  if (old.segment.startMs != props_.segment.startMs || old.segment.endMs != props_.segment.endMs ||
      old.segment.label != props_.segment.label || old.sourceLabel != props_.sourceLabel) {
    showSummary();
  }
  if (old.issues != props_.issues) showIssues();
  if (old.selected != props_.selected || old.segment.type != props_.segment.type) showSelected();
}

void SegmentListRow::showType() {
  const bool hook = props_.segment.isHook();
  // The badge in capitals where the language has them.
  const Glib::ustring badge =
      hook ? texts_.hook() : texts_.reelClipLabel(int(props_.clipNumber.value_or(0)));
  typeLabel_.set_text(badge.uppercase());
  styleLabel(typeLabel_, {.size = 13, .weight = 700, .color = rgbHex(hook ? 0xFFB020 : 0x3DA5F4)});
}

void SegmentListRow::showSummary() {
  std::string text = formatTimecode(props_.segment.lengthMs());
  if (props_.sourceLabel) text += " • " + *props_.sourceLabel;
  if (!props_.segment.label.empty()) text += " • " + props_.segment.label;
  summary_.set_text(text);
}

void SegmentListRow::showIssues() {
  for (Gtk::Widget* child : issues_.get_children()) {
    issues_.remove(*child);
    delete child;
  }
  for (const ReelIssue& issue : props_.issues) {
    auto* line = Gtk::make_managed<Gtk::Label>(issue.message);
    line->set_xalign(0);
    line->set_line_wrap(true);
    styleLabel(*line, {.size = 12,
                       .color = issue.level == IssueLevel::error ? kErrorColor : kWarningColor});
    issues_.pack_start(*line, Gtk::PACK_SHRINK);
    line->show();
  }
  issues_.set_visible(!props_.issues.empty());
}

void SegmentListRow::showSelected() {
  auto style = frame_.get_style_context();
  style->remove_class("hook");
  style->remove_class("clip");
  style->add_class(props_.segment.isHook() ? "hook" : "clip");
  if (props_.selected) {
    style->add_class("selected");
  } else {
    style->remove_class("selected");
  }
}

std::vector<std::string> SegmentListRow::issueTexts() const {
  std::vector<std::string> out;
  for (const ReelIssue& issue : props_.issues) out.push_back(issue.message);
  return out;
}

bool SegmentListRow::on_button_press_event(GdkEventButton* event) {
  if (event->type == GDK_BUTTON_PRESS && event->button == 1 && actions_->onTap) {
    actions_->onTap(props_.segment.id);
    return true;
  }
  return Gtk::EventBox::on_button_press_event(event);
}

bool SegmentListRow::on_key_press_event(GdkEventKey* event) {
  const bool alt = (event->state & GDK_MOD1_MASK) != 0;
  if (alt && actions_->move && (event->keyval == GDK_KEY_Up || event->keyval == GDK_KEY_Down)) {
    const std::size_t from = props_.index;
    if (event->keyval == GDK_KEY_Up && from > 0) actions_->move(from, from - 1);
    if (event->keyval == GDK_KEY_Down) actions_->move(from, from + 1);
    return true;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

}  // namespace tandrel
