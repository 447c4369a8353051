#include "app/ui/banner_carousel.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/layout.h>
#include <gtkmm/overlay.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "account/news_providers.h"
#include "account/ui/network_picture.h"
#include "account/ui/ratio_bin.h"
#include "app/ui/banner_card.h"
#include "controls/brand_colors.h"
#include "controls/easing.h"
#include "controls/ui/frame_tween.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "core/container.h"
#include "core/open_link.h"
#include "core/open_link_provider.h"

namespace tandrel {

int bannerPageHeight(int width) { return std::clamp(width / 5, 132, 200); }

// The pages side by side in a layout that clips them; the position (in
// pages) moves the view.
class Carousel::PageView : public Gtk::Layout {
 public:
  // Past this many pixels of a mostly horizontal move, a press on a page
  // drags the pages instead of clicking the card.
  static constexpr double kSwipeSlopPx = 8;
  // A swipe of at least this share of a page turns to the neighbour.
  static constexpr double kSwipeTurnShare = 0.2;

  // `settle` gets where a swipe ended: -1 (the previous page), 0 (back to
  // the current one) or 1 (the next).
  explicit PageView(std::function<void(int)> settle)
      : tween_(*this, CarouselController::kAnimationMs, kEaseInOutCubic, 0,
               [this](double) { place(); }),
        settle_(std::move(settle)) {
    set_name("banner-pages");
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
    // Capture phase: the pages see a press before the card under it. Once
    // the move is a swipe the sequence is claimed, so the card never gets
    // its release and no click comes of it.
    drag_ = Gtk::GestureDrag::create(*this);
    drag_->set_button(GDK_BUTTON_PRIMARY);
    drag_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    drag_->signal_drag_begin().connect([this](double, double) {
      start_ = tween_.value();
      swiped_ = false;
    });
    drag_->signal_drag_update().connect([this](double dx, double dy) {
      if (!swiped_ && std::abs(dx) > kSwipeSlopPx && std::abs(dx) > std::abs(dy)) {
        swiped_ = true;
        drag_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
      }
      if (swiped_) tween_.jumpTo(std::clamp(start_ - dx / width_, 0.0, lastPage()));
    });
    drag_->signal_drag_end().connect([this](double dx, double) {
      if (!swiped_) return;
      int step = 0;
      if (dx <= -kSwipeTurnShare * width_) step = 1;
      if (dx >= kSwipeTurnShare * width_) step = -1;
      settle_(step);
    });
  }

  void setPages(const std::vector<BannerCard*>& cards) {
    for (Gtk::Widget* child : get_children()) {
      remove(*child);
      delete child;
    }
    cards_ = cards;
    for (auto* card : cards_) put(*card, 0, 0);
    place();
  }
  void animateTo(int page) { tween_.animateTo(page); }
  void jumpTo(int page) { tween_.jumpTo(page); }
  double position() const { return tween_.value(); }
  // The last press turned into a swipe (until the next press).
  bool swiped() const { return swiped_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override {
    width_ = allocation.get_width();
    height_ = allocation.get_height();
    for (std::size_t i = 0; i < cards_.size(); ++i) {
      cards_[i]->set_size_request(width_, height_);
      move(*cards_[i], int(i) * width_, 0);
    }
    set_size(std::max<guint>(1, guint(width_ * cards_.size())), guint(std::max(1, height_)));
    Gtk::Layout::on_size_allocate(allocation);
    place();
  }

 private:
  void place() {
    if (auto adjustment = get_hadjustment()) adjustment->set_value(tween_.value() * width_);
  }

  double lastPage() const { return std::max(0.0, double(cards_.size()) - 1); }

  FrameTween tween_;
  std::function<void(int)> settle_;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  std::vector<BannerCard*> cards_;
  int width_ = 1;
  int height_ = 1;
  double start_ = 0;
  bool swiped_ = false;
};

// One dot: 6 high, 6 wide or 18 for the current page (accent), else white
// at 25 %; width and colour ease over 250 ms. A button, so Tab and Enter
// reach it.
class Carousel::Dot : public Gtk::Button {
 public:
  explicit Dot(bool current)
      : area_(Gtk::make_managed<Gtk::DrawingArea>()),
        tween_(*this, 250, kEaseInOutCubic, current ? 1 : 0, [this](double) { resize(); }) {
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("carousel-dot");
    set_valign(Gtk::ALIGN_CENTER);
    area_->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
      const double t = tween_.value();
      const Rgba off = kWhite.withOpacity(0.25);
      const Rgba on = kBrandAccent;
      cr->set_source_rgba(off.r + (on.r - off.r) * t, off.g + (on.g - off.g) * t,
                          off.b + (on.b - off.b) * t, off.a + (on.a - off.a) * t);
      roundedRectPath(cr, 0, 0, area_->get_allocated_width(), 6, 3);
      cr->fill();
      return true;
    });
    add(*area_);
    resize();
  }
  void setCurrent(bool current) { tween_.animateTo(current ? 1 : 0); }
  bool current() const { return tween_.target() > 0.5; }

