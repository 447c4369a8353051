#pragma once

#include <gtkmm/eventbox.h>

namespace tandrel {

// A full-width card (radius 24, white at 4 % with a white outline at 7 %)
// holding a step illustration with 12 px above and below it; the
// illustration scales down to the card's width, never up.
class IllustrationCard : public Gtk::EventBox {
 public:
  // child: managed; the card owns it.
  explicit IllustrationCard(Gtk::Widget& child);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace tandrel
