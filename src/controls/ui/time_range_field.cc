/*
 * Edits the two ends of a time range whose values belong to the owner. Enter only drops the focus;
 * the focus-out handler then calls commit(), which parses the text, checks it against the other
 * end and reports the new pair. commit() leaves startMs_ and endMs_ as they are: they change when
 * the owner answers with setRange(), which also refreshes the texts through showTimes().
 */
#include "controls/ui/time_range_field.h"

#include <gtkmm/label.h>

#include "controls/ui/labeled_field_row.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/value_entry.h"
#include "core/formatting.h"
#include "l10n/current_texts.h"

namespace tandrel {

TimeRangeField::TimeRangeField(int64_t startMs, int64_t endMs, OnChanged onChanged)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      startMs_(startMs),
      endMs_(endMs),
      onChanged_(std::move(onChanged)) {
  get_style_context()->add_class("time-range-field");
  const auto& texts = currentTexts();
  auto* fields = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  fields->set_homogeneous(false);
  auto field = [&](bool isStart) {
    auto* entry = Gtk::make_managed<ValueEntry>();
    entry->set_alignment(0.5);
    // Both fields ask for the same tiny width, so the expanding pack gives each half of what the
    // arrow leaves.
    entry->set_width_chars(1);
    entry->set_hexpand(true);
    entry->get_style_context()->add_class("time-range-entry");
    entry->set_tooltip_text(isStart ? texts.start() : texts.end());
    entry->signal_activate().connect([this, entry] { entry->releaseFocus(); });
    entry->signal_focus_out_event().connect(
        [this, entry, isStart](GdkEventFocus*) {
          commit(isStart, entry->get_text());
          // False lets the entry's own focus-out handling run as well.
          return false;
        },
        false);
    entry->signal_key_press_event().connect(
        [this, entry, isStart](GdkEventKey* event) { return onKey(*entry, isStart, event); },
        false);
    return entry;
  };
  start_ = field(true);
  end_ = field(false);
  auto* arrow = Gtk::make_managed<MaterialIcon>("arrow_forward", 14);
  arrow->set_margin_start(4);
  arrow->set_margin_end(4);
  arrow->set_valign(Gtk::ALIGN_CENTER);
  fields->pack_start(*start_, Gtk::PACK_EXPAND_WIDGET);
  fields->pack_start(*arrow, Gtk::PACK_SHRINK);
  fields->pack_start(*end_, Gtk::PACK_EXPAND_WIDGET);
  // The two fields share the free width equally.
  auto* row = Gtk::make_managed<LabeledFieldRow>(texts.timeRangeTitle(), fields);
  pack_start(*row, Gtk::PACK_EXPAND_WIDGET);
  showTimes();
}

void TimeRangeField::setOwner(const std::string& owner) {
  start_->switchOwner(owner, [this](const std::string& typed) { commit(true, typed); });
  end_->switchOwner(owner, [this](const std::string& typed) { commit(false, typed); });
}

void TimeRangeField::setRange(int64_t startMs, int64_t endMs) {
  startMs_ = startMs;
  endMs_ = endMs;
  showTimes();
}

void TimeRangeField::setOnChanged(OnChanged onChanged) { onChanged_ = std::move(onChanged); }

void TimeRangeField::showTimes() {
  // What the user is typing is never replaced under them.
  for (auto [entry, ms] : {std::pair{start_, startMs_}, std::pair{end_, endMs_}}) {
    // A field without focus is rewritten even if its text was refused, so the next setRange()
    // replaces a refused entry.
    if (!entry->has_focus() || !entry->edited()) entry->showText(formatTimecode(ms, true));
  }
}

void TimeRangeField::commit(bool isStart, const std::string& text) {
  auto& entry = isStart ? *start_ : *end_;
  if (!entry.edited()) return;
  const auto typed = tryParseTimecode(text);
  if (!typed) return;
  // Equal ends are refused: with the end at 5000, a start of 4999 passes and 5000 does not.
  if (isStart ? *typed >= endMs_ : *typed <= startMs_) return;
  const int64_t start = isStart ? *typed : startMs_;
  const int64_t end = isStart ? endMs_ : *typed;
  // The accepted time in the standard form; the owner's update follows.
  entry.showText(formatTimecode(*typed, true));
  if ((start != startMs_ || end != endMs_) && onChanged_) onChanged_(start, end);
}

bool TimeRangeField::onKey(ValueEntry& entry, bool isStart, GdkEventKey* event) {
  if (event->keyval != GDK_KEY_Escape) return false;
  // The text is restored before the focus goes, so the commit() run by the focus-out finds nothing
  // edited and reports nothing.
  entry.showText(formatTimecode(isStart ? startMs_ : endMs_, true));
  entry.releaseFocus();
  // True stops the key here, so a surrounding dialog does not also close on Escape.
  return true;
}

}  // namespace tandrel
