#pragma once

#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/ai_studio_models.h"
#include "core/db/row_records.h"
#include "core/reel_summary.h"
#include "core/subscription.h"

namespace Gtk {
class Box;
class Label;
class RadioButton;
}  // namespace Gtk

namespace tandrel {

class AccentButton;
class Container;
class CopyTextRow;
class LinearProgress;
template <class T>
class LabeledDropdown;

// The copywriting tab: for a chosen reel and platform the AI writes title
// options, caption, hashtags, hook text and a voice-over script; the page
// shows them for copying, saves title, caption and hashtags to the reel and
// puts the hook text over the reel's first 3 seconds. Updated in place.
class PostTextPage : public Gtk::ScrolledWindow {
 public:
  PostTextPage(tandrel::Container& container, Project project);
  ~PostTextPage() override;

  const PostTextPageState& state() const { return state_; }
  LabeledDropdown<std::string>& reelChoice() { return *reelChoice_; }
  LabeledDropdown<PostPlatform>& platformChoice() { return *platformChoice_; }
  AccentButton& generateButton() { return *generate_; }
  AccentButton& saveButton() { return *save_; }
  AccentButton& addHookButton() { return *addHook_; }
  LinearProgress& progress() { return *progress_; }
  Gtk::Box& materialBox() { return *material_; }
  const std::vector<Gtk::RadioButton*>& titleButtons() const { return titleButtons_; }
  const std::vector<CopyTextRow*>& cards() const { return cards_; }

  void generate();
  // How many generate runs have ended (after the access check let them start).
  int generateRunsEnded() const { return runsEnded_; }
  void addHookText();
  void saveToReel();

 private:
  void update();
  void showTitles();

  tandrel::Container& container_;
  Project project_;
  PostTextPageState state_;
  std::vector<ReelSummary> reels_;
  Subscription reelsSub_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  LabeledDropdown<std::string>* reelChoice_;
  LabeledDropdown<PostPlatform>* platformChoice_;
  AccentButton* generate_;
  LinearProgress* progress_;
  Gtk::Box* material_;
  Gtk::Box* titles_;
  std::vector<Gtk::RadioButton*> titleButtons_;
  std::vector<std::string> shownTitles_;
  std::vector<CopyTextRow*> cards_;
  AccentButton* save_;
  AccentButton* addHook_;
  bool updating_ = false;
  int runsEnded_ = 0;
};

}  // namespace tandrel
