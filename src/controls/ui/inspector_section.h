#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>

namespace tandrel {

class Container;
class SectionExpansion;

// A collapsible inspector section: a divider, a 40 px header (chevron, title,
// optional trailing view and reset button) clickable over its whole width,
// and its children while expanded. Whether it is expanded is kept under its
// title in the container's SectionExpansion, so sections with the same title
// open and close together across panels for the application's run.
class InspectorSection : public Gtk::Box {
 public:
  InspectorSection(tandrel::Container& container, std::string title, bool initiallyExpanded = true,
                   std::function<void()> onReset = {}, Gtk::Widget* trailing = nullptr);
  ~InspectorSection() override;

  // Adds a managed child to the section's column.
  void addChild(Gtk::Widget& child);
  bool isExpanded() const;
  const std::string& title() const { return title_; }
  Gtk::EventBox& header() { return header_; }
  // Absent without onReset.
  Gtk::Button* resetButton() { return resetButton_; }
  // For sections whose reset and first state follow the item they show:
  // shows or hides the reset button, and sets the expansion used until the
  // user first opens or closes a section of this title.
  void setResetShown(bool shown);
  void setInitiallyExpanded(bool expanded);

 private:
  void toggle();
  void showExpansion();

  std::shared_ptr<SectionExpansion> expansion_;
  std::string title_;
  bool initiallyExpanded_;
  std::function<void()> onReset_;
  // An event box rather than a button, so that the reset button inside it
  // gets its own clicks.
  Gtk::EventBox header_;
  Glib::RefPtr<Gtk::GestureMultiPress> headerClicks_;
  Gtk::Box headerRow_;
  Gtk::Label titleLabel_;
  Gtk::Box children_;
  class Chevron;
  Chevron* chevron_;
  Gtk::Button* resetButton_ = nullptr;
};

}  // namespace tandrel
