#pragma once

#include <gtkmm/overlay.h>

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
}

namespace tandrel {

class AutoTranscribeToggle;
class Container;
class SourceCard;

// What the project list shows while no project exists: a card per source
// (files, link, Google Drive), the drop hint, the auto-transcribe switch
// and the buttons for an empty project and a restore from Drive. The whole
// view takes dropped files; while files are dragged over it an overlay
// says that dropping imports them. Main thread.
class WelcomeView : public Gtk::Overlay {
 public:
  struct Actions {
    // The dropped files' local paths, in the order of the drop.
    std::function<void(const std::vector<std::string>& paths)> filesDropped;
    std::function<void()> pickFiles;
    std::function<void()> importLink;
    std::function<void()> importDrive;
    std::function<void()> newProject;
    std::function<void()> restore;
  };
  WelcomeView(tandrel::Container& container, Actions actions);
  ~WelcomeView() override;

  bool dragging() const { return dragging_; }
  // A drag of files entered (true) or left (false) the view.
  void dragHovered(bool over);
  // Files were dropped on the view: their URIs as the drag gave them.
  void dropped(const std::vector<std::string>& uris);

  SourceCard& card(int index) { return *cards_[index]; }
  Gtk::Button& newProjectButton() { return *newProject_; }
  Gtk::Button& restoreButton() { return *restore_; }
  Gtk::Widget& dropOverlay() { return *overlay_; }
  AutoTranscribeToggle& autoTranscribe() { return *autoTranscribe_; }

 private:
  Actions actions_;
  bool dragging_ = false;
  SourceCard* cards_[3] = {};
  Gtk::Button* newProject_ = nullptr;
  Gtk::Button* restore_ = nullptr;
  AutoTranscribeToggle* autoTranscribe_ = nullptr;
  Gtk::Widget* overlay_ = nullptr;
};

}  // namespace tandrel
