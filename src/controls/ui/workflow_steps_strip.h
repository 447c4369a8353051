#pragma once

#include <gtkmm/box.h>

#include <string>
#include <vector>

namespace Gtk {
class Label;
}

namespace tandrel {

class AppLocalizations;

// The four steps of making reels in a row of equal parts, with chevrons
// between them: download, AI, portrait crop and share. Each step is a
// 34 px circle (white at 3 %, a faint white border) holding its icon in
// white at 70 %, with its label centred below.
class WorkflowStepsStrip : public Gtk::Box {
 public:
  explicit WorkflowStepsStrip(const AppLocalizations& texts);

  // The labels shown, in order.
  std::vector<std::string> labels() const;

 private:
  std::vector<Gtk::Label*> labels_;
};

}  // namespace tandrel
