#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include <functional>
#include <memory>

#include "account/banner.h"
#include "controls/brand_colors.h"
#include "controls/ui/clickable_card.h"

namespace tandrel {

class NetworkPictureLoader;

// A tone's colour: info #3DA5F4, promo #FF4D6D, warning #FF9F0A.
Rgba bannerToneColor(BannerTone tone);

// One banner: its picture covering the card (else, and when it fails, the
// tone's gradient), the dark veil from the left, the title (2 lines), the
// body (2 lines), the "Open" button when there is an open action, and the
// close button when there is a dismiss action. A click on the card itself
// opens only when there is an open action.
class BannerCard : public ClickableCard {
 public:
  using Action = std::function<void()>;
  BannerCard(const Banner& banner, Action open, Action dismiss,
             std::shared_ptr<NetworkPictureLoader> pictures);

  bool opens() const { return bool(open_); }

 protected:
  bool onCardClicked() override;

 private:
  Action open_;
};

}  // namespace tandrel
