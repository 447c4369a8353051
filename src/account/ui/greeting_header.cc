/*
 * Stacks a heading over a subtitle and keeps the heading in step with the account profile. The
 * constructor fills it once through update(), and the profile listener calls the same method on
 * later changes; the subtitle is set once and stays.
 */
#include "account/ui/greeting_header.h"

#include <gtkmm/label.h>

#include "account/account_providers.h"
#include "account/greeting.h"
#include "controls/ui/text_style.h"
#include "core/container.h"

namespace tandrel {

GreetingHeader::GreetingHeader(tandrel::Container& container, const AppLocalizations& texts)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      container_(container),
      texts_(texts),
      heading_(Gtk::make_managed<Gtk::Label>()),
      subtitle_(Gtk::make_managed<Gtk::Label>(texts.homeWhatWillYouMake())) {
  heading_->set_xalign(0);
  heading_->set_ellipsize(Pango::ELLIPSIZE_END);
  styleLabel(*heading_, {.size = 24, .weight = 800, .color = kWhite});
  subtitle_->set_xalign(0);
  styleLabel(*subtitle_, {.size = 14, .weight = 400, .color = kSecondaryColor});
  pack_start(*heading_, Gtk::PACK_SHRINK);
  pack_start(*subtitle_, Gtk::PACK_SHRINK);
  profileChanged_ = container_.listen(accountProfileProvider, [this] { update(); });
  update();
}

GreetingHeader::~GreetingHeader() = default;

// The listener passes no value, so the profile is read afresh here. Only the label's text is
// replaced, and the widgets stay in place.
void GreetingHeader::update() {
  heading_->set_text(
      greetingHeading(texts_, greetingName(container_.read(accountProfileProvider))));
}

std::string GreetingHeader::heading() const { return heading_->get_text(); }

std::string GreetingHeader::subtitle() const { return subtitle_->get_text(); }

}  // namespace tandrel
