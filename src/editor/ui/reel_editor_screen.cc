/*
 * Builds the reel editor's screen around an EditorScreenState, which holds the reel's state and
 * tells the screen when the page, mode, controller or save state changes. The constructor gives
 * the state a set of callbacks for dialogs, messages and navigation, shows a spinner and starts
 * it. When the reel has loaded, the editor page is built in one idle turn and shown in the next,
 * and the large panes are filled one step at a time after the first frame. The widgets read the
 * state, so they must be destroyed before it closes.
 */
#include "editor/ui/reel_editor_screen.h"

#include <gtkmm.h>

#include <map>
#include <tuple>
#include <utility>

#include "controls/pane_layout.h"
#include "controls/shortcut_commands.h"
#include "controls/ui/app_shortcuts_scope.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/resizable_pane.h"
#include "controls/ui/shortcuts_button.h"
#include "controls/ui/spin_while_mapped.h"
#include "controls/ui/text_input_dialog.h"
#include "controls/ui/weak_widget.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/file_picker.h"
#include "editor/media_replacement.h"
#include "editor/merge_into_source.h"
#include "editor/ui/audio/voice_recorder_dialog.h"
#include "editor/ui/editor_panes.h"
#include "editor/ui/editor_preview_column.h"
#include "editor/ui/inspector/reframe_editor_entry.h"
#include "editor/ui/reframe/auto_zoom_command.h"
#include "editor/ui/selection_context_menu.h"
#include "fx/ui/reel_format_menu.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "render/render_options.h"
#include "render/ui/export_dialog.h"
#include "render/ui/render_options_dialog.h"
#include "timeline/color_studio_controller.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

Gtk::Button* iconTextButton(const char* icon, const std::string& label, const char* name) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name(name);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  box->pack_start(*Gtk::make_managed<MaterialIcon>(icon, 18), Gtk::PACK_SHRINK);
  box->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
  button->add(*box);
  return button;
}

Gtk::RadioButton* modeSegment(const char* icon, const std::string& label, const char* name) {
  auto* button = Gtk::make_managed<Gtk::RadioButton>();
  button->set_name(name);
  // Without the indicator the radio button looks like a plain toggle, while its group still keeps
  // one segment active.
  button->set_mode(false);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  box->pack_start(*Gtk::make_managed<MaterialIcon>(icon, 18), Gtk::PACK_SHRINK);
  box->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
  button->add(*box);
  return button;
}

// Shows the page among the box's pages and hides the others.
void showOnly(Gtk::Box& pages, Gtk::Widget& page) {
  // The other pages are hidden before the new one is shown, so two expanding pages don't share the
  // space in between.
  for (Gtk::Widget* child : pages.get_children()) {
    if (child != &page) child->hide();
  }
  page.show();
}

// Adds a page to the box, hidden, its contents shown: nothing of it is
// realized until it is the one shown.
void addPage(Gtk::Box& pages, Gtk::Widget& page) {
  page.show_all();
  page.hide();
  pages.pack_start(page, Gtk::PACK_EXPAND_WIDGET);
}

Gtk::Widget* gap(int width) {
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_size_request(width, -1);
  return space;
}

}  // namespace

