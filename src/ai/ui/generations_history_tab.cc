/*
 * Shows a project's generations as a list that follows the database. A list that arrives through
 * the subscription goes to show, which builds the widgets when needed, stores the rows and hands
 * their ids to the grid; the grid then has bindRow fill a tile by index. Whether an output file
 * exists is looked up in the background and remembered per path, and the answer reaches the rows
 * on display through their open button. Clicks run through the actions made in build, with file
 * and database work kept off the main loop.
 */
#include "ai/ui/generations_history_tab.h"

#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include "ai/ai_providers.h"
#include "ai/ui/ai_studio_pictures.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/virtual_tile_grid.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/generation_repository.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/reveal_in_file_manager.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

constexpr int kHistoryRowHeight = 72;
constexpr Rgba kFavoriteAmber = rgbHex(0xFFB020);

// Hands the icon back through the reference so that the caller can change it later; only the star
// needs that, and the other two buttons pass a throwaway pointer.
Gtk::Button* historyIconButton(MaterialIcon*& icon, const std::string& name, int size) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->get_style_context()->add_class("flat");
  button->set_valign(Gtk::ALIGN_CENTER);
  icon = Gtk::make_managed<MaterialIcon>(name, size);
  button->add(*icon);
  return button;
}

}  // namespace

GenerationHistoryRow::GenerationHistoryRow(const std::string& tokensWord, Actions actions)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12),
      tokensWord_(tokensWord),
      actions_(std::move(actions)) {
  get_style_context()->add_class("generation-history-row");
  set_border_width(8);
  const auto& texts = currentTexts();
  icon_ = Gtk::make_managed<MaterialIcon>("notes", 24);
  icon_->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*icon_, Gtk::PACK_SHRINK);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  column->set_valign(Gtk::ALIGN_CENTER);
  title_ = Gtk::make_managed<Gtk::Label>();
  title_->set_xalign(0);
  title_->set_line_wrap(true);
  title_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  title_->set_lines(2);
  title_->set_ellipsize(Pango::ELLIPSIZE_END);
  subtitle_ = Gtk::make_managed<Gtk::Label>();
  subtitle_->set_xalign(0);
  subtitle_->set_ellipsize(Pango::ELLIPSIZE_END);
  subtitle_->get_style_context()->add_class("body-small");
  column->pack_start(*title_, Gtk::PACK_SHRINK);
  column->pack_start(*subtitle_, Gtk::PACK_SHRINK);
  pack_start(*column, Gtk::PACK_EXPAND_WIDGET);

  MaterialIcon* unused = nullptr;
  copy_ = historyIconButton(unused, "content_copy", 18);
  nameIconButton(*copy_, texts.copyPrompt());
  copy_->signal_clicked().connect([this] {
    if (bound_ && actions_.copy) actions_.copy(row_);
  });
  favorite_ = historyIconButton(star_, "star_border", 20);
  nameIconButton(*favorite_, texts.favoritePrompt());
  favorite_->signal_clicked().connect([this] {
    if (bound_ && actions_.favorite) actions_.favorite(row_);
  });
  open_ = historyIconButton(unused, "folder_open", 18);
  // Keeps show_all from revealing the button, as setRow decides on its visibility. show_all then
  // skips the child too, so the icon is shown by hand.
  open_->set_no_show_all(true);
  open_->get_child()->show();
  open_->signal_clicked().connect([this] {
    if (bound_ && actions_.open) actions_.open(row_);
  });
  pack_start(*copy_, Gtk::PACK_SHRINK);
  pack_start(*favorite_, Gtk::PACK_SHRINK);
  pack_start(*open_, Gtk::PACK_SHRINK);
  show_all_children();
}

// Writes only what differs from the last row. Until the first binding bound_ is false and all
// parts are written, since the blank model could happen to equal the new one. When favorite goes
// from false to true, for example, star_border becomes star and turns amber.
void GenerationHistoryRow::setRow(const GenerationRow& row, bool fileExists) {
  if (!bound_ || !(row == row_)) {
    HistoryRowModel model = historyRowModel(row, tokensWord_);
    if (!bound_ || model.icon != model_.icon) {
      icon_->setName(model.icon.name);
      icon_->setOutlined(model.icon.outlined);
    }
    if (!bound_ || model.title != model_.title) title_->set_text(model.title);
    if (!bound_ || model.subtitle != model_.subtitle) subtitle_->set_text(model.subtitle);
    if (!bound_ || row.favorite != row_.favorite) {
      star_->setName(row.favorite ? "star" : "star_border");
      star_->setColor(row.favorite ? std::optional(kFavoriteAmber) : std::nullopt);
    }
    model_ = std::move(model);
    row_ = row;
    bound_ = true;
  }
  // Stands outside the comparison because a file can appear or vanish while its row stays the
  // same.
  const bool openable = row_.outputPath.has_value() && fileExists;
  if (open_->get_visible() != openable) open_->set_visible(openable);
}

GenerationsHistoryTab::GenerationsHistoryTab(tandrel::Container& container, std::string projectId)
    : container_(container),
      projectId_(std::move(projectId)),
      generations_(std::make_shared<const GenerationRepository>(container.read(databaseProvider))) {
  get_style_context()->add_class("generations-history");
  showLoading();
  subscription_ = container_.read(projectGenerationsProvider(projectId_))
                      ->listen([this](const Result<std::vector<GenerationRow>>& rows) {
                        if (!rows.ok()) {
                          // With these pointers dropped, shownRows returns nothing during the
                          // error and the next good list builds the widgets anew.
                          content_ = nullptr;
                          list_ = nullptr;
                          showError(rows.error());
                          return;
                        }
                        show(rows.value());
                      });
}

