/*
 * Shows a project's sources as a grid of cards and imports new ones from files, links, Google
 * Drive or a drop. SourcesPanel listens to the project, its assets and the transcribed ids, and
 * showSources turns them into an empty view or a SourcesGrid. The grid creates cards only through
 * its tile callbacks; updateCard fills them, with file checks and thumbnail decoding done on
 * workers and cached in the grid. Their results return to the main loop and update the cards in
 * view. Picked and dropped files both pass through importPaths.
 */
#include "app/ui/sources_panel.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <sys/stat.h>

#include <memory>

#include "app/routes.h"
#include "app/ui/job_views.h"
#include "app/ui/source_menu.h"
#include "app/ui/start_from_source.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/file_drop_target.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/dropped_paths.h"
#include "core/file_picker.h"
#include "core/main_loop.h"
#include "core/media_kind.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "media/analysis_job_index.h"
#include "media/import_providers.h"
#include "media/media_import_service.h"
#include "media/media_providers.h"
#include "media/project_providers.h"
#include "media/ui/auto_transcribe_toggle.h"
#include "media/ui/import_source_dialog.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {

namespace {

constexpr int kMaxColumnWidth = 300;
constexpr int kGap = 12;
constexpr int kCardHeight = 318;
// The width thumbnails are decoded at: the widest card's, so the decode
// never depends on the width cards have at the moment.
constexpr int kThumbnailWidth = kMaxColumnWidth;

// Blocks on the disk, so the grid calls it from a worker. An empty path, a missing file and a
// folder all give false; a link counts as what it points to.
bool isRegularFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// The tile callbacks use members that are constructed after the base, so they may run only once
// this constructor has set them up. The second one looks the source up by its index, which ties
// the order of assets_ to the order of the keys.
SourcesGrid::SourcesGrid(tandrel::Container& container, ProjectSourceCard::Actions actions)
    : VirtualTileGrid(
          {.maxTileWidth = kMaxColumnWidth, .tileHeight = kCardHeight, .gap = kGap},
          [this]() -> Gtk::Widget* {
            auto* card = Gtk::make_managed<ProjectSourceCard>(container_, actions_);
            card->show_all();
            return card;
          },
          [this](Gtk::Widget& tile, std::size_t index) {
            updateCard(static_cast<ProjectSourceCard&>(tile), assets_[index]);
          }),
      container_(container),
      actions_(std::move(actions)) {
  // Only cards in view are told about a queue change; the others get their failure from updateCard
  // when they are filled.
  queueChanged_ = container_.listen(jobQueueProvider, [this] {
    for (auto& [id, tile] : shownTiles()) {
      auto* card = static_cast<ProjectSourceCard*>(tile);
      card->setAnalysisFailure(analysisFailureFor(card->asset()));
    }
  });
}

// Worker callbacks hold a copy of this flag and test it before they touch the grid, which may be
// gone by then.
SourcesGrid::~SourcesGrid() { *alive_ = false; }

void SourcesGrid::setSources(const std::vector<MediaAsset>& assets,
                             const std::set<std::string>& transcribed) {
  // Compares ids by position: a renamed source keeps the places, while [a, b] becoming [b, a] does
  // not. The size check comes first and keeps the loop inside both lists.
  bool samePlaces = assets.size() == assets_.size();
  for (std::size_t i = 0; samePlaces && i < assets.size(); ++i) {
    samePlaces = assets[i].id == assets_[i].id;
  }
  // Must be replaced before setKeys or updateCard runs, because both the tile callback and the
  // cards read from these members.
  assets_ = assets;
  transcribed_ = transcribed;
  // Forget what belongs to sources that are gone.
  std::set<std::string> ids;
  for (const auto& asset : assets_) ids.insert(asset.id);
  // Only the file facts are dropped here; decoded thumbnails stay cached under their path.
  std::erase_if(facts_, [&](const auto& entry) { return !ids.count(entry.first); });
  if (samePlaces && !shownTiles().empty()) {
    // Same places: only the cards in view are told (each skips what did not
    // change).
    for (const auto& asset : assets_) {
      if (auto* card = cardOf(asset.id)) updateCard(*card, asset);
    }
    return;
  }
  std::vector<std::string> keys;
  keys.reserve(assets_.size());
  for (const auto& asset : assets_) keys.push_back(asset.id);
  // Reached when sources were added, removed or moved, or when no tile is shown yet.
  setKeys(std::move(keys));
}

// Returns null for a source that has no tile at the moment, which is normal for one scrolled out
// of view.
ProjectSourceCard* SourcesGrid::cardOf(const std::string& assetId) {
  const auto it = shownTiles().find(assetId);
  return it == shownTiles().end() ? nullptr : static_cast<ProjectSourceCard*>(it->second);
}

// Returns the cached facts, or nullopt while they are unknown. In that case the worker's callback
// updates the card later, so callers never wait for the disk.
std::optional<SourceFileFacts> SourcesGrid::factsFor(const MediaAsset& asset) {
  auto& entry = facts_[asset.id];
  // Matching paths without facts mean that a check was already started, so no second one is. The
  // last condition covers a new entry: its empty paths would match a source that has no paths,
  // though nothing was checked.
  const bool known = entry.localPath == asset.localPath &&
                     entry.thumbnailPath == asset.thumbnailPath &&
                     (entry.facts || !entry.localPath.empty());
  if (known) return entry.facts;
  // Written before the work starts, so that the callback can compare its paths with the ones now
  // wanted.
  entry = FactsEntry{asset.localPath, asset.thumbnailPath, std::nullopt};
  runInBackground(
      [path = asset.localPath, thumb = asset.thumbnailPath] {
        return SourceFileFacts{isRegularFile(path), thumb && isRegularFile(*thumb)};
      },
      [this, alive = alive_, id = asset.id, path = asset.localPath,
       thumb = asset.thumbnailPath](const Result<SourceFileFacts>& facts) {
        if (!*alive || !facts.ok()) return;
        auto it = facts_.find(id);
        // Drops an outdated answer: if the path changed from a to b during the check, the result
        // for a must not be stored for b.
        if (it == facts_.end() || it->second.localPath != path ||
            it->second.thumbnailPath != thumb) {
          return;
        }
        it->second.facts = facts.value();
        // Takes the source from the current list, as it may have changed during the check.
        // updateCard then finds the facts known and can go on to the thumbnail.
        for (const auto& asset : assets_) {
          if (asset.id != id) continue;
          if (auto* card = cardOf(id)) updateCard(*card, asset);
        }
      });
  return std::nullopt;
}

// The source must have a thumbnail path, which updateCard makes sure of. Sources that share a path
// share one decode and one cached picture.
void SourcesGrid::requestThumbnail(const MediaAsset& asset) {
  const std::string& path = *asset.thumbnailPath;
  if (thumbnails_.count(path) || thumbnailsPending_.count(path)) return;
  thumbnailsPending_.insert(path);
  // Decoded with gdk-pixbuf's own calls on the worker and wrapped for gtkmm on
  // the main loop: gtkmm's wrapping is not safe from several workers at once.
  using Decoded = std::shared_ptr<GdkPixbuf>;
  runInBackground(
      [path] {
        GError* error = nullptr;
        // The height of -1 follows from the width and the picture's proportions: 1920 by 1080
        // becomes 300 by about 169.
        GdkPixbuf* pixbuf =
            gdk_pixbuf_new_from_file_at_scale(path.c_str(), kThumbnailWidth, -1, TRUE, &error);
        if (error != nullptr) g_error_free(error);
        // The deleter also runs for the null pointer of a failed decode, hence its check.
        return Decoded(pixbuf, [](GdkPixbuf* p) {
          if (p != nullptr) g_object_unref(p);
        });
      },
      [this, alive = alive_, path](const Result<Decoded>& decoded) {
        if (!*alive) return;
        // Cleared on failure too, so a later updateCard can ask for the picture again.
        thumbnailsPending_.erase(path);
        if (!decoded.ok() || !decoded.value()) return;
        // The wrapper takes over one reference. The extra one taken here is for it, since the
        // shared pointer releases its own.
        const Glib::RefPtr<Gdk::Pixbuf> pixbuf =
            Glib::wrap(GDK_PIXBUF(g_object_ref(decoded.value().get())));
        thumbnails_[path] = pixbuf;
        // Several cards may show this path, and a tile may show another source by now, so each
        // card's present path is compared. Cards filled later find the picture in thumbnails_.
        for (const auto& [id, tile] : shownTiles()) {
          auto* card = static_cast<ProjectSourceCard*>(tile);
          if (card->asset().thumbnailPath == path) card->setThumbnail(pixbuf);
        }
      });
}

std::optional<std::string> SourcesGrid::analysisFailureFor(const MediaAsset& asset) {
  // A source with a known duration shows no failure, whatever the job queue says.
  if (asset.durationMs > 0) return std::nullopt;
  return analysisFailureOf(*container_.read(analysisJobIndexProvider),
                           *container_.read(jobQueueProvider), asset.id);
}

// The one place where a card is filled, called for new tiles, changed sources and finished file
// checks. It can be repeated freely: known facts are reused and a thumbnail already shown is not
// set again.
void SourcesGrid::updateCard(ProjectSourceCard& card, const MediaAsset& asset) {
  const auto facts = factsFor(asset);
  card.show(asset, transcribed_.count(asset.id) > 0, facts);
  card.setAnalysisFailure(analysisFailureFor(asset));
  // Without facts yet, or with the file missing, no decode is started.
  if (facts && facts->thumbnailExists && asset.thumbnailPath) {
    const auto it = thumbnails_.find(*asset.thumbnailPath);
    if (it == thumbnails_.end()) {
      requestThumbnail(asset);
    } else if (!card.showsThumbnail()) {
      card.setThumbnail(it->second);
    }
  }
}

SourcesPanel::SourcesPanel(tandrel::Container& container, std::string projectId,
                           std::function<void(const std::string&)> navigate)
    : container_(container), projectId_(std::move(projectId)), navigate_(std::move(navigate)) {
  set_name("sources-panel");
  const auto texts = AppLocalizations::of(*this);
  content_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  content_->set_border_width(16);
  auto* actionsRow = Gtk::make_managed<Gtk::FlowBox>();
  actionsRow->set_selection_mode(Gtk::SELECTION_NONE);
  actionsRow->set_column_spacing(8);
  actionsRow->set_row_spacing(8);
  actionsRow->set_max_children_per_line(8);
  auto* addFiles =
      Gtk::make_managed<AccentButton>(texts.importVideo(), "upload", [this] { pickAndImport(); });
  addFiles->set_name("sources-add-files");
  actionsRow->add(*addFiles);
  auto* addLink = Gtk::make_managed<AccentButton>(
      texts.fromUrl(), "link",
      [this] {
        // Until the project has been loaded, the button does nothing.
        if (project_) openUrlImport(*this, container_, *project_);
      },
      false);
  addLink->set_name("sources-add-link");
  actionsRow->add(*addLink);
  // Read once, when the panel is built: without an opener the button stays insensitive and its
  // tooltip says why.
  const bool driveImport = static_cast<bool>(container_.read(driveImportOpenerProvider));
  auto* drive = Gtk::make_managed<AccentButton>(
      "Google Drive", "add_to_drive",
      [this] {
        if (project_) openDriveImport(*this, container_, *project_);
      },
      false);
  drive->set_sensitive(driveImport);
  if (!driveImport) drive->set_tooltip_text(texts.featureNotAvailableYet());
  actionsRow->add(*drive);
  actionsRow->add(*Gtk::make_managed<AutoTranscribeToggle>(
      true, texts, container_.notifier(settingsProvider)->sharedSettings(),
      container_.read(whisperModelStoreProvider)));
  content_->pack_start(*actionsRow, Gtk::PACK_SHRINK);
  content_->pack_start(
      *Gtk::make_managed<JobStrip>(container_, projectId_,
                                   std::set<JobKind>{JobKind::download, JobKind::analyze}),
      Gtk::PACK_SHRINK);
  add(*content_);

  auto* dropBox = Gtk::make_managed<Gtk::Box>();
  dropBox->set_name("sources-drop-overlay");
  dropBox->get_style_context()->add_class("drop-overlay");
  dropBox->set_margin_start(8);
  dropBox->set_margin_end(8);
  dropBox->set_margin_top(8);
  dropBox->set_margin_bottom(8);
  auto* dropText = Gtk::make_managed<Gtk::Label>(texts.dropToImport());
  dropText->get_style_context()->add_class("drop-overlay-text");
  dropBox->set_center_widget(*dropText);
  add_overlay(*dropBox);
  // Lets the pointer reach the buttons and cards beneath the overlay.
  set_overlay_pass_through(*dropBox, true);
  dropOverlay_ = dropBox;
  // Keeps the show_all at the end of this constructor from showing the overlay; setDragging makes
  // it visible.
  dropBox->set_no_show_all(true);

  enableFileDrop(*this,
                 {.onHover = [this](bool over) { setDragging(over); },
                  .onDrop = [this](const std::vector<std::string>& uris) { dropUris(uris); }});

  // A failed read keeps the last project, whereas the two lists below fall back to empty.
  project_sub_ = container_.read(projectProvider(projectId_))
                     ->listen([this](const Result<std::optional<Project>>& project) {
                       if (project.ok()) project_ = project.value();
                     });
  assets_sub_ = container_.read(projectAssetsProvider(projectId_))
                    ->listen([this](const Result<std::vector<MediaAsset>>& assets) {
                      assets_ = assets.ok() ? assets.value() : std::vector<MediaAsset>();
                      showSources();
                    });
  transcribed_sub_ = container_.read(transcribedAssetIdsProvider(projectId_))
                         ->listen([this](const Result<std::set<std::string>>& ids) {
                           transcribed_ = ids.ok() ? ids.value() : std::set<std::string>();
                           // The ids may arrive before the sources. They are then only stored, and
                           // the first list of sources uses them.
                           if (assets_) showSources();
                         });
  show_all();
}

SourcesPanel::~SourcesPanel() = default;

// Keeps body_ as the one widget below the job strip: either the empty view, with grid_ null, or
// the grid, with both pointers equal. Before the first list of sources there is neither.
void SourcesPanel::showSources() {
  if (!assets_) return;
  if (assets_->empty()) {
    // An empty view already in place is kept, so repeated empty lists rebuild nothing.
    if (grid_ != nullptr || body_ == nullptr) {
      if (body_ != nullptr) {
        content_->remove(*body_);
        delete body_;
      }
      grid_ = nullptr;
      const auto texts = AppLocalizations::of(*this);
      body_ = Gtk::make_managed<EmptyStateView>("download", texts.noMediaYet(),
                                                texts.mediaEmptyDropHint());
      body_->set_name("sources-empty");
      content_->pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
      body_->show_all();
    }
    return;
  }
  if (grid_ == nullptr) {
    if (body_ != nullptr) {
      content_->remove(*body_);
      delete body_;
    }
    ProjectSourceCard::Actions actions{
        .open = [this](const MediaAsset& asset) { navigate_(assetRoute(projectId_, asset.id)); },
        .menu = [this](const MediaAsset& asset,
                       const std::string& action) { onMenu(asset, action); },
        .startCutting =
            [this](const MediaAsset& asset) {
              startFromSource(*this, container_, asset, navigate_);
            }};
    grid_ = Gtk::make_managed<SourcesGrid>(container_, std::move(actions));
    body_ = grid_;
    content_->pack_start(*grid_, Gtk::PACK_EXPAND_WIDGET);
    grid_->show_all();
  }
  // Runs for a new and an existing grid alike; an existing one keeps its tiles if the ids and
  // their order are unchanged.
  grid_->setSources(*assets_, transcribed_);
}

void SourcesPanel::setDragging(bool dragging) {
  dragging_ = dragging;
  dropOverlay_->set_visible(dragging);
  if (dragging) dropOverlay_->show_all();
}

void SourcesPanel::dropUris(const std::vector<std::string>& uris) {
  setDragging(false);
  const auto dropped = droppedPaths(uris);
  importPaths(dropped.paths, dropped.refused);
}

void SourcesPanel::pickAndImport() {
  auto* messenger = container_.read(messengerProvider);
  const auto picked =
      pickFiles(*messenger, {{AppLocalizations::of(*this).videoAndAudio(), mediaExtensions()}});
  // Nothing was picked, so stop here: importPaths would answer an empty list with the message
  // about unsupported files.
  if (picked.empty()) return;
  std::vector<std::string> paths;
  for (const auto& file : picked) paths.push_back(file.path);
  importPaths(paths);
}

void SourcesPanel::importPaths(const std::vector<std::string>& paths, int refused) {
  std::vector<std::string> kept;
  for (const auto& path : paths) {
    if (isMediaPath(path)) kept.push_back(path);
  }
  // Counts both the paths dropped here and those refused earlier: 5 paths of which 3 are media,
  // with 1 refused, give 3 kept and 3 skipped.
  const int skipped = static_cast<int>(paths.size() - kept.size()) + refused;
  const WeakWidget weak(*this);
  if (kept.empty()) {
    if (weak.mounted())
      showMessageSnackBar(*this, AppLocalizations::of(*this).someFilesUnsupported(), true);
    return;
  }
  // Without a loaded project nothing is imported and no message appears.
  if (!project_) return;
  const auto& settings = container_.read(settingsProvider);
  // The project, the paths and the settings are copied into the task, so later changes in the
  // panel do not affect this import.
  runWithErrorSnackBar(
      *this,
      [service = container_.read(mediaImportServiceProvider), project = *project_, kept,
       copy = settings.copyImports, autoTranscribe = settings.autoTranscribe](const auto& done) {
        (void)service->importLocalFiles(project, kept, copy, false, autoTranscribe);
        // Follows as soon as importLocalFiles returns, and what that returns is discarded: the
        // message counts the files handed over.
        done(Result<void>::success());
      },
      [weak, imported = static_cast<int>(kept.size()), skipped](bool ok) {
        // The panel may have been closed in the meantime; then the message is left out.
        Gtk::Widget* shown = weak.get();
        if (!ok || shown == nullptr || !weak.mounted()) return;
        const auto texts = AppLocalizations::of(*shown);
        showMessageSnackBar(*shown, skipped == 0 ? texts.filesImported(imported)
                                                 : texts.filesImportedSkipped(imported, skipped));
      });
}

void SourcesPanel::onMenu(const MediaAsset& asset, const std::string& action) {
  onSourceMenuSelected(*this, container_, action, asset);
}

}  // namespace tandrel
