#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <string>

namespace tandrel {

class ValueEntry;

// A labelled row of two equally wide time fields, start and end, with an
// arrow between them. Each shows formatTimecode with milliseconds. A field
// reads its text with tryParseTimecode on Enter and when it loses the focus;
// Escape restores the shown time. The start is accepted only before the
// current end and the end only after the current start; an accepted time is
// reported as (start, end). An unreadable or refused entry stays as typed
// and changes nothing. Updated in place with setRange().
class TimeRangeField : public Gtk::Box {
 public:
  using OnChanged = std::function<void(int64_t startMs, int64_t endMs)>;

  TimeRangeField(int64_t startMs, int64_t endMs, OnChanged onChanged);

  // Call first when the row starts showing another item (see
  // ValueEntry::switchOwner), then give the item's range and callback.
  void setOwner(const std::string& owner);
  void setRange(int64_t startMs, int64_t endMs);
  void setOnChanged(OnChanged onChanged);

  ValueEntry& startEntry() { return *start_; }
  ValueEntry& endEntry() { return *end_; }
  int64_t startMs() const { return startMs_; }
  int64_t endMs() const { return endMs_; }

 private:
  void commit(bool isStart, const std::string& text);
  bool onKey(ValueEntry& entry, bool isStart, GdkEventKey* event);
  void showTimes();

  int64_t startMs_;
  int64_t endMs_;
  OnChanged onChanged_;
  ValueEntry* start_;
  ValueEntry* end_;
};

}  // namespace tandrel
