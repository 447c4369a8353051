/*
 * Shows the clipping page of one reel and keeps its widgets in step with a screen model. The model
 * reports changes as bit flags: a new view switches the page in a stack, while other changes go to
 * the app bar and the two panels in place. Pages other than the loading one are built when first
 * needed and then kept. Clicks travel the other way as calls on the model, which reaches the
 * interface through callbacks for messages, navigation and dialogs. Teardown follows a strict
 * order, because the panels read the model and some callbacks can arrive after the screen is gone.
 */
#include "clipper/ui/clipper_screen.h"

#include <gtkmm.h>

#include <map>
#include <utility>

#include "clipper/ui/source_panel.h"
#include "controls/pane_layout.h"
#include "controls/shortcut_commands.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/app_shortcuts_scope.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/gradient_button.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/resizable_pane.h"
#include "controls/ui/spin_while_mapped.h"
#include "controls/ui/text_input_dialog.h"
#include "controls/ui/text_style.h"
#include "controls/ui/weak_widget.h"
#include "core/formatting.h"
#include "l10n/app_localizations.h"
#include "render/ui/export_dialog.h"
#include "render/ui/render_options_dialog.h"

namespace tandrel {

namespace {

// The looks of the clipping screen's own controls, installed once.
void installClipperStyle() {
  // The provider is attached to the whole display, not to one widget, so a second screen would
  // only stack the same rules again.
  static bool installed = false;
  if (installed) return;
  installed = true;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(R"css(
.option-chip { background-image: none; background-color: rgba(255,255,255,0.05);
  border: 1px solid rgba(255,255,255,0.08); border-radius: 10px; padding: 2px 8px; }
.option-chip:checked { background-color: rgba(255,77,109,0.18); }
.option-chip-label { font-size: 13px; font-weight: 600; }
.segment-row { background-color: #1D1D22; border: 1px solid transparent; border-radius: 8px;
  transition: all 200ms ease-out; }
.segment-row.selected.hook { background-color: rgba(255,176,32,0.12); border-color: #FFB020; }
.segment-row.selected.clip { background-color: rgba(61,165,244,0.12); border-color: #3DA5F4; }
.mark-button { background-image: none; background-color: transparent;
  border: 1px solid rgba(255,255,255,0.2); }
.mark-button.mark-in.set { color: #34C759; border: 1px solid #34C759; }
.mark-button.mark-out.set { color: #E5484D; border: 1px solid #E5484D; }
.add-hook { color: #FFB020; }
.clipper-duration-chip { background-color: rgba(255,255,255,0.06); border-radius: 20px;
  padding: 4px 10px; }
.quick-clip-text { font-family: monospace; font-size: 13px; }
)css");
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The button is managed: the container it is packed into owns it, and callers keep only a plain
// pointer.
Gtk::Button* textButton(const char* icon, const std::string& label, const char* name) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name(name);
  button->get_style_context()->add_class("flat");
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  box->pack_start(*Gtk::make_managed<MaterialIcon>(icon, 18), Gtk::PACK_SHRINK);
  box->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
  button->add(*box);
  return button;
}

}  // namespace

ClipperScreen::ClipperScreen(tandrel::Container& container, std::string projectId,
                             std::string reelId, std::optional<std::string> assetId,
                             ClipperChrome chrome, ClipperModelOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), chrome_(std::move(chrome)) {
  set_name("clipper-screen");
  installClipperStyle();
  ClipperUi ui;
  // A weak pointer lets a callback find out that the screen is gone without prolonging anything's
  // life.
  const std::weak_ptr<bool> alive = life_;
  ui.showMessage = [this, alive](const std::string& text, bool error) {
    // life_ is tested first, because hostAlive_ and host_ are members and may be read only while
    // the screen exists. hostAlive_ then covers a host destroyed earlier; it is also empty until
    // the host is made below, so a message sent before that is dropped.
    if (!alive.expired() && hostAlive_ && hostAlive_->get()) host_->showMessage({text, error});
  };
  // Captures a copy of the function and not the screen, so the queued call still works once the
  // screen has been destroyed. Without a function the request is ignored.
  ui.navigate = [navigate = chrome_.navigate](const std::string& location) {
    if (!navigate) return;
    Glib::signal_idle().connect_once([navigate, location] { navigate(location); });
  };
  ui.showExportDialog = [this](const Reel& reel) { showExportDialog(*this, container_, {reel}); };
  ui.askRenderOptions = [this](const Reel& reel,
                               std::function<void(std::optional<RenderOptions>)> done) {
    editRenderOptions(*this, container_, reel, std::move(done));
  };
  model_ = std::make_unique<ClipperScreenModel>(container, std::move(projectId), std::move(reelId),
                                                std::move(assetId), chrome_.routes, std::move(ui),
                                                std::move(options));

  host_ = Gtk::make_managed<MessageBarHost>();
  pages_ = Gtk::make_managed<Gtk::Stack>();
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->set_name("clipper-loading");
  spinner->set_size_request(32, 32);
  spinner->set_halign(Gtk::ALIGN_CENTER);
  spinner->set_valign(Gtk::ALIGN_CENTER);
  spinWhileMapped(*spinner);
  pages_->add(*spinner, "loading");
  host_->add(*pages_);
  hostAlive_.emplace(*host_);
  pack_start(*host_, Gtk::PACK_EXPAND_WIDGET);
  // Only the loading page exists at this point; pages added later are shown by the code that adds
  // them.
  show_all();
  // Listening starts once the stack and host exist, and start() comes after that, so changes
  // reported while the model starts find widgets to act on.
  changes_ = model_->onChange([this](unsigned parts) { onChange(parts); });
  model_->start();
}

ClipperScreen::~ClipperScreen() {
  // The subscription goes first, so that changes made while closing do not reach onChange() with
  // the panels already deleted.
  changes_ = {};
  // From here on callbacks that hold the weak pointer do nothing, even if close() sets them off.
  life_.reset();
  // The panels read the model: they go first; closing then writes a
  // pending change.
  if (hostAlive_ && hostAlive_->get()) delete host_;
  host_ = nullptr;
  model_->close();
}

std::string ClipperScreen::page() const { return pages_->get_visible_child_name(); }

void ClipperScreen::onChange(unsigned parts) {
  // shownView_ is empty at first, so the first report always shows a view. showView() brings the
  // page up to date itself, which is why nothing else is passed on.
  if (!shownView_ || *shownView_ != model_->view()) {
    showView();
    return;
  }
  if (model_->view() != ClipperView::working) return;
  // The bar depends on the reel alone: its title, its length and whether it has segments. A change
  // of selection, for example, leaves it untouched.
  if (parts & (clipper_parts::reel | clipper_parts::view)) showAppBar();
  // The panels are null until the working page is built, and a change can be reported during the
  // building.
  if (sourcePanel_) sourcePanel_->update(parts);
  if (reelPanel_) reelPanel_->update(parts);
}

void ClipperScreen::showView() {
  const ClipperView view = model_->view();
  // Recorded before any page is built, so that a change reported meanwhile counts as an update and
  // does not start a second build.
  shownView_ = view;
  const auto texts = AppLocalizations::of(*this);
  switch (view) {
    case ClipperView::loading:
      pages_->set_visible_child("loading");
      return;
    case ClipperView::notFound: {
      // The stack itself remembers which pages exist: the name given to add() is looked up on
      // later visits.
      if (!pages_->get_child_by_name("not-found")) {
        auto* page = Gtk::make_managed<EmptyStateView>("content_cut", texts.reelNotFound(), "");
        page->set_name("clipper-not-found");
        pages_->add(*page, "not-found");
        // A stack switches only to a child that is visible itself, so the page is shown before it
        // is selected.
        page->show_all();
      }
      pages_->set_visible_child("not-found");
      return;
    }
    case ClipperView::noSources: {
      if (!pages_->get_child_by_name("no-sources")) {
        auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        page->pack_start(*buildAppBar(false), Gtk::PACK_SHRINK);
        auto* empty = Gtk::make_managed<EmptyStateView>("movie", texts.noMediaReady(),
                                                        texts.importVideoFirstHint());
        empty->set_name("clipper-no-sources");
        page->pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
        pages_->add(*page, "no-sources");
        page->show_all();
      }
      pages_->set_visible_child("no-sources");
      return;
    }
    case ClipperView::working:
      // On the first visit title_ is still null and this returns at once; the call after the build
      // fills the bar instead.
      showAppBar();
      // buildWorkingView() sets scope_, so a non-null scope_ also means that the page has been
      // built.
      if (scope_) {
        // Back from another view: everything may have changed meanwhile.
        sourcePanel_->update(clipper_parts::all);
        reelPanel_->update(clipper_parts::all);
      } else {
        // The panels show the model as they are built.
        auto* page = buildWorkingView();
        pages_->add(*page, "working");
        page->show_all();
        showAppBar();
      }
      pages_->set_visible_child("working");
      return;
  }
}

// Builds two forms of the bar. The short one, for a project without sources, has just the back
// button and a plain title and returns before any member is set, so back_, title_ and the rest
// refer to the working bar only and stay null until that exists.
Gtk::Widget* ClipperScreen::buildAppBar(bool working) {
  const auto texts = AppLocalizations::of(*this);
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->set_name(working ? "clipper-app-bar" : "clipper-empty-app-bar");
  bar->set_border_width(6);
  auto* back = Gtk::make_managed<Gtk::Button>();
  back->set_name("clipper-back");
  back->get_style_context()->add_class("flat");
  back->add(*Gtk::make_managed<MaterialIcon>("arrow_back", 22));
  nameIconButton(*back, texts.onboardingBack());
  back->signal_clicked().connect([this] { model_->back(); });
  bar->pack_start(*back, Gtk::PACK_SHRINK);
  const std::string reelTitle = model_->reel() ? model_->reel()->title : "";
  if (!working) {
    auto* title = Gtk::make_managed<Gtk::Label>(reelTitle);
    title->get_style_context()->add_class("title-medium");
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    bar->pack_start(*title, Gtk::PACK_SHRINK);
    return bar;
  }
  back_ = back;

  title_ = Gtk::make_managed<Gtk::Button>();
  title_->set_name("clipper-title");
  title_->get_style_context()->add_class("flat");
  title_->set_tooltip_text(texts.renameReel());
  titleLabel_ = Gtk::make_managed<Gtk::Label>(reelTitle);
  titleLabel_->get_style_context()->add_class("title-medium");
  titleLabel_->set_ellipsize(Pango::ELLIPSIZE_END);
  titleLabel_->set_xalign(0);
  title_->add(*titleLabel_);
  title_->signal_clicked().connect([this] { rename(); });
  bar->pack_start(*title_, Gtk::PACK_SHRINK);
  // An empty box that expands pushes the duration and the actions to the far end of the bar.
  bar->pack_start(*Gtk::make_managed<Gtk::Box>(), Gtk::PACK_EXPAND_WIDGET);

  auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  chip->get_style_context()->add_class("clipper-duration-chip");
  chip->set_valign(Gtk::ALIGN_CENTER);
  chip->pack_start(*Gtk::make_managed<MaterialIcon>("timer", 16), Gtk::PACK_SHRINK);
  duration_ = Gtk::make_managed<Gtk::Label>();
  duration_->set_name("clipper-duration");
  styleLabel(*duration_, {.size = 13, .weight = 700, .tabularDigits = true});
  chip->pack_start(*duration_, Gtk::PACK_SHRINK);
  bar->pack_start(*chip, Gtk::PACK_SHRINK);

  playReel_ = textButton("play_circle", texts.previewReel(), "clipper-play-reel");
  playReel_->signal_clicked().connect([this] { model_->playReel(); });
  bar->pack_start(*playReel_, Gtk::PACK_SHRINK);
  editor_ = textButton("auto_fix_high", texts.editorLabel(), "clipper-open-editor");
  editor_->signal_clicked().connect([this] { model_->openEditor(); });
  bar->pack_start(*editor_, Gtk::PACK_SHRINK);
  export_ = Gtk::make_managed<AccentButton>(
      texts.exportAction(), "share", [this] { model_->exportReel(); }, false);
  export_->set_name("clipper-export");
  bar->pack_start(*export_, Gtk::PACK_SHRINK);
  // Made without a click handler; showAppBar() gives it an action once the reel has segments.
  render_ = Gtk::make_managed<GradientButton>(texts.render(), "movie");
  render_->set_name("clipper-render");
  bar->pack_start(*render_, Gtk::PACK_SHRINK);
  return bar;
}

// Sets scope_, sourcePanel_ and reelPanel_ along the way, and through buildAppBar() the members of
// the bar. It is meant to run once, since a second call would point them all at new widgets.
Gtk::Widget* ClipperScreen::buildWorkingView() {
  const auto texts = AppLocalizations::of(*this);
  // Held in locals so that begin() and end() below come from the same container.
  const auto actions = model_->commandActions();
  const auto enabled = model_->commandEnabled();
  scope_ = Gtk::make_managed<AppShortcutsScope>(
      ShortcutScope::clipper,
      std::map<std::string, AppShortcutsScope::Action>(actions.begin(), actions.end()),
      std::map<std::string, AppShortcutsScope::Predicate>(enabled.begin(), enabled.end()));
  scope_->set_name("clipper-scope");
  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  page->pack_start(*buildAppBar(true), Gtk::PACK_SHRINK);
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  sourcePanel_ = Gtk::make_managed<SourcePanel>(*model_, texts);
  body->pack_start(*sourcePanel_, Gtk::PACK_EXPAND_WIDGET);
  reelPanel_ = Gtk::make_managed<ReelPanel>(*model_, texts, chrome_.views);
  // Only the reel panel has an adjustable width; the source panel takes whatever is left.
  auto* pane = Gtk::make_managed<ResizablePane>(container_, panes::clippingReel, *reelPanel_);
  body->pack_start(*pane, Gtk::PACK_SHRINK);
  page->pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
  scope_->add(*page);
  return scope_;
}

// Does nothing without a reel or before the working bar is built, so callers need not check
// either.
void ClipperScreen::showAppBar() {
  const auto& reel = model_->reel();
  if (!reel || !title_) return;
  titleLabel_->set_text(reel->title);
  duration_->set_text(formatTimecode(reel->totalDurationMs(), false));
  const bool any = model_->hasSegments();
  playReel_->set_sensitive(any);
  editor_->set_sensitive(any);
  export_->set_sensitive(any);
  // The action is replaced only when the answer changes. The first segment sets it, a second one
  // leaves the button alone, and removing the last one puts an empty function in its place.
  if (any != render_->hasAction()) {
    render_->setAction(any ? std::function<void()>([this] { model_->renderReel(); })
                           : std::function<void()>());
  }
}

void ClipperScreen::rename() {
  const auto& reel = model_->reel();
  if (!reel) return;
  const auto texts = AppLocalizations::of(*this);
  TextInputOptions options;
  options.label = texts.reelTitle();
  options.initialText = reel->title;
  // The answer comes later, when the screen may be gone, so life_ is checked before model_ is
  // touched. No title means no change, while an empty string is still passed to the model.
  const std::weak_ptr<bool> alive = life_;
  showTextInputDialog(
      *this, texts.renameReel(),
      [this, alive](std::optional<std::string> title) {
        if (!alive.expired() && title) model_->rename(*title);
      },
      options);
}

}  // namespace tandrel