GenerationsHistoryTab::~GenerationsHistoryTab() = default;

void GenerationsHistoryTab::build() {
  const auto& texts = currentTexts();
  content_ = Gtk::make_managed<Gtk::Stack>();
  content_->add(*Gtk::make_managed<EmptyStateView>("history", texts.aiHistoryEmpty(), ""), "empty");
  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  header->set_border_width(12);
  count_ = Gtk::make_managed<Gtk::Label>();
  count_->set_xalign(0);
  total_ = Gtk::make_managed<Gtk::Label>();
  total_->set_xalign(1);
  header->pack_start(*count_, Gtk::PACK_EXPAND_WIDGET);
  header->pack_end(*total_, Gtk::PACK_SHRINK);
  page->pack_start(*header, Gtk::PACK_SHRINK);
  GenerationHistoryRow::Actions actions{
      .copy = [](const GenerationRow& row) { Gtk::Clipboard::get()->set_text(row.prompt); },
      .favorite =
          [generations = generations_](const GenerationRow& row) {
            // Stores the opposite of the row's flag, so a row with favorite false is saved as
            // true. The star is not touched here: it changes when setRow receives the changed row.
            // The captured shared pointer keeps the repository alive even if the tab is gone.
            runInBackground([generations, id = row.id,
                             flag = !row.favorite] { generations->setFavorite(id, flag); },
                            [](const Result<void>& done) {
                              if (!done.ok()) {
                                logger("Uncaught")
                                    .severe("cannot mark the generation as favourite",
                                            done.error());
                              }
                            });
          },
      .open =
          [](const GenerationRow& row) {
            if (!row.outputPath) return;
            runInBackground([path = *row.outputPath] { revealInFileManager(path); },
                            [](const Result<void>& done) {
                              if (!done.ok()) {
                                logger("AiStudio").warning("cannot show the file", done.error());
                              }
                            });
          },
  };
  list_ = Gtk::make_managed<VirtualTileGrid>(
      VirtualGridShape{.tileHeight = kHistoryRowHeight},
      [tokens = texts.tokensUnit(), actions] {
        return Gtk::make_managed<GenerationHistoryRow>(tokens, actions);
      },
      [this](Gtk::Widget& tile, std::size_t index) { bindRow(tile, index); });
  page->pack_start(*list_, Gtk::PACK_EXPAND_WIDGET);
  content_->add(*page, "list");
  showData(content_);
}

void GenerationsHistoryTab::show(const std::vector<GenerationRow>& rows) {
  if (content_ == nullptr || display() != Display::kData) build();
  rows_ = rows;
  // Forgets which files were checked but keeps the known answers, so a row bound later shows the
  // last answer at once while a fresh check runs.
  checked_.clear();
  if (rows_.empty()) {
    content_->set_visible_child("empty");
  } else {
    const auto& texts = currentTexts();
    const std::string count = texts.aiGenerationCount(static_cast<int>(rows_.size()));
    const std::string total = texts.aiTotalEstimatedCost(historyTotal(rows_));
    if (count_->get_text() != count) count_->set_text(count);
    if (total_->get_text() != total) total_->set_text(total);
    content_->set_visible_child("list");
  }
  // The keys follow the order of rows_, which must be stored before setKeys because bindRow reads
  // rows_ by the same index. An empty list is passed on too, so the grid does not keep the earlier
  // keys.
  std::vector<std::string> keys;
  keys.reserve(rows_.size());
  for (const auto& row : rows_) keys.push_back(row.id);
  list_->setKeys(std::move(keys));
}

std::vector<GenerationHistoryRow*> GenerationsHistoryTab::shownRows() const {
  std::vector<GenerationHistoryRow*> shown;
  if (list_ == nullptr) return shown;
  for (const auto& [id, tile] : list_->shownTiles()) {
    shown.push_back(static_cast<GenerationHistoryRow*>(tile));
  }
  return shown;
}

void GenerationsHistoryTab::bindRow(Gtk::Widget& tile, std::size_t index) {
  const GenerationRow& row = rows_[index];
  bool exists = false;
  if (row.outputPath) {
    auto it = fileExists_.find(*row.outputPath);
    // A file with no answer yet counts as not existing, so the open button stays hidden until a
    // check finds the file.
    exists = it != fileExists_.end() && it->second;
    if (checked_.count(*row.outputPath) == 0) checkFile(*row.outputPath);
  }
  static_cast<GenerationHistoryRow&>(tile).setRow(row, exists);
}

void GenerationsHistoryTab::checkFile(const std::string& path) {
  checked_.insert(path);
  // A path is in pending_ while its check runs, so a second request for it starts no further one.
  if (!pending_.insert(path).second) return;
  runInBackground([path] { return regularFileExists(path); },
                  [this, alive = std::weak_ptr<char>(alive_), path](const Result<bool>& exists) {
                    // Must come before a member is touched: alive_ dies with the tab, so a failed
                    // lock means that this no longer points to a live tab.
                    if (!alive.lock()) return;
                    pending_.erase(path);
                    const bool now = exists.ok() && exists.value();
                    auto [it, added] = fileExists_.emplace(path, now);
                    // emplace leaves an existing entry alone, so it->second is still the old
                    // answer here. A first answer goes on to the rows; a repeated one, such as
                    // true after true, stops.
                    if (!added && it->second == now) return;
                    it->second = now;
                    if (list_ == nullptr) return;
                    for (auto* row : shownRows()) {
                      // Tiles may have been given other rows since the check began, hence the
                      // match by path. Passing a row its own data skips the text updates and
                      // affects only the open button.
                      if (row->row().outputPath == path) row->setRow(row->row(), now);
                    }
                  });
}

}  // namespace tandrel
