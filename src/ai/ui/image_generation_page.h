#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ai/ai_studio_models.h"
#include "core/db/row_records.h"
#include "core/subscription.h"

namespace Gtk {
class Button;
class Label;
class Stack;
}  // namespace Gtk

namespace tandrel {

class AccentButton;
class Container;
class LinearProgress;
class MultiLineField;
class OptionListDialog;
class VirtualTileGrid;
template <class T>
class SegmentedChoice;

// The image tab: a prompt, an aspect ratio and an optional input image (a
// file or a video's thumbnail frame) generate or edit an image; the
// project's image results show as a virtual grid of GeneratedImageTiles,
// newest first, their pictures decoded off the main loop.
class ImageGenerationPage : public Gtk::Box {
 public:
  ImageGenerationPage(tandrel::Container& container, Project project);
  ~ImageGenerationPage() override;

  const ImagePageState& state() const { return state_; }
  MultiLineField& promptField() { return *prompt_; }
  SegmentedChoice<std::string>& aspectChoice() { return *aspect_; }
  Gtk::Button& chooseFileButton() { return *chooseFile_; }
  Gtk::Button& frameButton() { return *frame_; }
  Gtk::Box& inputChip() { return *chip_; }
  Gtk::Label& inputChipLabel() { return *chipLabel_; }
  Gtk::Button& clearInputButton() { return *clearInput_; }
  AccentButton& generateButton() { return *generate_; }
  LinearProgress& progress() { return *progress_; }
  Gtk::Stack& results() { return *results_; }
  VirtualTileGrid& grid() { return *grid_; }
  const std::vector<GenerationRow>& images() const { return images_; }
  // The frame chooser while it is open.
  OptionListDialog* frameChooser() const { return frameChooser_; }

  void generate();
  // How many generate runs have ended (after the access check let them start).
  int generateRunsEnded() const { return runsEnded_; }
  void chooseInputFile();
  void useVideoFrame();
  void setInputImage(std::optional<std::string> path);

 private:
  void update();
  void showImages(std::vector<GenerationRow> images);
  void bindTile(Gtk::Widget& tile, std::size_t index);

  tandrel::Container& container_;
  Project project_;
  ImagePageState state_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  Subscription generationsSub_;
  // Each delivered list gets a number; only the newest filtered list shows.
  std::uint64_t listTicket_ = 0;
  std::vector<GenerationRow> images_;
  // Decoded pictures by file, and the files being decoded.
  std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> pictures_;
  std::set<std::string> decoding_;
  MultiLineField* prompt_;
  SegmentedChoice<std::string>* aspect_;
  Gtk::Button* chooseFile_;
  Gtk::Button* frame_;
  Gtk::Box* chip_;
  Gtk::Label* chipLabel_;
  Gtk::Button* clearInput_;
  AccentButton* generate_;
  LinearProgress* progress_;
  Gtk::Stack* results_;
  VirtualTileGrid* grid_;
  OptionListDialog* frameChooser_ = nullptr;
  int runsEnded_ = 0;
};

}  // namespace tandrel
