#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tandrel {

// A labelled one-line field for a time in ms, shown as formatTimecode with
// milliseconds in figures of equal width. Enter and leaving the field
// commit the typed text: a readable time is written back in the standard
// form and reported when it differs from the value; an unreadable one
// stays as typed, with the error below the field.
class TimecodeField : public Gtk::Box {
 public:
  TimecodeField(const std::string& label, int64_t valueMs, std::function<void(int64_t)> onChanged);

  // A value from outside. The text follows it only while the field has no
  // focus: what the user is typing is never replaced under them. A commit
  // of text the user has not touched shows the latest value instead of
  // reporting the old one back.
  void setValue(int64_t valueMs);
  int64_t value() const { return value_; }
  void commit();

  Gtk::Entry& entry() { return entry_; }
  const std::optional<std::string>& errorText() const { return error_; }

 private:
  void showError(std::optional<std::string> error);
  void showText(const std::string& text);

  int64_t value_;
  std::function<void(int64_t)> onChanged_;
  Gtk::Label label_;
  Gtk::Entry entry_;
  Gtk::Label errorLabel_;
  std::optional<std::string> error_;
  // The user changed the text since the field last wrote it.
  bool edited_ = false;
  bool writing_ = false;
};

}  // namespace tandrel
