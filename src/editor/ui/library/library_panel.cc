/*
 * Hosts the library's tabs and connects them to the timeline, the playhead and the importers. Tabs
 * are built when first shown and then kept, so the pointers to them stay null until then and are
 * checked before use. Controller changes refresh every built list, while playhead moves refresh
 * only what depends on the adjust target. Files reach the editor by a drop or through a file
 * chooser, and both end in importPaths(). Work that outlasts a call holds a weak handle to the
 * panel and checks it before going on.
 */
#include "editor/ui/library/library_panel.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/separator.h>

#include <utility>

#include "captions/sticker_library.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/file_drop_target.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/app_failure.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/dropped_paths.h"
#include "core/file_picker.h"
#include "core/main_loop.h"
#include "core/media_kind.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "editor/editor_import_host.h"
#include "editor/editor_imports.h"
#include "editor/library_providers.h"
#include "editor/ui/library/delete_media_asset.h"
#include "editor/ui/library/library_adjust_tab.h"
#include "editor/ui/library/library_import_menu.h"
#include "editor/ui/library/library_media_tab.h"
#include "editor/ui/library/library_tab_bar.h"
#include "editor/ui/library/library_tile_list.h"
#include "editor/ui/library/lut_card.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/ui/import_source_dialog.h"
#include "timeline/reel.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

std::string libraryTabName(LibraryTab tab) {
  static const char* const names[] = {"media",      "audio",  "text",   "sticker", "effect",
                                      "transition", "filter", "adjust", "grade"};
  // The enum value is the index, so the names must stay in the enum's order; value 2 gives
  // "library-text".
  return std::string("library-") + names[static_cast<int>(tab)];
}

}  // namespace

LibraryPanel::LibraryPanel(tandrel::Container& container, EditorImportHost& host,
                           TimelineController& controller, std::string projectId, Time time,
                           Insert insert, std::function<void()> autoCaptions,
                           std::function<void()> openColour)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      host_(host),
      controller_(controller),
      projectId_(std::move(projectId)),
      time_(std::move(time)),
      insert_(std::move(insert)),
      autoCaptions_(std::move(autoCaptions)),
      openColour_(std::move(openColour)) {
  set_name("library-panel");
  tabBar_ = Gtk::make_managed<LibraryTabBar>(current_, [this](LibraryTab tab) { showTab(tab); });
  pack_start(*tabBar_, Gtk::PACK_SHRINK);
  pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);

  dropZone_ = Gtk::make_managed<Gtk::Overlay>();
  dropZone_->set_name("library-drop-zone");
  stack_ = Gtk::make_managed<Gtk::Stack>();
  stack_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  dropZone_->add(*stack_);
  auto* veil = Gtk::make_managed<Gtk::EventBox>();
  veil->set_name("library-drop-veil");
  veil->get_style_context()->add_class("library-drop-veil");
  auto* veilText = Gtk::make_managed<Gtk::Label>(currentTexts().dropToImport());
  veilText->set_halign(Gtk::ALIGN_CENTER);
  veilText->set_valign(Gtk::ALIGN_CENTER);
  veilText->set_line_wrap(true);
  veilText->set_justify(Gtk::JUSTIFY_CENTER);
  veil->add(*veilText);
  veilText->show();
  // The pane's show_all would otherwise cover the tabs with the veil from the start. As it is
  // skipped there, its label has to be shown on its own above.
  veil->set_no_show_all(true);
  dropZone_->add_overlay(*veil);
  // Pointer input goes through the veil to the tabs beneath. The setting belongs to the overlay's
  // child, so it follows add_overlay.
  dropZone_->set_overlay_pass_through(*veil, true);
  dropVeil_ = veil;
  pack_start(*dropZone_, Gtk::PACK_EXPAND_WIDGET);
  // The tab bar lies outside the zone, so only the content area accepts files.
  enableFileDrop(*dropZone_,
                 {.onHover = [this](bool over) { setDragOver(over); },
                  .onDrop = [this](const std::vector<std::string>& uris) { dropUris(uris); }});

  listener_ = controller_.addListener([this] { onControllerChanged(); });
  // The tab equals current_ here, so building the first one leaves any preview in the controller
  // alone.
  showTab(current_);
}

LibraryPanel::~LibraryPanel() {
  *life_ = false;
  // The controller's callback holds a bare pointer to this panel, so it has to go before the panel
  // does; the controller must still exist at this point.
  controller_.removeListener(listener_);
}

// Without a time source the position counts as 0.
int64_t LibraryPanel::time() const { return time_ ? time_() : 0; }

void LibraryPanel::insert(const LibraryDropItem& item) {
  if (insert_) insert_(item);
}

