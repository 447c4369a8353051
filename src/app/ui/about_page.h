#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "core/db/date_time.h"
#include "core/provider.h"
#include "core/subscription.h"

namespace Gtk {
class Button;
}

namespace tandrel {

class Container;

// The wall clock of the About page's rights notice; tests fix it.
extern const Provider<std::function<DateTime()>> aboutPageClockProvider;

// The follow group (Instagram, X) and the rating group in one card: side by
// side with a vertical divider from 720 px of width, stacked with a
// horizontal one below. Buttons open their targets through the link opener.
class FollowAndRateCard : public Gtk::Box {
 public:
  static constexpr int kSideBySideWidth = 720;

  explicit FollowAndRateCard(tandrel::Container& container);
  bool sideBySide() const { return sideBySide_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  int groupsHeight(int width, bool sideBySide) const;

  Gtk::Widget* follow_ = nullptr;
  Gtk::Widget* rate_ = nullptr;
  bool sideBySide_ = false;
};

// The maker's card: badge, "Made by", the maker site's host, the paragraph,
// three chips and the visit button, which runs onOpen.
class AboutMakerCard : public Gtk::Box {
 public:
  explicit AboutMakerCard(std::function<void()> onOpen);
};

// The page of "/about": the banner, what the product is, its version, the
// site and support buttons, the follow-and-rate card, the maker card and
// the rights notice. The support button follows the remote configuration's
// contact.
class AboutPage : public Gtk::Box {
 public:
  static constexpr int kColumnMaxWidth = 860;

  explicit AboutPage(tandrel::Container& container);
  ~AboutPage() override;

  // The link the support button opens now.
  const std::string& supportLink() const { return supportLink_; }

 private:
  tandrel::Container& container_;
  std::string supportLink_;
  Subscription supportChanged_;
};

}  // namespace tandrel
