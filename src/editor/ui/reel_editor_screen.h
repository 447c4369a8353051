#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/pane_layout.h"
#include "controls/ui/weak_widget.h"
#include "core/subscription.h"
#include "editor/editor_screen_state.h"

namespace Gtk {
class Button;
class Label;
class RadioButton;
class Stack;
}  // namespace Gtk

namespace tandrel {

class AppShortcutsScope;
class Container;
class EditorPreviewColumn;
class MessageBarHost;
class ResizablePane;

// What the route page hands the editor from the application's shell.
struct EditorChrome {
  EditorRoutes routes;
  // Replaces the current location.
  std::function<void(const std::string& location)> navigate;
  // The compact list of the reel's render jobs (managed).
  std::function<Gtk::Widget*(const std::string& reelId)> renderJobs;
  // The overlay templates' functions; the templates menu offers what they
  // allow and is disabled without them.
  OverlayTemplateFunctions templates;
};

// The page of one open reel: while it loads a spinner, a missing reel's
// not-found page, a reel that does not open its error page, else the
// editor: the top bar, the panes around the preview column and the
// timeline, under the editor's keyboard scope. Closing the page closes the
// editor (its state saves and lets go of the players). Main thread only.
class ReelEditorScreen : public Gtk::Box {
 public:
  ReelEditorScreen(tandrel::Container& container, std::string projectId, std::string reelId,
                   EditorChrome chrome, EditorPlayerOptions players = {});
  ~ReelEditorScreen() override;

  EditorScreenState& state() { return *state_; }
  // Null until the reel is loaded.
  AppShortcutsScope* shortcutsScope() { return scope_; }
  EditorPreviewColumn* previewColumn() { return column_; }
  Gtk::Button* exportButton() { return export_; }
  Gtk::Button* renderButton() { return render_; }
  Gtk::Button* backButton() { return back_; }
  Gtk::RadioButton* editModeButton() { return editMode_; }
  Gtk::RadioButton* colorModeButton() { return colorMode_; }
  Gtk::Label* saveStateLabel() { return saveState_; }
  // The panes by id ("editor.library", ...), once built.
  ResizablePane* pane(const std::string& id) const;

 protected:
  void on_grab_notify(bool wasGrabbed) override;

 private:
  void showPage();
  // One step of the loaded page: made in one call, shown in the next;
  // whether a step remains.
  bool showEditorPageStep();
  Gtk::Widget* buildEditorPage();
  Gtk::Widget* buildTopBar();
  Gtk::Widget* buildBody();
  void showModes();
  void showEnabled();
  void showSaveState();
  ResizablePane* makePane(const PaneDefinition& definition, Gtk::Widget* child);
  // A pane whose content build() makes after the page's first frame.
  // finish, when given, completes the content in a turn of its own before
  // it is shown.
  ResizablePane* makeLaterPane(const PaneDefinition& definition,
                               Gtk::Widget* (*build)(EditorScreenState&),
                               void (*finish)(Gtk::Widget&) = nullptr);
  void buildPanesAfterFirstFrame();
  void fillNextPane();
  void prepareMenusSoon();

  struct LaterPane {
    Gtk::Box* holder;
    Gtk::Widget* (*build)(EditorScreenState&);
    void (*finish)(Gtk::Widget&) = nullptr;
    // Made in one idle turn, finished in the next when there is a finish,
    // put in its holder and shown in the next; owned here until then.
    Gtk::Widget* made = nullptr;
    bool finished = false;
  };

  tandrel::Container& container_;
  EditorChrome chrome_;
  std::unique_ptr<EditorScreenState> state_;
  MessageBarHost* host_ = nullptr;
  std::optional<WeakWidget> hostAlive_;
  // The loading, editor, not-found and error pages, one shown at a time. A
  // box, not a stack: a stack's two windows would lengthen the chain of
  // windows under the pointer, each of which a menu's grab sends a crossing
  // (and queries the pointer for) on opening and on closing.
  Gtk::Box* pages_ = nullptr;
  Gtk::Widget* loading_ = nullptr;
  AppShortcutsScope* scope_ = nullptr;
  EditorPreviewColumn* column_ = nullptr;
  Gtk::Button* back_ = nullptr;
  Gtk::Button* export_ = nullptr;
  Gtk::Button* render_ = nullptr;
  Gtk::RadioButton* editMode_ = nullptr;
  Gtk::RadioButton* colorMode_ = nullptr;
  Gtk::Label* saveState_ = nullptr;
  Gtk::Box* leftSlot_ = nullptr;
  Gtk::Box* rightSlot_ = nullptr;
  std::vector<std::pair<std::string, ResizablePane*>> panes_;
  // Filled from the back: the timeline, the inspector, then the library.
  std::vector<LaterPane> laterPanes_;
  sigc::connection pageBuild_;
  sigc::connection firstFrame_;
  sigc::connection laterPanesBuild_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace tandrel