void LibraryPanel::showTab(LibraryTab tab) {
  // A preview belongs to the tab it was started from, so a real change of tab ends it; choosing
  // the open tab again keeps it.
  if (tab != current_) controller_.clearPreviewOverride();
  current_ = tab;
  tabBar_->setCurrent(tab);
  Gtk::Widget* content = nullptr;
  if (auto it = built_.find(tab); it != built_.end()) {
    content = it->second;
  } else {
    content = buildTab(tab);
    built_[tab] = content;
    stack_->add(*content, libraryTabName(tab));
    // A stack switches only to a child that is itself visible, so new content is shown before
    // set_visible_child.
    content->show_all();
  }
  stack_->set_visible_child(*content);
}

Gtk::Widget* LibraryPanel::buildTab(LibraryTab tab) {
  switch (tab) {
    case LibraryTab::media:
      media_ = Gtk::make_managed<LibraryMediaTab>(*this);
      // An import may have begun before this tab was built, so the button takes over the current
      // flag.
      media_->setImporting(importing_);
      return media_;
    case LibraryTab::text:
      // Tabs recorded in lists_ are the ones refreshed on each controller change and found by
      // tileList().
      return lists_[tab] = buildTextTab(*this);
    case LibraryTab::effect:
      return lists_[tab] = buildEffectsTab(*this);
    case LibraryTab::transition:
      return lists_[tab] = buildTransitionsTab(*this);
    case LibraryTab::filter:
      // The builder receives the address of lutCard_, which stays null unless it is filled in;
      // onControllerChanged() checks for that.
      return lists_[tab] = buildFiltersTab(*this, &lutCard_);
    case LibraryTab::adjust:
      adjust_ = Gtk::make_managed<LibraryAdjustTab>(*this);
      return adjust_;
    case LibraryTab::audio:
    case LibraryTab::sticker:
    case LibraryTab::grade:
      // These tabs come from factories registered in the container rather than from a builder
      // here.
      break;
  }
  return providedTab(tab);
}

Gtk::Widget* LibraryPanel::providedTab(LibraryTab tab) {
  const auto& tabs = container_.read(libraryTabsProvider);
  Gtk::Widget* widget = nullptr;
  // Passed as a function, so the tab reads the playhead when it needs it rather than the position
  // at building time.
  auto time = [this] { return this->time(); };
  if (tab == LibraryTab::audio && tabs.audioTab) {
    widget = tabs.audioTab(container_, controller_, projectId_, time);
  } else if (tab == LibraryTab::sticker && tabs.stickerTab) {
    widget = tabs.stickerTab(*this);
  } else if (tab == LibraryTab::grade && tabs.gradeTab) {
    widget = tabs.gradeTab(*this);
  }
  // Covers both a factory that is not set and one that returned nothing.
  if (widget == nullptr) {
    widget = Gtk::make_managed<EmptyStateView>(libraryTabIcon(tab), libraryTabLabel(tab),
                                               currentTexts().featureNotAvailableYet());
  }
  // The suffix keeps the widget's name apart from its stack page: "library-audio-tab" inside the
  // page "library-audio".
  widget->set_name(libraryTabName(tab) + "-tab");
  return widget;
}

Gtk::Widget* LibraryPanel::tabContent(LibraryTab tab) const {
  const auto it = built_.find(tab);
  return it == built_.end() ? nullptr : it->second;
}

// Null for a tab that was never opened, and also for one that is not a tile list.
LibraryTileList* LibraryPanel::tileList(LibraryTab tab) const {
  const auto it = lists_.find(tab);
  return it == lists_.end() ? nullptr : it->second;
}

void LibraryPanel::onControllerChanged() {
  for (const auto& [tab, list] : lists_) list->refresh();
  if (adjust_ != nullptr) adjust_->refresh();
  if (media_ != nullptr) media_->refresh();
  if (lutCard_ != nullptr) lutCard_->refresh();
}

void LibraryPanel::timeChanged() {
  // Subscribers hear of every move, before the check below cuts the rest short.
  timeChanged_.notify();
  // During playback this runs every frame: only a new target is news.
  auto target = adjustTarget();
  if (target == timeTarget_) return;
  // Stored before the refreshes, so moving on within the same target stops at the comparison
  // above.
  timeTarget_ = std::move(target);
  if (adjust_ != nullptr) adjust_->refresh();
  if (auto* filters = tileList(LibraryTab::filter)) filters->refresh();
}

bool LibraryPanel::matchesPreview(const LibraryDropItem& item) const {
  // The namespace is spelled out because the bare name would find this member function instead.
  return tandrel::matchesPreview(controller_, item);
}

void LibraryPanel::togglePreview(const LibraryDropItem& item) {
  const PreviewToggle outcome = tandrel::togglePreview(controller_, item, time());
  // Only a transition without a place gets a message; other outcomes pass silently.
  if (outcome == PreviewToggle::noPlace && std::holds_alternative<TransitionDropItem>(item)) {
    showMessageSnackBar(*this, currentTexts().transitionNeedsTwoClips());
  }
}

