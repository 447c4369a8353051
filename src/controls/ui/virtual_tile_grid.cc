/*
 * Computes a tile grid from a width and an item count, and keeps widgets only for the rows in
 * view. A new allocation, a scroll step, a new key list and the idle turn all end in relayout, the
 * one place that hides, reuses, makes and moves tiles. It works from keys_ and width_, passes
 * tiles between shown_ and spare_, and remembers in placed_ where each tile was last put.
 */
#include "controls/ui/virtual_tile_grid.h"

#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/layout.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace tandrel {

VirtualGridLayout VirtualGridLayout::of(const VirtualGridShape& shape, int width,
                                        std::size_t count) {
  VirtualGridLayout g;
  const double usable = std::max(width, 1);
  // Width 500 with tiles of at most 200 and a gap of 10 gives ceil(500 / 210) = 3 columns, each
  // (500 - 20) / 3 = 160 wide. The default maxTileWidth of 1e9 gives one column.
  g.columns = std::max(1, static_cast<int>(std::ceil(usable / (shape.maxTileWidth + shape.gap))));
  g.tileWidth = std::max(0.0, (usable - shape.gap * (g.columns - 1)) / g.columns);
  g.tileHeight = shape.heightPerWidth > 0
                     ? std::max(1, static_cast<int>(std::floor(g.tileWidth * shape.heightPerWidth)))
                     : shape.tileHeight;
  // Rounds up in integers: 7 items in 3 columns give (7 + 2) / 3 = 3 rows, and no items give 0.
  g.rows = static_cast<int>((count + g.columns - 1) / g.columns);
  g.height = g.rows == 0 ? 0 : g.rows * g.tileHeight + (g.rows - 1) * shape.gap;
  return g;
}

std::pair<std::size_t, std::size_t> VirtualGridLayout::visibleRange(int gap, double top,
                                                                    double bottom,
                                                                    std::size_t count) const {
  // A row's pitch includes the gap below it. With pitch 58, top 120 and bottom 300 give rows 2 up
  // to but not including 6, so 3 columns yield indexes 6 to 18 before the clamp to count.
  const double pitch = tileHeight + gap;
  const auto firstRow = static_cast<std::size_t>(std::max(0.0, std::floor(top / pitch)));
  const auto endRow = static_cast<std::size_t>(std::max(0.0, std::ceil(bottom / pitch)));
  const auto first = std::min(count, firstRow * columns);
  const auto end = std::min(count, endRow * columns);
  return {first, std::max(first, end)};
}

// Lays the tiles out before GTK allocates them, so a new width places every
// tile in the same pass.
class VirtualTileGrid::Area : public Gtk::Layout {
 public:
  explicit Area(VirtualTileGrid& grid) : grid_(grid) {}

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override {
    grid_.relayout(allocation.get_width());
    Gtk::Layout::on_size_allocate(allocation);
  }

 private:
  VirtualTileGrid& grid_;
};

VirtualTileGrid::VirtualTileGrid(VirtualGridShape shape, MakeTile make, BindTile bind)
    : shape_(shape), make_(std::move(make)), bind_(std::move(bind)) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  area_ = Gtk::make_managed<Area>(*this);
  add(*area_);
  area_->get_vadjustment()->signal_value_changed().connect([this] { relayout(width_); });
  area_->show();
}

// The idle handler captures this, so it must not outlive the grid.
VirtualTileGrid::~VirtualTileGrid() { makingRest_.disconnect(); }

void VirtualTileGrid::makeRestSoon() {
  if (makingRest_.connected()) return;
  // Before the next frame, which lays the new tiles out.
  makingRest_ = Glib::signal_idle().connect(
      [this] {
        relayout(width_);
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void VirtualTileGrid::setKeys(std::vector<std::string> keys) {
  keys_ = std::move(keys);
  // Shown tiles of items that stayed are bound again by their new index.
  std::map<std::string, std::size_t> indexOf;
  // Keys should be unique, as shown_ holds one tile per key; for a repeated key emplace keeps the
  // first index.
  for (std::size_t i = 0; i < keys_.size(); ++i) indexOf.emplace(keys_[i], i);
  for (auto& [key, tile] : shown_) {
    // relayout binds only tiles that enter the view, so a shown tile learns its new index here.
    // Tiles whose key is gone are left for relayout to hide.
    if (auto it = indexOf.find(key); it != indexOf.end()) bind_(*tile, it->second);
  }
  relayout(width_);
}

void VirtualTileGrid::relayout(int width) {
  width_ = width;
  // Before the first allocation the width is 0; keys set by then wait for on_size_allocate.
  if (width_ <= 0) return;
  const auto layout = VirtualGridLayout::of(shape_, width_, keys_.size());
  if (static_cast<int>(area_->property_height()) != layout.height ||
      static_cast<int>(area_->property_width()) != width_) {
    area_->set_size(width_, layout.height);
  }
  const auto adjustment = area_->get_vadjustment();
  // Read after set_size, which can clamp the scroll value when the content gets shorter.
  const double top = adjustment->get_value();
  // The larger of the two, so a page size still at 0 does not leave the range short.
  const double page = std::max(adjustment->get_page_size(), double(get_allocated_height()));
  const auto [first, end] = layout.visibleRange(shape_.gap, top, top + page, keys_.size());

  std::set<std::string> wanted(keys_.begin() + static_cast<std::ptrdiff_t>(first),
                               keys_.begin() + static_cast<std::ptrdiff_t>(end));
  // Tiles that left the view are freed first, so that the loop below can reuse them before it
  // makes new ones.
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (wanted.count(it->first) != 0) {
      ++it;
      continue;
    }
    it->second->hide();
    spare_.push_back(it->second);
    it = shown_.erase(it);
  }
  const int tileWidth = static_cast<int>(std::floor(layout.tileWidth));
  int madeNow = 0;
  for (auto i = first; i < end; ++i) {
    Gtk::Widget* tile = nullptr;
    if (auto it = shown_.find(keys_[i]); it != shown_.end()) {
      tile = it->second;
    } else {
      if (!spare_.empty()) {
        tile = spare_.back();
        spare_.pop_back();
      } else {
        if (madeNow == kTilesMadePerTurn) {
          // The rest in turns of their own: a grid filling a tall pane
          // does not hold one frame for all its new tiles.
          makeRestSoon();
          break;
        }
        ++madeNow;
        tile = make_();
        ++made_;
        area_->put(*tile, 0, 0);
      }
      bind_(*tile, i);
      shown_.emplace(keys_[i], tile);
    }
    const int column = static_cast<int>(i % layout.columns);
    const int row = static_cast<int>(i / layout.columns);
    // Computed from the fractional width so that rounding does not add up: a width of 100.6
    // without gap puts columns at 0, 101 and 201. The tile width is rounded down, so neighbours do
    // not overlap.
    const Placement want{static_cast<int>(std::lround(column * (layout.tileWidth + shape_.gap))),
                         row * (layout.tileHeight + shape_.gap), tileWidth, layout.tileHeight};
    // A tile seen for the first time gets -1 in every field, so it is both sized and moved. Spare
    // tiles keep their entry, which still matches where they lie.
    auto& at = placed_[tile];
    if (at.width != want.width || at.height != want.height) {
      tile->set_size_request(want.width, want.height);
    }
    if (at.x != want.x || at.y != want.y) area_->move(*tile, want.x, want.y);
    at = want;
    if (!tile->get_visible()) tile->show();
  }
}

}  // namespace tandrel
