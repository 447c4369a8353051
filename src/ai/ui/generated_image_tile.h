#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/frame.h>

#include <functional>
#include <string>

#include "core/db/row_records.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

class Container;
class CoveringPicture;

// One generated image: the picture covering the card's width and free
// height, the prompt (two lines), the "AI" badge and the use-in-reel and
// show-file buttons. The owner binds a row and hands it the decoded picture.
class GeneratedImageTile : public Gtk::Frame {
 public:
  GeneratedImageTile(tandrel::Container& container, Project project);

  void setRow(const GenerationRow& row);
  const GenerationRow& row() const { return row_; }
  void setPicture(const Glib::RefPtr<Gdk::Pixbuf>& picture);
  CoveringPicture& picture() { return *picture_; }
  Gtk::Button& useInReelButton() { return *useInReel_; }
  Gtk::Button& showFileButton() { return *showFile_; }

 private:
  tandrel::Container& container_;
  Project project_;
  GenerationRow row_;
  bool bound_ = false;
  CoveringPicture* picture_;
  Gtk::Label* prompt_;
  Gtk::Button* useInReel_;
  Gtk::Button* showFile_;
};

}  // namespace tandrel
