#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clipper/clipper_screen_model.h"
#include "clipper/ui/reel_panel.h"
#include "controls/ui/weak_widget.h"
#include "core/subscription.h"

namespace tandrel {

class AppShortcutsScope;
class Container;
class GradientButton;
class MessageBarHost;
class SourcePanel;

// What the route page gives the clipping screen.
struct ClipperChrome {
  ClipperRoutes routes;
  // Replaces the current location (deferred by the screen: the page goes
  // away with the navigation).
  std::function<void(const std::string& location)> navigate;
  ReelPanelViews views;
};

// The page of one reel's clipping: loading, not found, a project without
// analysed sources, or the working view with the app bar, the source panel
// and the reel panel in a resizable pane, inside the clipping screen's
// keyboard scope. Widgets follow the model in place.
class ClipperScreen : public Gtk::Box {
 public:
  ClipperScreen(tandrel::Container& container, std::string projectId, std::string reelId,
                std::optional<std::string> assetId, ClipperChrome chrome,
                ClipperModelOptions options = {});
  ~ClipperScreen() override;

  ClipperScreenModel& model() { return *model_; }
  // The visible page: "loading", "not-found", "no-sources" or "working".
  std::string page() const;
  SourcePanel* sourcePanel() const { return sourcePanel_; }
  ReelPanel* reelPanel() const { return reelPanel_; }
  AppShortcutsScope* scope() const { return scope_; }
  MessageBarHost& messageHost() { return *host_; }
  Gtk::Button* backButton() const { return back_; }
  Gtk::Button* titleButton() const { return title_; }
  Gtk::Label* durationLabel() const { return duration_; }
  Gtk::Button* playReelButton() const { return playReel_; }
  Gtk::Button* editorButton() const { return editor_; }
  Gtk::Button* exportButton() const { return export_; }
  GradientButton* renderButton() const { return render_; }

 private:
  void onChange(unsigned parts);
  void showView();
  Gtk::Widget* buildWorkingView();
  Gtk::Widget* buildAppBar(bool working);
  void showAppBar();
  void rename();

  tandrel::Container& container_;
  ClipperChrome chrome_;
  std::unique_ptr<ClipperScreenModel> model_;
  MessageBarHost* host_;
  // The window may have destroyed the host before this screen.
  std::optional<WeakWidget> hostAlive_;
  Gtk::Stack* pages_;
  std::optional<ClipperView> shownView_;
  AppShortcutsScope* scope_ = nullptr;
  SourcePanel* sourcePanel_ = nullptr;
  ReelPanel* reelPanel_ = nullptr;
  Gtk::Button* back_ = nullptr;
  Gtk::Button* title_ = nullptr;
  Gtk::Label* titleLabel_ = nullptr;
  Gtk::Label* duration_ = nullptr;
  Gtk::Button* playReel_ = nullptr;
  Gtk::Button* editor_ = nullptr;
  Gtk::Button* export_ = nullptr;
  GradientButton* render_ = nullptr;
  Subscription changes_;
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
};

}  // namespace tandrel