// The callbacks are filled in before the state exists, because the state takes them over when it
// is made. That is why those that use state_ test it first: it stays null until make_unique has
// returned.
ReelEditorScreen::ReelEditorScreen(tandrel::Container& container, std::string projectId,
                                   std::string reelId, EditorChrome chrome,
                                   EditorPlayerOptions players)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), chrome_(std::move(chrome)) {
  set_name("reel-editor-screen");
  EditorUi ui;
  ui.showMessage = [this](const std::string& text, bool error) {
    // The message host is a child widget and can be destroyed before this object, so the weak
    // handle is asked before the raw pointer is used.
    if (host_ && hostAlive_ && hostAlive_->get()) host_->showMessage({text, error});
  };
  ui.showExportDialog = [this](const Reel& reel) { showExportDialog(*this, container_, {reel}); };
  ui.askRenderOptions = [this](const Reel& reel,
                               std::function<void(std::optional<RenderOptions>)> done) {
    editRenderOptions(*this, container_, reel, std::move(done));
  };
  ui.editSegmentCrop = [this](const std::string& id) {
    if (state_) editSegmentCropInEditor(*this, container_, *state_, id);
  };
  ui.recordVoiceOverAt = [this](int64_t atMs) {
    if (state_ && state_->controller())
      pickAndAddLibraryAudio(*this, container_, *state_->controller(), atMs);
  };
  // Before the editor page is built there is no scope, and the key counts as not held.
  ui.isFrameStepKeyHeld = [this] { return scope_ && scope_->isKeyHeld(GDK_KEY_k); };
  ui.bladeAt = [this](const SelectedItem& item, int64_t atMs) {
    if (state_) state_->bladeAt(item, atMs);
  };
  ui.showSelectionContextMenu = [this](double rootX, double rootY) {
    if (state_) showSelectionContextMenu(*this, *state_, rootX, rootY);
  };
  ui.runAutoZoom = [this](const std::string& segmentId) {
    if (state_ && state_->controller())
      runAutoZoom(*this, container_, *state_->controller(), segmentId, state_->hostToken());
  };
  ui.templates = chrome_.templates;
  ui.replaceSelectedMedia = [this] {
    if (!state_ || !state_->controller()) return;
    const WeakWidget self(*this);
    Messenger* messenger = container_.read(messengerProvider);
    replaceSelectedMedia(
        *state_->controller(),
        [this, self,
         messenger](const std::vector<FileTypeGroup>& groups) -> std::optional<std::string> {
          const auto picked = pickSingleFile(*messenger, groups);
          // The screen may have gone away while the picker was open. The weak handle is therefore
          // tested before state_, which is a member of this and must not be read once the screen
          // is destroyed. A closed state or a cancelled pick gives no path either.
          if (!picked || self.get() == nullptr || !state_ || state_->closed()) {
            return std::nullopt;
          }
          return picked->path;
        });
  };
  ui.mergeSegmentsIntoSource = [this] {
    if (state_) mergeSegmentsIntoSource(*state_);
  };
  ui.pickColorFromPreview = [this](CanvasPoint point) {
    if (state_) state_->pickColorFromPreview(point);
  };
  ui.askTemplateName = [this](std::function<void(std::optional<std::string>)> done) {
    const auto texts = AppLocalizations::of(*this);
    showTextInputDialog(*this, texts.saveAsTemplate(), std::move(done),
                        {.label = texts.templateName()});
  };
  // The page goes away with the navigation: never inside a handler of its
  // own widgets.
  ui.navigate = [navigate = chrome_.navigate](const std::string& location) {
    if (!navigate) return;
    Glib::signal_idle().connect_once([navigate, location] { navigate(location); });
  };
  state_ = std::make_unique<EditorScreenState>(container, std::move(projectId), std::move(reelId),
                                               chrome_.routes, std::move(ui), std::move(players));

  host_ = Gtk::make_managed<MessageBarHost>();
  pages_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->set_name("editor-loading");
  spinner->set_size_request(32, 32);
  spinner->set_halign(Gtk::ALIGN_CENTER);
  spinner->set_valign(Gtk::ALIGN_CENTER);
  spinWhileMapped(*spinner);
  pages_->pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
  loading_ = spinner;
  host_->add(*pages_);
  // The weak handle is set as soon as the host exists. The message callback and the destructor
  // both rely on it to tell whether host_ still points to a widget.
  hostAlive_.emplace(*host_);
  pack_start(*host_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // Subscribed before start, so that a page change made during start itself isn't missed.
  subscriptions_.push_back(state_->onPage([this] { showPage(); }));
  state_->start();
}

// Teardown order matters. The pending idle and draw handlers capture this, so they are cut first,
// then the state's notifications. The widgets go while the state is still alive, and the state is
// closed last. host_ is cleared before that, so a message raised during closing is dropped.
ReelEditorScreen::~ReelEditorScreen() {
  pageBuild_.disconnect();
  firstFrame_.disconnect();
  laterPanesBuild_.disconnect();
  subscriptions_.clear();
  // A pane made but not yet shown has no parent to take it along.
  for (const LaterPane& pane : laterPanes_) delete pane.made;
  // The panels read the state and the controller: they go first.
  if (hostAlive_ && hostAlive_->get()) delete host_;
  host_ = nullptr;
  state_->close();
}

void ReelEditorScreen::showPage() {
  const auto texts = AppLocalizations::of(*this);
  switch (state_->page()) {
    case EditorPage::loading:
      showOnly(*pages_, *loading_);
      return;
    case EditorPage::notFound: {
      auto* page = Gtk::make_managed<EmptyStateView>("movie_edit", texts.reelNotFound(), "");
      page->set_name("editor-not-found");
      addPage(*pages_, *page);
      showOnly(*pages_, *page);
      return;
    }
    case EditorPage::loadError: {
      auto* page = Gtk::make_managed<EmptyStateView>("error_outline", texts.reelLoadFailed(),
                                                     state_->loadErrorMessage());
      page->set_name("editor-load-error");
      addPage(*pages_, *page);
      showOnly(*pages_, *page);
      return;
    }
    case EditorPage::editor:
      // The state may report the editor page more than once. A page that exists, or one whose idle
      // steps are still pending, isn't built again.
      if (scope_ || pageBuild_.connected()) return;
      // Made in a turn of its own and shown in the next, both ahead of any
      // frame: the turn that loaded the reel has started the players' seek.
      pageBuild_ = Glib::signal_idle().connect([this] { return showEditorPageStep(); },
                                               Glib::PRIORITY_HIGH_IDLE);
      return;
  }
}

// Runs as an idle handler, where true asks for another turn. The first call finds no scope_,
// builds the page and returns true; the second finds it, shows it and returns false, which ends
// the handler. A state closed between the two ends it early.
bool ReelEditorScreen::showEditorPageStep() {
  if (state_->closed()) return false;
  if (!scope_) {
    // Made and added hidden: nothing of it is realized yet.
    addPage(*pages_, *buildEditorPage());
    return true;
  }
  // Realizing, styling and mapping the page is the other half of its cost.
  showModes();
  // The modes are applied just before this, while the page is still hidden, so it appears with the
  // right panes and doesn't rearrange in view.
  showOnly(*pages_, *scope_);
  buildPanesAfterFirstFrame();
  return false;
}

// Needs a loaded controller, since the top bar reads the reel's title from it. The subscriptions
// come after the bar and the body, so their handlers find the widgets they update.
Gtk::Widget* ReelEditorScreen::buildEditorPage() {
  // The handlers read the state when they run, so the maps are handed over
  // once, when the reel has loaded.
  const auto actions = state_->commandActions();
  const auto enabled = state_->commandEnabled();
  scope_ = Gtk::make_managed<AppShortcutsScope>(ShortcutScope::editor);
  scope_->setActions({actions.begin(), actions.end()}, {enabled.begin(), enabled.end()},
                     state_->angleKeyBindings());
  scope_->set_name("editor-scope");
  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  page->pack_start(*buildTopBar(), Gtk::PACK_SHRINK);
  page->pack_start(*buildBody(), Gtk::PACK_EXPAND_WIDGET);
  scope_->add(*page);

  subscriptions_.push_back(state_->onMode([this] { showModes(); }));
  subscriptions_.push_back(state_->onController([this] {
    showEnabled();
    showSaveState();
  }));
  subscriptions_.push_back(state_->onSaveState([this] { showSaveState(); }));
  // The first display is made by direct calls and doesn't wait for a notification.
  showEnabled();
  showSaveState();
  return scope_;
}

Gtk::Widget* ReelEditorScreen::buildTopBar() {
  const auto texts = AppLocalizations::of(*this);
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  bar->set_name("editor-top-bar");
  bar->get_style_context()->add_class("editor-top-bar");
  bar->set_border_width(6);

  back_ = Gtk::make_managed<Gtk::Button>();
  back_->set_name("editor-back");
  back_->get_style_context()->add_class("flat");
  back_->add(*Gtk::make_managed<MaterialIcon>("arrow_back", 22));
  nameIconButton(*back_, texts.onboardingBack());
  back_->signal_clicked().connect([this] { state_->leaveEditor(); });
  bar->pack_start(*back_, Gtk::PACK_SHRINK);

  // The title is read once here; none of the screen's subscriptions updates it.
  auto* title =
      Gtk::make_managed<Gtk::Label>(texts.editorTitle(state_->controller()->reel().title));
  title->set_name("editor-title");
  title->get_style_context()->add_class("title-medium");
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->set_xalign(0);
  title->set_margin_start(8);
  bar->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);

  auto* modes = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  modes->get_style_context()->add_class("linked");
  editMode_ = modeSegment("movie_edit", texts.editPageButton(), "editor-mode-edit");
  colorMode_ = modeSegment("palette", texts.colorPageButton(), "editor-mode-color");
  // Grouping the segments and choosing the first one happen before the handlers are connected, so
  // the setup doesn't call setColorMode.
  colorMode_->join_group(*editMode_);
  editMode_->set_active(true);
  // A switch toggles both segments, one off and one on. Each handler acts only when its own
  // segment became active, so one click gives one setColorMode call.
  editMode_->signal_toggled().connect([this] {
    if (editMode_->get_active()) state_->setColorMode(false);
  });
  colorMode_->signal_toggled().connect([this] {
    if (colorMode_->get_active()) state_->setColorMode(true);
  });
  modes->pack_start(*editMode_, Gtk::PACK_SHRINK);
  modes->pack_start(*colorMode_, Gtk::PACK_SHRINK);
  bar->pack_start(*modes, Gtk::PACK_SHRINK);
  bar->pack_start(*gap(8), Gtk::PACK_SHRINK);
  bar->pack_start(*Gtk::make_managed<ShortcutsButton>(), Gtk::PACK_SHRINK);
  bar->pack_start(*Gtk::make_managed<ReelFormatMenu>(*state_->controller(), false),
                  Gtk::PACK_SHRINK);

  auto* templates = Gtk::make_managed<Gtk::MenuButton>();
  templates->set_name("editor-templates");
  templates->get_style_context()->add_class("flat");
  templates->add(*Gtk::make_managed<MaterialIcon>("style", 20));
  // Both answers are read once, when the bar is built. If either is true the menu is made with the
  // other entry greyed out; if both are false the button has no menu and is disabled.
  const bool canSave = state_->canSaveTemplate();
  const bool canApply = state_->canApplyTemplate();
  if (canSave || canApply) {
    templates->set_tooltip_text(texts.reelTemplatesMenu());
    auto* menu = Gtk::make_managed<Gtk::Menu>();
    menu->set_name("editor-templates-menu");
    const std::tuple<const char*, std::string, bool> entries[] = {
        {"save", texts.saveAsTemplate(), canSave},
        {"apply", texts.applyTemplate(), canApply},
    };
    for (const auto& [value, label, available] : entries) {
      auto* item = Gtk::make_managed<Gtk::MenuItem>(label);
      item->set_name(std::string("editor-templates-") + value);
      item->set_sensitive(available);
      if (!available) item->set_tooltip_text(texts.featureNotAvailableYet());
      item->signal_activate().connect(
          [this, choice = std::string(value)] { state_->templatesMenuChoice(choice); });
      menu->append(*item);
    }
    menu->show_all();
    templates->set_popup(*menu);
  } else {
    templates->set_sensitive(false);
    templates->set_tooltip_text(texts.featureNotAvailableYet());
  }
  bar->pack_start(*templates, Gtk::PACK_SHRINK);

  saveState_ = Gtk::make_managed<Gtk::Label>();
  saveState_->set_name("editor-save-state");
  saveState_->get_style_context()->add_class("editor-save-state");
  saveState_->set_margin_start(8);
  saveState_->set_margin_end(8);
  bar->pack_start(*saveState_, Gtk::PACK_SHRINK);

  export_ = iconTextButton("share", texts.exportAction(), "editor-export");
  export_->signal_clicked().connect([this] { state_->openExport(); });
  bar->pack_start(*export_, Gtk::PACK_SHRINK);
  bar->pack_start(*gap(8), Gtk::PACK_SHRINK);
  render_ = iconTextButton("movie_creation", texts.render(), "editor-render");
  render_->get_style_context()->add_class("suggested-action");
  render_->signal_clicked().connect([this] { state_->openRender(); });
  bar->pack_start(*render_, Gtk::PACK_SHRINK);
  bar->pack_start(*gap(16), Gtk::PACK_SHRINK);
  return bar;
}

