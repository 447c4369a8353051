#pragma once

#include <gtkmm/box.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ai/ai_studio_models.h"
#include "controls/ui/async_value_view.h"
#include "core/db/row_records.h"
#include "core/subscription.h"

namespace Gtk {
class Button;
class Label;
class Stack;
}  // namespace Gtk

namespace tandrel {

class Container;
class GenerationRepository;
class MaterialIcon;
class VirtualTileGrid;

// One row of the history: kind icon, prompt (two lines), subtitle, and the
// copy, favourite and open buttons. Updated in place by setRow.
class GenerationHistoryRow : public Gtk::Box {
 public:
  struct Actions {
    std::function<void(const GenerationRow&)> copy;
    std::function<void(const GenerationRow&)> favorite;
    std::function<void(const GenerationRow&)> open;
  };
  GenerationHistoryRow(const std::string& tokensWord, Actions actions);

  void setRow(const GenerationRow& row, bool fileExists);
  const GenerationRow& row() const { return row_; }
  const HistoryRowModel& model() const { return model_; }
  Gtk::Button& copyButton() { return *copy_; }
  Gtk::Button& favoriteButton() { return *favorite_; }
  Gtk::Button& openButton() { return *open_; }
  MaterialIcon& star() { return *star_; }

 private:
  std::string tokensWord_;
  Actions actions_;
  GenerationRow row_;
  HistoryRowModel model_;
  bool bound_ = false;
  MaterialIcon* icon_;
  Gtk::Label* title_;
  Gtk::Label* subtitle_;
  Gtk::Button* copy_;
  Gtk::Button* favorite_;
  MaterialIcon* star_;
  Gtk::Button* open_;
};

// The project's AI history: the empty state, or the count and total cost
// over a virtual list of rows (only rows in view exist). Follows the
// project's generations as the database changes them.
class GenerationsHistoryTab : public AsyncValueFrame {
 public:
  GenerationsHistoryTab(tandrel::Container& container, std::string projectId);
  ~GenerationsHistoryTab() override;

  const std::vector<GenerationRow>& rows() const { return rows_; }
  // Null until the first list arrives.
  Gtk::Stack* content() const { return content_; }
  VirtualTileGrid* list() const { return list_; }
  Gtk::Label* countLabel() const { return count_; }
  Gtk::Label* totalLabel() const { return total_; }
  // The rows that exist now.
  std::vector<GenerationHistoryRow*> shownRows() const;

 private:
  void show(const std::vector<GenerationRow>& rows);
  void build();
  void bindRow(Gtk::Widget& tile, std::size_t index);
  void checkFile(const std::string& path);

  tandrel::Container& container_;
  std::string projectId_;
  std::shared_ptr<const GenerationRepository> generations_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  Subscription subscription_;
  std::vector<GenerationRow> rows_;
  // Whether each output file exists, checked off the main loop; a check
  // runs again after every new list.
  std::map<std::string, bool> fileExists_;
  std::set<std::string> checked_;
  std::set<std::string> pending_;
  Gtk::Stack* content_ = nullptr;
  Gtk::Label* count_ = nullptr;
  Gtk::Label* total_ = nullptr;
  VirtualTileGrid* list_ = nullptr;
};

}  // namespace tandrel
