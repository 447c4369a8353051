#pragma once

#include <gtkmm/dialog.h>

#include <functional>
#include <optional>

namespace tandrel {

class Container;
class OptionTile;
struct Project;

// Where new sources come from.
enum class ImportSource { local, url, drive };

// Asks where to import from: one tile per source and the auto-transcribe
// card. A tile answers its source; cancel, Escape and closing answer none.
// The Drive tile is disabled while there is no Drive import. Deletes itself
// after answering exactly once. Main thread.
class ImportSourceDialog : public Gtk::Dialog {
 public:
  ImportSourceDialog(Gtk::Widget& context, tandrel::Container& container,
                     std::function<void(std::optional<ImportSource>)> onResult);
  ~ImportSourceDialog() override;

  OptionTile& tile(ImportSource source) { return *tiles_[static_cast<int>(source)]; }

 private:
  void answer(std::optional<ImportSource> source);

  std::function<void(std::optional<ImportSource>)> onResult_;
  OptionTile* tiles_[3] = {};
  bool open_ = true;
};

// Shows the chooser for the project and, while the context is still shown,
// opens the chosen import: Drive and link through their entry points, local
// files by running localImport. done follows whatever ran (also after a
// cancel). Main thread.
void chooseImportSource(Gtk::Widget& context, Container& container, const Project& project,
                        std::function<void()> localImport, std::function<void()> done = {});

// Opens the link import dialog for the project while the context is still
// shown; done follows when it closes (at once when nothing opened).
void openUrlImport(Gtk::Widget& context, Container& container, const Project& project,
                   std::function<void()> done = {});

// Opens the Drive import for the project while the context is still shown
// and there is one; done follows when it closes (at once otherwise).
void openDriveImport(Gtk::Widget& context, Container& container, const Project& project,
                     std::function<void()> done = {});

}  // namespace tandrel