// Wraps the child and registers the pane under its definition's id, which is how pane() finds it
// later. The list holds plain pointers; the widget tree owns the panes once the caller packs them.
ResizablePane* ReelEditorScreen::makePane(const PaneDefinition& definition, Gtk::Widget* child) {
  auto* pane = Gtk::make_managed<ResizablePane>(container_, definition, *child);
  pane->set_name(definition.id);
  panes_.emplace_back(definition.id, pane);
  return pane;
}

// Returns a pane around an empty holder and queues how to fill it. The queue is emptied from the
// back, so the order of these calls is reversed when the panes are filled: library, properties,
// timeline here means the timeline comes first.
ResizablePane* ReelEditorScreen::makeLaterPane(const PaneDefinition& definition,
                                               Gtk::Widget* (*build)(EditorScreenState&),
                                               void (*finish)(Gtk::Widget&)) {
  // The pane keeps its stored size while empty: filling it moves nothing.
  auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  laterPanes_.push_back({holder, build, finish});
  return makePane(definition, holder);
}

void ReelEditorScreen::buildPanesAfterFirstFrame() {
  // The page shows first with its panes empty; their contents follow in
  // main-loop turns of their own, the timeline first: each is made in one
  // turn (the timeline's lanes in a second one) and shown in the next, so
  // no turn holds two of these steps.
  const auto start = [this] {
    laterPanesBuild_ = Glib::signal_idle().connect(
        [this] {
          // Each idle turn does one step, and the handler ends itself when the queue is empty.
          fillNextPane();
          return !laterPanes_.empty();
        },
        Glib::PRIORITY_DEFAULT_IDLE);
  };
  // A page that isn't mapped gets no draw signal, so waiting for one could leave the panes empty;
  // the filling starts at once.
  if (!scope_->get_mapped()) {
    start();
    return;
  }
  firstFrame_ = scope_->signal_draw().connect(
      [this, start](const Cairo::RefPtr<Cairo::Context>&) {
        firstFrame_.disconnect();
        start();
        return false;
      },
      true);
}

