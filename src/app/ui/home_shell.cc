#include "app/ui/home_shell.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/separator.h>

#include "app/app_providers.h"
#include "app/container.h"
#include "app/shell_providers.h"
#include "app/ui/brand_logo.h"
#include "app/ui/confirm_dialog.h"
#include "app/ui/material_icon.h"
#include "core/logging.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

struct RailEntry {
  std::string path;
  std::string icon;
  std::string label;
  bool selected;
  std::function<void()> action;
  int badge = 0;
};

Gtk::Button* railItem(const RailEntry& entry) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("rail-item");
  if (entry.selected) button->get_style_context()->add_class("selected");
  button->set_name("rail" + entry.path);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  auto* icon = Gtk::make_managed<MaterialIcon>(entry.icon, 22);
  icon->set_halign(Gtk::ALIGN_CENTER);
  overlay->add(*icon);
  if (entry.badge > 0) {
    auto* badge = Gtk::make_managed<Gtk::Label>(std::to_string(entry.badge));
    badge->set_name("rail-badge");
    badge->get_style_context()->add_class("rail-badge");
    badge->set_halign(Gtk::ALIGN_END);
    badge->set_valign(Gtk::ALIGN_START);
    overlay->add_overlay(*badge);
  }
  column->pack_start(*overlay, Gtk::PACK_SHRINK);
  auto* label = Gtk::make_managed<Gtk::Label>(entry.label);
  label->set_line_wrap(true);
  label->set_lines(2);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_max_width_chars(9);
  column->pack_start(*label, Gtk::PACK_SHRINK);
  button->add(*column);
  button->signal_clicked().connect(entry.action);
  button->signal_realize().connect([button] {
    button->get_window()->set_cursor(Gdk::Cursor::create(button->get_display(), "pointer"));
  });
  return button;
}

}  // namespace

HomeShell::HomeShell(tandrel::Container& container, Navigate go)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), container_(container), go_(std::move(go)) {
  set_name("home-shell");
  rail_.set_size_request(88, -1);
  rail_.get_style_context()->add_class("navigation-rail");
  pack_start(rail_, Gtk::PACK_SHRINK);
  pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL), Gtk::PACK_SHRINK);
  pack_start(pageSlot_, Gtk::PACK_EXPAND_WIDGET);

  activeJobs_ = activeJobCount(container.read(jobQueueProvider));
  activeJobsChanged_ = container.listen(
      jobQueueProvider,
      [](const std::shared_ptr<JobQueue>& queue) { return activeJobCount(queue); },
      std::function<void(const int&)>([this](const int& count) {
        activeJobs_ = count;
        buildRail();
      }));
  pendingRoute_ = container.read(pendingRouteProvider)->listen([this] { routeRequested(); });
  signal_map().connect([this] {
    if (restoredOffered_) return;
    restoredOffered_ = true;
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.lock() && get_mapped()) offerRestoredRoute();
    });
  });
}

HomeShell::~HomeShell() = default;

void HomeShell::show(const std::string& location, Gtk::Widget* page) {
  const bool moved = shownOnce_ && location != location_;
  location_ = location;
  shownOnce_ = true;
  if (moved) {
    try {
      container_.read(lastRouteWriterProvider)(location);
    } catch (const std::exception& error) {
      logger("HomeShell").warning(std::string("last route not written: ") + error.what());
    }
  }
  for (Gtk::Widget* child : pageSlot_.get_children()) {
    pageSlot_.remove(*child);
    delete child;
  }
  pageSlot_.pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
  page->show_all();
  buildRail();
}

void HomeShell::buildRail() {
  for (Gtk::Widget* child : rail_.get_children()) {
    rail_.remove(*child);
    delete child;
  }
  const auto& texts = currentTexts();
  auto goTo = [this](std::string path) { return [this, path] { go_(path); }; };
  auto selected = [this](const std::string& path) { return location_.starts_with(path); };
  auto* logo = Gtk::make_managed<BrandLogo>(36, false);
  logo->set_margin_top(18);
  logo->set_margin_bottom(22);
  logo->set_halign(Gtk::ALIGN_CENTER);
  rail_.pack_start(*logo, Gtk::PACK_SHRINK);
  const RailEntry destinations[] = {
      {"/projects", "video_library", texts.navProjects(), selected("/projects"), goTo("/projects")},
      {"/schedule", "event", texts.navSchedule(), selected("/schedule"), goTo("/schedule")},
      {"/exports", "share", texts.exports(), selected("/exports"), goTo("/exports")},
      {"/jobs", "downloading", texts.queue(), selected("/jobs"), goTo("/jobs"), activeJobs_},
      {"/news", "campaign", texts.navNews(), selected("/news"), goTo("/news")},
      {"/settings", "settings", texts.settings(), selected("/settings"), goTo("/settings")},
  };
  for (const auto& entry : destinations) rail_.pack_start(*railItem(entry), Gtk::PACK_SHRINK);
  auto* account = railItem(
      {"/account", "account_circle", texts.account(), selected("/account"), goTo("/account")});
  account->set_margin_top(10);
  account->set_margin_bottom(16);
  rail_.pack_end(*account, Gtk::PACK_SHRINK);
  // Opens the feedback dialog once it exists; until then it does nothing.
  rail_.pack_end(*railItem({"/feedback", "forum", texts.navFeedback(), false, [] {}}),
                 Gtk::PACK_SHRINK);
  rail_.pack_end(
      *railItem({"/about", "info", texts.navAbout(), selected("/about"), goTo("/about")}),
      Gtk::PACK_SHRINK);
  rail_.show_all();
}

void HomeShell::routeRequested() {
  const auto& request = container_.read(pendingRouteProvider)->state();
  if (request && !location_.starts_with("/schedule")) go_("/schedule");
}

void HomeShell::offerRestoredRoute() {
  auto route = container_.read(restoredRouteProvider);
  if (!route) return;
  const auto& texts = currentTexts();
  showConfirmDialog(*this, texts.uncleanExitTitle(), texts.reopenLastScreenQuestion(),
                    texts.reopenLastScreen(),
                    [this, route = *route, alive = std::weak_ptr<bool>(alive_)](bool reopen) {
                      if (reopen && alive.lock()) go_(route);
                    });
}

}  // namespace tandrel