 private:
  void resize() {
    area_->set_size_request(int(6 + 12 * tween_.value()), 6);
    area_->queue_draw();
  }

  Gtk::DrawingArea* area_;
  FrameTween tween_;
};

namespace {

Gtk::Button* arrowButton(const char* icon, const char* name) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name(name);
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("carousel-arrow");
  button->set_valign(Gtk::ALIGN_CENTER);
  button->add(*Gtk::make_managed<MaterialIcon>(icon, 24, kWhite));
  button->set_no_show_all(true);
  return button;
}

bool animationsOff() {
  auto settings = Gtk::Settings::get_default();
  return settings && !settings->property_gtk_enable_animations().get_value();
}

}  // namespace

Carousel::Carousel(std::vector<Banner> banners, Action open, Action dismiss,
                   std::shared_ptr<NetworkPictureLoader> pictures,
                   std::shared_ptr<TimerClock> clock)
    : banners_(std::move(banners)),
      open_(std::move(open)),
      dismiss_(std::move(dismiss)),
      pictures_(std::move(pictures)) {
  set_name("banner-carousel");
  set_visible_window(false);
  watchPointer(*this);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* area = Gtk::make_managed<RatioBin>([](int width) { return bannerPageHeight(width); });
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  // From the page the carousel is at or moving to; a drag does not wrap.
  pages_ = Gtk::make_managed<PageView>([this](int step) {
    controller_->goToPage(std::clamp(currentIndex() + step, 0, int(banners_.size()) - 1));
  });
  overlay->add(*pages_);
  left_ = arrowButton("chevron_left", "carousel-left");
  left_->set_halign(Gtk::ALIGN_START);
  left_->set_margin_start(8);
  right_ = arrowButton("chevron_right", "carousel-right");
  right_->set_halign(Gtk::ALIGN_END);
  right_->set_margin_end(8);
  watchPointer(*pages_);
  watchPointer(*left_);
  watchPointer(*right_);
  left_->signal_clicked().connect(
      [this] { controller_->goToPage(currentIndex() + int(banners_.size()) - 1); });
  right_->signal_clicked().connect([this] { controller_->goToPage(currentIndex() + 1); });
  overlay->add_overlay(*left_);
  overlay->add_overlay(*right_);
  area->add(*overlay);
  column->pack_start(*area, Gtk::PACK_SHRINK);
  dots_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  dots_->set_halign(Gtk::ALIGN_CENTER);
  dots_->set_margin_top(8);
  dots_->set_name("carousel-dots");
  dots_->set_no_show_all(true);
  column->pack_start(*dots_, Gtk::PACK_SHRINK);
  add(*column);
  controller_ = std::make_unique<CarouselController>(
      CarouselPages{.attached = [this] { return pages_ != nullptr; },
                    .animateTo = [this](int page) { showPage(page, true); },
                    .jumpTo = [this](int page) { showPage(page, false); },
                    .reduceAnimations = animationsOff},
      int(banners_.size()), std::move(clock));
  buildPages();
  show_all();
}

Carousel::~Carousel() { controller_.reset(); }

void Carousel::buildPages() {
  cards_.clear();
  for (const auto& banner : banners_) {
    BannerCard::Action open;
    if (!banner.linkUrl.empty() && open_) {
      open = [this, banner] {
        if (!pages_->swiped()) open_(banner);
      };
    }
    BannerCard::Action dismiss;
    // After the click's handling: the new list replaces this very card.
    if (banner.dismissible && dismiss_) {
      dismiss = [this, banner] {
        Glib::signal_idle().connect_once([this, banner, alive = std::weak_ptr<char>(alive_)] {
          if (alive.lock()) dismiss_(banner);
        });
      };
    }
    cards_.push_back(
        Gtk::make_managed<BannerCard>(banner, std::move(open), std::move(dismiss), pictures_));
    watchPointer(*cards_.back());
  }
  pages_->setPages(cards_);
  for (Gtk::Widget* child : dots_->get_children()) {
    dots_->remove(*child);
    delete child;
  }
  dotViews_.clear();
  if (banners_.size() > 1) {
    for (std::size_t i = 0; i < banners_.size(); ++i) {
      auto* dot = Gtk::make_managed<Dot>(int(i) == currentIndex());
      dot->signal_clicked().connect([this, i] { controller_->goToPage(int(i)); });
      watchPointer(*dot);
      dot->show_all();
      dots_->pack_start(*dot, Gtk::PACK_SHRINK);
      dotViews_.push_back(dot);
    }
  }
  pages_->jumpTo(currentIndex());
  updateChrome();
}

