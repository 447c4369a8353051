#pragma once

#include <gdkmm/rgba.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/export.h"
#include "core/method_channel.h"
#include "platform/plugin_registry.h"
#include "platform/tandrel_project.h"

namespace tandrel {

class TandrelView;

// The application library's entry, started once with the project's arguments.
using AppEntry = std::function<void(TandrelView& view, std::vector<std::string> arguments)>;

// The widget the runner puts into its window. It owns the messenger between
// the plug-ins and the application, hosts the application's root widget, and
// starts the entry from the main loop once it is realized. Main thread only.
class TANDREL_EXPORT TandrelView : public Gtk::EventBox {
 public:
  // Initialises the gtkmm bindings (once per process; the runner is a plain
  // GTK program) and makes a view owned by the container it is added to.
  static TandrelView* create(TandrelProject project, AppEntry entry);
  ~TandrelView() override;

  const TandrelProject& project() const { return project_; }
  Messenger& messenger() { return messenger_; }
  // The registry whose registrars carry this view's messenger and window.
  PluginRegistry& pluginRegistry();
  // The window the view is in, or null before it is added to one.
  GtkWindow* window();

  void setBackgroundColor(const Gdk::RGBA& color);
  const Gdk::RGBA& backgroundColor() const { return background_; }
  // Shows widget as the application's root, in place of the previous one.
  void setRootWidget(Gtk::Widget& widget);

  // How the runner ends the run with an exit status; requestExit calls it
  // (and does nothing while none is set).
  void setExitHandler(std::function<void(int status)> handler) {
    exitHandler_ = std::move(handler);
  }
  void requestExit(int status);
  // How the application ends the run as its window's close path does (a
  // termination signal asks for it); requestQuit answers false while none
  // is set.
  void setQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }
  bool requestQuit();

  // Expires when the view is destroyed; for completions that come later.
  std::weak_ptr<const void> lifeToken() const { return alive_; }

 protected:
  void on_realize() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  TandrelView(TandrelProject project, AppEntry entry);

  TandrelProject project_;
  AppEntry entry_;
  Messenger messenger_;
  PluginRegistry registry_{messenger_};
  Gdk::RGBA background_;
  std::function<void(int)> exitHandler_;
  std::function<void()> quitHandler_;
  std::shared_ptr<const void> alive_ = std::make_shared<int>(0);
  sigc::connection entryStart_;
  bool entryScheduled_ = false;
  bool firstFrameDrawn_ = false;
};

}  // namespace tandrel
