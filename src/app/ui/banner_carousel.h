#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <vector>

#include "account/banner.h"
#include "app/carousel_controller.h"
#include "core/subscription.h"
#include "core/timer_clock.h"

namespace Gtk {
class Button;
}  // namespace Gtk

namespace tandrel {

class Container;
class FrameTween;
class NetworkPictureLoader;
class BannerCard;

// The page area's height for the available width: width / 5 within
// 132..200.
int bannerPageHeight(int width);

// The banners as pages that turn by themselves every 6 s (not while the
// pointer is over them, and not at all with one banner or with GTK's
// animations off), with arrows over the pages while the pointer is over the
// carousel, and a row of dots (buttons, so the keyboard reaches every page).
// Main thread.
class Carousel : public Gtk::EventBox {
 public:
  using Action = std::function<void(const Banner&)>;

  Carousel(std::vector<Banner> banners, Action open, Action dismiss,
           std::shared_ptr<NetworkPictureLoader> pictures,
           std::shared_ptr<TimerClock> clock = mainLoopTimerClock());
  ~Carousel() override;

  // A new list: the pages are made again; a current page past the new end
  // moves to the last one.
  void setBanners(std::vector<Banner> banners);
  void goToPage(int page) { controller_->goToPage(page); }
  void setPointerOver(bool over);

  int currentIndex() const { return controller_->currentIndex(); }
  bool timerRunning() const { return controller_->timerRunning(); }
  bool arrowsShown() const;
  std::size_t dotCount() const;
  const std::vector<BannerCard*>& cards() const { return cards_; }
  Gtk::Button& leftArrow() { return *left_; }
  Gtk::Button& rightArrow() { return *right_; }

 private:
  class PageView;
  class Dot;
  void buildPages();
  void showPage(int page, bool animate);
  void updateChrome();
  void watchPointer(Gtk::Widget& widget);
  bool containsRootPoint(double x, double y);

  std::vector<Banner> banners_;
  Action open_;
  Action dismiss_;
  std::shared_ptr<NetworkPictureLoader> pictures_;
  PageView* pages_ = nullptr;
  Gtk::Button* left_ = nullptr;
  Gtk::Button* right_ = nullptr;
  Gtk::Box* dots_ = nullptr;
  std::vector<Dot*> dotViews_;
  std::vector<BannerCard*> cards_;
  bool pointerOver_ = false;
  std::unique_ptr<CarouselController> controller_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

// The banner carousel above the project list: no space at all while there
// is no banner (nothing loaded yet, the first load failed, all closed); a
// failed reload keeps the banners loaded before. Links open through the
// link opener (web and mail addresses only); closing calls
// BannersNotifier.dismiss.
class BannerStrip : public Gtk::Box {
 public:
  explicit BannerStrip(tandrel::Container& container,
                       std::shared_ptr<TimerClock> clock = mainLoopTimerClock());

  Carousel* carousel() const { return carousel_; }

 private:
  void follow();

  tandrel::Container& container_;
  std::shared_ptr<TimerClock> clock_;
  std::vector<Banner> shown_;
  Carousel* carousel_ = nullptr;
  Subscription banners_;
};

}  // namespace tandrel