// Does one step for the pane at the back of the queue and returns. A pane without a finish
// function takes two turns, build and show; one with it takes three, with finish run on the
// content before it has a parent. The made pointer and the finished flag record how far it has
// come.
void ReelEditorScreen::fillNextPane() {
  if (laterPanes_.empty()) return;
  LaterPane& next = laterPanes_.back();
  if (!next.made) {
    next.made = next.build(*state_);
    return;
  }
  if (next.finish && !next.finished) {
    next.finished = true;
    next.finish(*next.made);
    return;
  }
  // Copied because next refers to the element that pop_back destroys.
  const LaterPane pane = next;
  laterPanes_.pop_back();
  Gtk::Widget* content = pane.made;
  content->set_hexpand(true);
  content->set_vexpand(true);
  pane.holder->pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
  content->show_all();
  // The menu waits until the last pane is in place, so it doesn't delay any of them.
  if (laterPanes_.empty()) prepareMenusSoon();
}

void ReelEditorScreen::prepareMenusSoon() {
  // After the frame that shows the last pane: the selection's menu made
  // ahead, so a secondary click only fills in and maps it.
  Glib::signal_idle().connect_once(
      [this, self = WeakWidget(*this)] {
        // This idle handler isn't kept in a connection the destructor could cut, so it has to find
        // out for itself whether the screen is still there. The weak handle comes first, because
        // the other tests read members.
        if (self.get() != nullptr && state_ && !state_->closed()) {
          prepareSelectionContextMenu(*this, *state_);
        }
      },
      Glib::PRIORITY_LOW);
}

