#pragma once

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "account/account_profile.h"
#include "core/subscription.h"

namespace tandrel {

class Container;

// The account's entry at the end of the navigation rail: a 42 px ring (the
// brand gradient when signed in or selected, else faint white) around the
// user's initials or a person icon, and the label. Follows the session and
// the profile in place; the rail sets the selection and the label.
class AccountChip : public Gtk::Button {
 public:
  static constexpr int kRingSize = 42;

  explicit AccountChip(tandrel::Container& container);
  ~AccountChip() override;

  void setSelected(bool selected);
  void setLabel(const std::string& label);
  bool selected() const { return selected_; }
  bool signedIn() const { return signedIn_; }
  // The initials in the ring; empty when it shows the person icon.
  const std::string& initials() const { return initials_; }
  // Whether the ring is drawn in the brand gradient.
  bool ringHighlighted() const { return signedIn_ || selected_; }

 private:
  class Ring : public Gtk::DrawingArea {
   public:
    explicit Ring(AccountChip& chip);

   protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

   private:
    AccountChip& chip_;
  };

  void update();
  void styleText();

  tandrel::Container& container_;
  Ring ring_;
  Gtk::Label label_;
  std::string text_;
  std::string initials_;
  std::optional<AccountProfile> profile_;
  bool selected_ = false;
  bool signedIn_ = false;
  Subscription sessionChanged_;
  Subscription profileChanged_;
};

}  // namespace tandrel
