#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

namespace tandrel {

class Container;
class TimelineController;

// Asks for a .cube file and makes it the reel's LUT (one undoable commit);
// a cancel changes nothing, as does a context gone while the chooser ran.
void chooseTimelineLut(Gtk::Widget& context, Container& container, TimelineController& controller);

// The reel's LUT in the library's filters tab: an elevated card with the
// file's name (or that there is none), a remove button while one is set and
// a choose button. Each change is one undoable commit. refresh() follows the
// composition in place.
class LutCard : public Gtk::Box {
 public:
  LutCard(tandrel::Container& container, TimelineController& controller);

  void refresh();
  Gtk::Label& fileName() { return *name_; }
  Gtk::Button& removeButton() { return *remove_; }
  Gtk::Button& chooseButton() { return *choose_; }

 private:
  tandrel::Container& container_;
  TimelineController& controller_;
  Gtk::Label* name_;
  Gtk::Button* remove_;
  Gtk::Button* choose_;
};

}  // namespace tandrel