// Gives null for a pane that wasn't made, which is normal for the colour panes until colour mode
// is first used.
ResizablePane* ReelEditorScreen::pane(const std::string& id) const {
  for (const auto& [paneId, pane] : panes_) {
    if (paneId == id) return pane;
  }
  return nullptr;
}

// The slots on both sides of the preview are boxes and not single panes, so the colour panes can
// later be packed beside the library and the properties. Only the preview column expands; the side
// panes and the timeline keep their own size.
Gtk::Widget* ReelEditorScreen::buildBody() {
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  leftSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  rightSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  leftSlot_->pack_start(*makeLaterPane(panes::editorLibrary, &buildLibraryPane), Gtk::PACK_SHRINK);
  rightSlot_->pack_start(*makeLaterPane(panes::editorProperties, &buildInspectorPane),
                         Gtk::PACK_SHRINK);
  // With no renderJobs function the preview column is given null in place of a jobs widget.
  Gtk::Widget* jobs = chrome_.renderJobs ? chrome_.renderJobs(state_->reelId()) : nullptr;
  column_ = Gtk::make_managed<EditorPreviewColumn>(*state_, jobs);
  row->pack_start(*leftSlot_, Gtk::PACK_SHRINK);
  row->pack_start(*column_, Gtk::PACK_EXPAND_WIDGET);
  row->pack_start(*rightSlot_, Gtk::PACK_SHRINK);
  body->pack_start(*row, Gtk::PACK_EXPAND_WIDGET);
  auto* timeline = makeLaterPane(panes::editorTimeline, &buildTimelinePane, &configureTimelinePane);
  // The timeline reads left to right in every language.
  timeline->set_direction(Gtk::TEXT_DIR_LTR);
  body->pack_start(*timeline, Gtk::PACK_SHRINK);
  return body;
}

