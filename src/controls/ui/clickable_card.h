#pragma once

#include <gtkmm/eventbox.h>

#include <vector>

namespace Gtk {
class Menu;
}  // namespace Gtk

namespace tandrel {

// A card that opens something on a primary click of its own surface. A
// press or release that a button inside the card took (its menu button, its
// action buttons) never counts as the card's click, and a click counts only
// when the press began on the card's own surface. The card takes the
// keyboard focus, draws the theme's focus ring while it has it from the
// keyboard, and Enter or Space opens it as a click does. Tab reaches the
// card first and then the controls inside it; the arrow keys move from card
// to card. The menus the card
// registers are popped down when the card leaves the screen, so no popup
// keeps the pointer grab of a screen that is gone.
class ClickableCard : public Gtk::EventBox {
 public:
  // Enter, the keypad's Enter and Space: the keys that open a focused card.
  static bool isActivateKey(unsigned keyval);

  ClickableCard();
  ~ClickableCard() override;

  // Pops the menu down whenever the card is unmapped or destroyed. The
  // menu must be attached to a widget inside the card.
  void trackMenu(Gtk::Menu& menu);
  // Any tracked menu is showing.
  bool menuShown() const;

 protected:
  // A primary click on the card's own surface; answers whether it was used.
  virtual bool onCardClicked() = 0;

  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_focus(Gtk::DirectionType direction) override;
  void on_unmap() override;

 private:
  bool fromInnerButton(GdkEventButton* event);
  void popDownMenus();

  std::vector<Gtk::Menu*> menus_;
  bool armed_ = false;
};

}  // namespace tandrel
