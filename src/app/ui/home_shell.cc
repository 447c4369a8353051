#include "app/ui/home_shell.h"

#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "account/ui/feedback_dialog.h"
#include "app/routes.h"
#include "app/ui/account_chip.h"
#include "app/ui/brand_logo.h"
#include "app/ui/page_layers.h"
#include "app/ui/rail_item.h"
#include "app/ui/route_pages.h"
#include "controls/ui/app_shortcuts_scope.h"
#include "controls/ui/confirm_dialog.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// The outermost shortcut scope at or below the widget, in a depth-first walk.
AppShortcutsScope* pageScopeBelow(Gtk::Widget& widget) {
  if (auto* scope = dynamic_cast<AppShortcutsScope*>(&widget)) return scope;
  AppShortcutsScope* found = nullptr;
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    container->foreach ([&found](Gtk::Widget& child) {
      if (!found) found = pageScopeBelow(child);
    });
  }
  return found;
}

}  // namespace

HomeShell::HomeShell(tandrel::Container& container, Navigate go)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      container_(container),
      go_(std::move(go)),
      layers_(Gtk::make_managed<PageLayers>()) {
  set_name("home-shell");
  rail_.set_size_request(88, -1);
  rail_.get_style_context()->add_class("navigation-rail");
  frame_.pack_start(rail_, Gtk::PACK_SHRINK);
  auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL);
  divider->set_name("rail-divider");
  frame_.pack_start(*divider, Gtk::PACK_SHRINK);
  pageSlot_.get_style_context()->add_class("page-slot");
  frame_.pack_start(pageSlot_, Gtk::PACK_EXPAND_WIDGET);
  // The app-wide shortcuts (the palette, the shortcut list) hold on every
  // screen, also where a screen has no shortcut scope of its own.
  auto* appScope = Gtk::make_managed<AppShortcutsScope>(std::nullopt);
  appScope->set_name("app-shortcuts-scope");
  appScope->add(frame_);
  appScope->show();
  // Layers cover the rail and the page; messages float above them.
  layers_->add(*appScope);
  host_.add(*layers_);
  pack_start(host_, Gtk::PACK_EXPAND_WIDGET);
  buildRail();
  // The rail is outside the page's shortcut scope: commands typed while the
  // focus is on the rail (Ctrl+K and the like) go to the page's scope, or to
  // the app-wide one when the page has none. Plain keys stay with the rail,
  // which moves the focus with them.
  rail_.signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
        if ((mods & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) == 0) return false;
        for (Gtk::Widget* widget : pageSlot_.get_children()) {
          if (auto* scope = pageScopeBelow(*widget); scope && scope->get_realized()) {
            return gtk_widget_event(GTK_WIDGET(scope->gobj()),
                                    reinterpret_cast<GdkEvent*>(event)) != FALSE;
          }
        }
        return false;
      },
      false);

  activeJobs_ = activeJobCount(container.read(jobQueueProvider));
  activeJobsChanged_ = container.listen(
      jobQueueProvider,
      [](const std::shared_ptr<JobQueue>& queue) { return activeJobCount(queue); },
      std::function<void(const int&)>([this](const int& count) {
        activeJobs_ = count;
        updateRail();
      }));
  pendingRoute_ = container.read(pendingRouteProvider)->listen([this] { routeRequested(); });
  // The question is asked over the page: only after the shell was drawn once.
  signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        if (restoredOffered_) return false;
        restoredOffered_ = true;
        Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
          if (alive.lock() && get_mapped()) runGuarded([this] { offerRestoredRoute(); });
        });
        return false;
      },
      true);
}

HomeShell::~HomeShell() = default;