// Brings the panes and the mode buttons in line with the state, and can be called at any time:
// before the page exists it does nothing. In colour mode without full preview it shows the node
// list, the colour side pane and the timeline; with full preview it hides every pane in the table,
// whatever the mode.
void ReelEditorScreen::showModes() {
  if (!scope_) return;
  const bool color = state_->colorMode();
  const bool full = state_->fullPreview();
  // Testing for one colour pane is enough, since both are made together.
  if (color && !pane(panes::editorColorNodes.id)) {
    // The colour panels are made on first use and then kept.
    auto* nodes = makePane(panes::editorColorNodes, buildColorNodesPane(*state_));
    auto* side = makePane(panes::editorColorSide, buildColorSidePane(*state_));
    // The node list docks on the right, the scopes and looks on the left.
    rightSlot_->pack_start(*nodes, Gtk::PACK_SHRINK);
    leftSlot_->pack_start(*side, Gtk::PACK_SHRINK);
    nodes->show_all();
    side->show_all();
  }
  const std::pair<const PaneDefinition*, bool> shown[] = {
      {&panes::editorLibrary, !color && !full},
      {&panes::editorProperties, !color && !full},
      {&panes::editorColorNodes, color && !full},
      {&panes::editorColorSide, color && !full},
      {&panes::editorTimeline, !full},
  };
  for (const auto& [definition, visible] : shown) {
    // A colour pane not yet made is skipped, so edit mode doesn't cause it to be built.
    if (auto* p = pane(definition->id)) p->set_visible(visible);
  }
  // True only when the buttons disagree with the state: if color is true while the edit segment is
  // active, the colour segment is activated. Its handler then passes the state the value it
  // already has.
  if (editMode_->get_active() == color) (color ? colorMode_ : editMode_)->set_active(true);
}

void ReelEditorScreen::showEnabled() {
  if (!export_) return;
  // An empty timeline has nothing to export or render, so both buttons stay disabled until its
  // length is above zero. They are made together, so the test of export_ covers render_ too.
  const bool hasLength = state_->timelineLength() > 0;
  export_->set_sensitive(hasLength);
  render_->set_sensitive(hasLength);
}

void ReelEditorScreen::showSaveState() {
  // A change can be reported while there is no label or no controller; the text then stays as it
  // was.
  if (!saveState_ || !state_->controller()) return;
  const auto texts = AppLocalizations::of(*this);
  saveState_->set_text(state_->controller()->isSaveScheduled() ? texts.editorChangesPending()
                                                               : texts.allChangesSaved());
}

void ReelEditorScreen::on_grab_notify(bool wasGrabbed) {
  Gtk::Box::on_grab_notify(wasGrabbed);
  // True means that a grab over the screen has ended. Playback isn't resumed then.
  if (wasGrabbed) return;
  // Shadowed by a grab: a modal window over the screen stops playback, a
  // menu does not.
  GtkWidget* grab = gtk_grab_get_current();
  // The grab may be held by a widget deep inside a dialog, so its toplevel is what gets tested for
  // being modal. With no current grab, top is null and playback goes on.
  GtkWidget* top = grab ? gtk_widget_get_toplevel(grab) : nullptr;
  if (top && GTK_IS_WINDOW(top) && gtk_window_get_modal(GTK_WINDOW(top))) {
    state_->stopPlaybackWhenCovered();
  }
}

}  // namespace tandrel
