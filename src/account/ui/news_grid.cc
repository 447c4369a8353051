/*
 * Lays out cards in one to four equal columns and makes their widgets in batches. setItems drops
 * the old cards and makes the first batch, and each allocation then records in madeBottom_ how far
 * the made cards reach. scheduleMore compares that with the visible bottom and queues an idle
 * callback that makes two more rows; the resize it asks for leads to another allocation, so the
 * cycle runs until enough cards exist. The card at index i of cards_ shows item i of items_, so
 * cards must be made in item order.
 */
#include "account/ui/news_grid.h"

#include <glibmm/main.h>

#include <algorithm>

namespace tandrel {

// Whole columns that fit, by integer division: 800 / 360 gives 2, while 200 / 360 gives 0 and is
// raised to 1.
int newsGridColumns(int width) { return std::clamp(width / kNewsColumnWidth, 1, 4); }

NewsGrid::NewsGrid(MakeCard makeCard) : makeCard_(std::move(makeCard)) {
  set_has_window(false);
  set_redraw_on_allocate(false);
  set_name("news-grid");
}

// The idle callback captures this, so it must not outlive the grid.
NewsGrid::~NewsGrid() { more_.disconnect(); }

void NewsGrid::setItems(std::vector<Announcement> items) {
  more_.disconnect();
  // Iterates over a copy, because remove() reaches on_remove, which erases from cards_.
  for (Gtk::Widget* card : std::vector<Gtk::Widget*>(cards_)) {
    remove(*card);
    delete card;
  }
  items_ = std::move(items);
  makeCards(kFirstCards);
  queue_resize();
}

void NewsGrid::makeCards(std::size_t until) {
  until = std::min(until, items_.size());
  while (cards_.size() < until) {
    // on_add appends to cards_, so its size is both the index of the next item and what ends this
    // loop.
    Gtk::Widget* card = makeCard_(items_[cards_.size()]);
    card->show();
    add(*card);
  }
}

void NewsGrid::setVisibleBottom(double bottom) {
  visibleBottom_ = bottom;
  scheduleMore();
}

void NewsGrid::scheduleMore() {
  if (more_.connected() || cards_.size() >= items_.size()) return;
  // The margin grows with the grid: with the bottom at 800 and a grid 2000 tall, cards are made
  // while they end above 800 + 500 + 600 = 1900.
  if (madeBottom_ >= visibleBottom_ + get_allocated_height() / 4.0 + 600) return;
  more_ = Glib::signal_idle().connect([this] {
    makeCards(cards_.size() + std::size_t(columns_) * 2);
    queue_resize();
    // False ends the idle source, so the next allocation can queue another batch.
    return false;
  });
}

void NewsGrid::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // A copy again, since the callback may remove the card it is given.
  for (Gtk::Widget* card : std::vector<Gtk::Widget*>(cards_)) callback(card->gobj(), data);
}

void NewsGrid::on_add(Gtk::Widget* child) {
  cards_.push_back(child);
  child->set_parent(*this);
}

void NewsGrid::on_remove(Gtk::Widget* child) {
  const auto found = std::find(cards_.begin(), cards_.end(), child);
  if (found == cards_.end()) return;
  const bool visible = child->get_visible();
  child->unparent();
  cards_.erase(found);
  if (visible) queue_resize();
}

GType NewsGrid::child_type_vfunc() const { return Gtk::Widget::get_type(); }

Gtk::SizeRequestMode NewsGrid::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void NewsGrid::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 0;
  for (Gtk::Widget* card : cards_) {
    int cardMinimum = 0;
    int cardNatural = 0;
    card->get_preferred_width(cardMinimum, cardNatural);
    minimum = std::max(minimum, cardMinimum);
  }
  natural = std::max(minimum, kNewsColumnWidth);
}

int NewsGrid::heightFor(int width) const {
  const int columns = newsGridColumns(width);
  // Must match the width in on_size_allocate, or rows get a height measured for other cards: 800
  // wide gives (800 - 16) / 2 = 392.
  const int cardWidth = std::max(1, (width - kNewsGridGap * (columns - 1)) / columns);
  int height = 0;
  for (std::size_t row = 0; row * columns < cards_.size(); ++row) {
    int rowHeight = 0;
    for (std::size_t i = row * columns; i < std::min(cards_.size(), (row + 1) * columns); ++i) {
      int minimum = 0;
      int natural = 0;
      cards_[i]->get_preferred_height_for_width(cardWidth, minimum, natural);
      rowHeight = std::max(rowHeight, natural);
    }
    height += rowHeight + (row > 0 ? kNewsGridGap : 0);
  }
  return height;
}

void NewsGrid::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = heightFor(kNewsColumnWidth);
}

void NewsGrid::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = heightFor(width);
}

void NewsGrid::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void NewsGrid::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  const int width = allocation.get_width();
  columns_ = newsGridColumns(width);
  const int cardWidth = std::max(1, (width - kNewsGridGap * (columns_ - 1)) / columns_);
  int y = allocation.get_y();
  madeBottom_ = 0;
  for (std::size_t row = 0; row * columns_ < cards_.size(); ++row) {
    const std::size_t end = std::min(cards_.size(), (row + 1) * columns_);
    int rowHeight = 0;
    for (std::size_t i = row * columns_; i < end; ++i) {
      int minimum = 0;
      int natural = 0;
      cards_[i]->get_preferred_height_for_width(cardWidth, minimum, natural);
      rowHeight = std::max(rowHeight, natural);
    }
    for (std::size_t i = row * columns_; i < end; ++i) {
      const int column = int(i - row * columns_);
      Gtk::Allocation child(allocation.get_x() + column * (cardWidth + kNewsGridGap), y, cardWidth,
                            rowHeight);
      cards_[i]->size_allocate(child);
    }
    y += rowHeight + kNewsGridGap;
    // Measured from the grid's top, with the gap after the row included.
    madeBottom_ = y - allocation.get_y();
  }
  scheduleMore();
}

}  // namespace tandrel
