#pragma once

#include <gtkmm/box.h>

#include "core/subscription.h"
#include "l10n/app_localizations.h"

namespace Gtk {
class Label;
}

namespace tandrel {

class Container;

// The greeting of the signed-in user (or a greeting without a name) in a
// heavy weight over a muted subtitle; follows the account profile in place.
class GreetingHeader : public Gtk::Box {
 public:
  GreetingHeader(tandrel::Container& container, const AppLocalizations& texts);
  ~GreetingHeader() override;

  std::string heading() const;
  std::string subtitle() const;

 private:
  void update();

  tandrel::Container& container_;
  AppLocalizations texts_;
  Gtk::Label* heading_;
  Gtk::Label* subtitle_;
  Subscription profileChanged_;
};

}  // namespace tandrel