void HomeShell::show(const std::string& location, Gtk::Widget* page) {
  const bool moved = shownOnce_ && location != location_;
  location_ = location;
  shownOnce_ = true;
  // A location no route matches is not worth reopening after a crash.
  if (moved && matchRoute(location)) {
    try {
      container_.read(lastRouteWriterProvider)(location);
    } catch (const std::exception& error) {
      logger("HomeShell").warning(std::string("last route not written: ") + error.what());
    }
  }
  clearPage();
  // A page wider than the slot scrolls sideways instead of widening the
  // window for good; pages that fit are laid out as before.
  auto* frame = Gtk::make_managed<Gtk::ScrolledWindow>();
  frame->set_name("page-frame");
  frame->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  frame->set_propagate_natural_width(false);
  frame->set_shadow_type(Gtk::SHADOW_NONE);
  frame->add(*page);
  pageSlot_.pack_start(*frame, Gtk::PACK_EXPAND_WIDGET);
  frame->show_all();
  updateRail();
}

void HomeShell::clearPage() {
  for (Gtk::Widget* child : pageSlot_.get_children()) {
    pageSlot_.remove(*child);
    delete child;
  }
}

void HomeShell::buildRail() {
  using L = AppLocalizations;
  auto* logo = Gtk::make_managed<BrandLogo>(36, false);
  logo->set_margin_top(18);
  logo->set_margin_bottom(22);
  logo->set_halign(Gtk::ALIGN_CENTER);
  rail_.pack_start(*logo, Gtk::PACK_SHRINK);
  struct Destination {
    const char* path;
    const char* icon;
    const std::string& (L::*label)() const;
  };
  const Destination destinations[] = {
      {"/projects", "video_library", &L::navProjects},
      {"/schedule", "event", &L::navSchedule},
      {"/exports", "share", &L::exports},
      {"/jobs", "downloading", &L::queue},
      {"/news", "campaign", &L::navNews},
      {"/settings", "settings", &L::settings},
      {"/about", "info", &L::navAbout},
  };
  for (const auto& destination : destinations) {
    const std::string path = destination.path;
    auto* item = Gtk::make_managed<RailItem>("rail" + path, destination.icon);
    item->signal_clicked().connect([this, path] { go_(path); });
    entries_.push_back({path, item, true, destination.label});
  }
  auto* feedback = Gtk::make_managed<RailItem>("rail/feedback", "forum");
  feedback->signal_clicked().connect(
      [this] { runGuarded([this] { showFeedbackDialog(*this, container_); }); });
  entries_.push_back({"/feedback", feedback, false, &L::navFeedback});

  account_ = Gtk::make_managed<AccountChip>(container_);
  account_->signal_clicked().connect([this] { go_("/account"); });

  // The six destinations at the top; About, Feedback and the account chip
  // at the bottom.
  for (std::size_t i = 0; i < 6; ++i) rail_.pack_start(*entries_[i].item, Gtk::PACK_SHRINK);
  RailItem* about = entries_[6].item;
  account_->set_margin_top(10);
  account_->set_margin_bottom(16);
  rail_.pack_end(*account_, Gtk::PACK_SHRINK);
  rail_.pack_end(*feedback, Gtk::PACK_SHRINK);
  rail_.pack_end(*about, Gtk::PACK_SHRINK);
  updateRail();
  frame_.show_all();
}

void HomeShell::updateRail() {
  const auto& texts = currentTexts();
  for (const auto& entry : entries_) {
    entry.item->setLabel((texts.*entry.label)());
    entry.item->setSelected(entry.selectable && location_.starts_with(entry.path));
    if (entry.path == "/jobs") entry.item->setBadge(activeJobs_);
  }
  account_->setLabel(texts.account());
  account_->setSelected(location_.starts_with("/account"));
}

void HomeShell::routeRequested() {
  const auto& request = container_.read(pendingRouteProvider)->state();
  if (request && !location_.starts_with("/schedule")) go_("/schedule");
}

void HomeShell::offerRestoredRoute() {
  auto route = container_.read(restoredRouteProvider);
  if (!route || !matchRoute(*route)) return;
  const auto& texts = currentTexts();
  showConfirmDialog(*this, texts.uncleanExitTitle(), texts.reopenLastScreenQuestion(),
                    texts.reopenLastScreen(),
                    [this, route = *route, alive = std::weak_ptr<bool>(alive_)](bool reopen) {
                      if (reopen && alive.lock()) go_(route);
                    });
}

}  // namespace tandrel
