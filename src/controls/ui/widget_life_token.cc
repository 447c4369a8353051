/*
 * Hangs a shared_ptr on the widget as GObject data and hands out weak_ptrs to it, which expire
 * when disposal resets that pointer.
 */
#include "controls/ui/widget_life_token.h"

#include <gtkmm/widget.h>

#include "controls/ui/message_bar.h"

namespace tandrel {
namespace {

constexpr const char* kWidgetLifeKey = "tandrel-life-token";

}  // namespace

std::weak_ptr<const void> widgetLifeToken(Gtk::Widget& widget) {
  GObject* object = G_OBJECT(widget.gobj());
  auto* held = static_cast<std::shared_ptr<const void>*>(g_object_get_data(object, kWidgetLifeKey));
  if (!held) {
    held = new std::shared_ptr<const void>(std::make_shared<int>(0));
    g_object_set_data_full(object, kWidgetLifeKey, held, [](gpointer data) {
      delete static_cast<std::shared_ptr<const void>*>(data);
    });
    // Expires at destruction (dispose); the holder goes at finalisation.
    g_object_weak_ref(
        object,
        [](gpointer data, GObject*) { static_cast<std::shared_ptr<const void>*>(data)->reset(); },
        held);
  }
  // Between disposal and finalisation the holder is still found but empty, so a call then returns
  // an expired token instead of creating a new one.
  return *held;
}

std::weak_ptr<const void> screenLifeToken(Gtk::Widget& context) {
  MessageBarHost* host = MessageBarHost::nearest(context);
  return widgetLifeToken(host ? static_cast<Gtk::Widget&>(*host) : context);
}

}  // namespace tandrel
