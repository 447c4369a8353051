#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace tandrel::testing {

// Collects what GTK and GDK report as critical while the object lives (a
// failed check inside the toolkit, such as an event for a widget that is not
// realized), instead of the default handler printing it.
class GtkCriticals {
 public:
  GtkCriticals() {
    for (const char* domain : {"Gtk", "Gdk"}) {
      ids_.emplace_back(domain, g_log_set_handler(domain, G_LOG_LEVEL_CRITICAL, &collect, this));
    }
  }
  ~GtkCriticals() {
    for (const auto& [domain, id] : ids_) g_log_remove_handler(domain, id);
  }
  GtkCriticals(const GtkCriticals&) = delete;
  GtkCriticals& operator=(const GtkCriticals&) = delete;

  const std::vector<std::string>& messages() const { return messages_; }

 private:
  static void collect(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer self) {
    static_cast<GtkCriticals*>(self)->messages_.push_back(std::string(domain) + ": " + message);
  }

  std::vector<std::pair<const char*, guint>> ids_;
  std::vector<std::string> messages_;
};

}  // namespace tandrel::testing