std::optional<std::string> LibraryPanel::adjustTarget() const {
  return tandrel::adjustTarget(controller_, time());
}

void LibraryPanel::setImporting(bool importing) {
  // Kept here as well as in the tab, because the media tab may not exist yet.
  importing_ = importing;
  if (media_ != nullptr) media_->setImporting(importing);
}

void LibraryPanel::setStabilizing(bool stabilizing) {
  // A repeated value would only rebuild the adjust tab for nothing.
  if (stabilizing_ == stabilizing) return;
  stabilizing_ = stabilizing;
  if (adjust_ != nullptr) adjust_->refresh();
}

void LibraryPanel::setDragOver(bool over) {
  dragOver_ = over;
  dropVeil_->set_visible(over);
}

void LibraryPanel::dropUris(const std::vector<std::string>& uris) {
  // The veil is taken away here directly, without relying on a separate leave notice after the
  // drop.
  setDragOver(false);
  const DroppedPaths dropped = droppedPaths(uris);
  // A drop that yields no paths starts no import.
  if (!dropped.paths.empty()) importPaths(dropped.paths);
}

void LibraryPanel::importPaths(const std::vector<std::string>& paths) {
  importFilesIntoEditor(host_, paths);
}

void LibraryPanel::importFiles() {
  const WeakWidget self(*this);
  std::vector<std::string> extensions = mediaExtensions();
  for (const char* image : {"png", "jpg", "jpeg", "webp", "gif"}) extensions.emplace_back(image);
  // The chooser keeps the main loop running: the panel may be gone after it.
  const auto picked = pickFiles(*container_.read(messengerProvider),
                                {{currentTexts().mediaKindsLabel(), extensions}});
  // The weak handle is tested before any member is used again; an empty choice imports nothing.
  if (self.get() == nullptr || picked.empty()) return;
  std::vector<std::string> paths;
  for (const auto& file : picked) paths.push_back(file.path);
  importPaths(paths);
}

void LibraryPanel::importStickerFiles(std::shared_ptr<StickerLibrary> stickers,
                                      std::function<void()> added) {
  const WeakWidget self(*this);
  const auto picked = pickFiles(*container_.read(messengerProvider),
                                {{currentTexts().image(), imageFileExtensions()}});
  // The file chooser may outlast the panel here too, so nothing of it is used before this check.
  if (self.get() == nullptr || picked.empty()) return;
  std::vector<std::string> paths;
  for (const auto& file : picked) paths.push_back(file.path);
  importStickerFilesIntoEditor(host_, std::move(stickers), paths, std::move(added));
}

// The menu's choice of local files leads back to importFiles() on this panel.
void LibraryPanel::openImportMenu() { tandrel::openImportMenu(*this, chooseImportSource); }

void LibraryPanel::deleteMediaAsset(const MediaAsset& asset) {
  tandrel::deleteMediaAsset(*this, host_, asset, [this](const std::string& thumbnail) {
    // The media tab keeps decoded pictures by path, so a deleted source's picture is dropped
    // there, if that tab was ever built.
    if (media_ != nullptr) media_->forgetThumbnail(thumbnail);
  });
}

void LibraryPanel::autoLevelsForSegment(const std::string& segmentId) {
  const auto& measure = container_.read(libraryTabsProvider).autoLevelsForSegment;
  // Without a registered measuring function there is nothing to run, so the asset is not even
  // looked up.
  if (!measure) return;
  const ReelSegment* segment = nullptr;
  for (const ReelSegment& s : controller_.reel().segments) {
    if (s.id == segmentId) segment = &s;
  }
  if (segment == nullptr) return;
  const WeakWidget self(*this);
  container_.read(projectRepositoryProvider)
      ->findAsset(segment->assetId)
      .then([self, measure, found = *segment](Result<std::optional<MediaAsset>> asset) {
        auto* panel = dynamic_cast<LibraryPanel*>(self.get());
        // The lookup may end after the panel was destroyed or its host hidden; then the measuring
        // is not started.
        if (panel == nullptr || !panel->host_.hostShown()) return;
        if (!asset.ok()) {
          showMessageSnackBar(*panel, userMessageOf(asset.error()), true);
          return;
        }
        // An asset that no longer exists ends the action without a message.
        if (!asset.value()) return;
        // The shared pointer goes into the task, so the controller stays alive while that holds
        // it.
        const auto controller = panel->host_.hostSharedController();
        if (!controller) return;
        runWithErrorSnackBar(
            *panel, [panel, measure, controller, found, source = *asset.value()](auto done) {
              // The measuring function receives done and has to call it, since nothing here
              // reports the end in its place.
              measure(panel->container_, controller, found, source, std::move(done));
            });
      });
}

}  // namespace tandrel