void Carousel::setBanners(std::vector<Banner> banners) {
  banners_ = std::move(banners);
  // A current page past the new end becomes the last one (a jump).
  controller_->didUpdateItems(int(banners_.size()));
  buildPages();
}

void Carousel::showPage(int page, bool animate) {
  controller_->pageShown(page);
  if (animate && !animationsOff()) {
    pages_->animateTo(page);
  } else {
    pages_->jumpTo(page);
  }
  for (std::size_t i = 0; i < dotViews_.size(); ++i) dotViews_[i]->setCurrent(int(i) == page);
}

void Carousel::setPointerOver(bool over) {
  pointerOver_ = over;
  controller_->setHovered(over);
  updateChrome();
}

bool Carousel::arrowsShown() const { return left_->get_visible(); }

std::size_t Carousel::dotCount() const { return dots_->get_visible() ? dotViews_.size() : 0; }

void Carousel::updateChrome() {
  const bool several = banners_.size() > 1;
  left_->set_visible(several && pointerOver_);
  right_->set_visible(several && pointerOver_);
  dots_->set_visible(several);
}

// The carousel's parts have windows of their own (pages, cards, buttons),
// siblings as often as children of one another, so a crossing event of one
// of them says little: every enter counts, and a leave counts only when the
// pointer went outside the carousel's box.
void Carousel::watchPointer(Gtk::Widget& widget) {
  widget.add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
  widget.signal_enter_notify_event().connect(
      [this](GdkEventCrossing*) {
        setPointerOver(true);
        return false;
      },
      false);
  widget.signal_leave_notify_event().connect(
      [this](GdkEventCrossing* event) {
        if (!containsRootPoint(event->x_root, event->y_root)) setPointerOver(false);
        return false;
      },
      false);
}

bool Carousel::containsRootPoint(double x, double y) {
  auto window = get_window();
  if (!window) return false;
  int rootX = 0;
  int rootY = 0;
  const auto box = get_allocation();
  window->get_root_coords(box.get_x(), box.get_y(), rootX, rootY);
  return x >= rootX && y >= rootY && x < rootX + box.get_width() && y < rootY + box.get_height();
}

BannerStrip::BannerStrip(tandrel::Container& container, std::shared_ptr<TimerClock> clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), clock_(std::move(clock)) {
  set_name("banner-strip");
  set_margin_start(16);
  set_margin_end(16);
  set_margin_top(12);
  set_no_show_all(true);
  try {
    banners_ = container_.listen(bannersProvider, [this] { follow(); });
  } catch (const std::exception&) {
    // No banners can be read (no keyring): the strip stays away.
  }
  follow();
}

void BannerStrip::follow() {
  AsyncValue<BannerList> state = AsyncValue<BannerList>::loading();
  try {
    state = container_.read(bannersProvider);
  } catch (const std::exception&) {
    return;
  }
  // Loading and errors keep what was shown.
  if (const auto* banners = state.valueOrNull()) shown_ = *banners;
  if (shown_.empty()) {
    if (carousel_) {
      remove(*carousel_);
      delete carousel_;
      carousel_ = nullptr;
    }
    hide();
    return;
  }
  if (carousel_) {
    carousel_->setBanners(shown_);
  } else {
    auto openLink = container_.read(openLinkProvider);
    carousel_ = Gtk::make_managed<Carousel>(
        shown_,
        [openLink](const Banner& banner) {
          if (openLink && isOpenableLink(banner.linkUrl)) openLink(banner.linkUrl);
        },
        [this](const Banner& banner) { container_.notifier(bannersProvider)->dismiss(banner.id); },
        container_.read(networkPictureLoaderProvider), clock_);
    pack_start(*carousel_, Gtk::PACK_SHRINK);
    carousel_->show();
  }
  show();
}

}  // namespace tandrel
