/*
 * Keeps one Pango language for the process and puts it on widgets in two ways: a walk through the
 * trees of existing windows, and a hook on parent-set for widgets placed later. Both read the same
 * pointer, so a change of language sets it first and then repeats the walk.
 */
#include "app/ui/text_language.h"

#include <gtk/gtk.h>

namespace tandrel {

namespace {

PangoLanguage* language = nullptr;

void applyTo(GtkWidget* widget) {
  pango_context_set_language(gtk_widget_get_pango_context(widget), language);
}

void applyToTree(GtkWidget* widget, gpointer) {
  applyTo(widget);
  if (GTK_IS_CONTAINER(widget)) {
    // Unlike foreach, forall also visits a container's internal children.
    gtk_container_forall(GTK_CONTAINER(widget), &applyToTree, nullptr);
  }
  gtk_widget_queue_resize(widget);
}

// Widgets take the language when they are placed, before their text is laid
// out for the first time.
gboolean onParentSet(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
  if (count > 0 && language) {
    if (auto* widget = GTK_WIDGET(g_value_get_object(&params[0]))) applyTo(widget);
  }
  // TRUE keeps the hook installed; FALSE would remove it after the first emission.
  return TRUE;
}

}  // namespace

std::string textLanguageTag(const std::string& locale) { return locale == "zh" ? "zh-cn" : locale; }

void applyTextLanguage(const std::string& locale) {
  language = pango_language_from_string(textLanguageTag(locale).c_str());
  static const bool hooked = [] {
    g_signal_add_emission_hook(g_signal_lookup("parent-set", GTK_TYPE_WIDGET), 0, &onParentSet,
                               nullptr, nullptr);
    return true;
  }();
  (void)hooked;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    applyToTree(GTK_WIDGET(item->data), nullptr);
  }
  g_list_free(toplevels);
}

}  // namespace tandrel
