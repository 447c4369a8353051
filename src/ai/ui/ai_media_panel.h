#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "core/db/row_records.h"
#include "core/subscription.h"

namespace Gtk {
class Notebook;
}

namespace tandrel {

class Container;

// The AI tools of one project in four tabs, the first selected: the
// copywriting page, the image page, the b-roll video page and the history.
// Shows a spinner until the project's row arrives.
class AiMediaPanel : public Gtk::Box {
 public:
  // Builds the video tab's page (managed).
  using PageBuilder = std::function<Gtk::Widget*(const Project&)>;
  AiMediaPanel(tandrel::Container& container, const std::string& projectId, PageBuilder videoPage);
  ~AiMediaPanel() override;

  // Null until the project arrives.
  Gtk::Notebook* tabs() const { return tabs_; }

 private:
  void build(const Project& project);

  tandrel::Container& container_;
  PageBuilder videoPage_;
  Subscription projectSub_;
  Gtk::Widget* spinner_ = nullptr;
  Gtk::Notebook* tabs_ = nullptr;
};

}  // namespace tandrel
