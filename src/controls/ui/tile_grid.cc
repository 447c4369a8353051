/*
 * Lays out visible children row by row in columns of nearly equal width, each row as high as its
 * tallest tile. GTK first asks for sizes and then allocates; both steps take the column count from
 * columnsFor() and the widths from tileWidths(), so the heights measured match the tiles placed.
 * The list of children is the shared state: adding and removing keep it in step with GTK's parent
 * links. A derived grid changes its column count with the width by overriding columnsFor().
 */
#include "controls/ui/tile_grid.h"

#include <algorithm>
#include <cmath>

namespace tandrel {

TileGrid::TileGrid(int columns, int spacing)
    : columns_(std::max(1, columns)), spacing_(std::max(0, spacing)) {
  // Without a window of its own the grid places children in its parent's coordinates, which is why
  // on_size_allocate() adds the allocation's x and y.
  set_has_window(false);
  set_redraw_on_allocate(false);
}

TileGrid::~TileGrid() {
  // A grid deleted before its children lets them go; one destroyed by its
  // parent has already removed them.
  const auto children = children_;
  // The list is emptied before unparenting, so anything that walks the grid's children meanwhile
  // finds none.
  children_.clear();
  for (auto* child : children) child->unparent();
}

void TileGrid::setColumns(int columns) {
  columns = std::max(1, columns);
  if (columns == columns_) return;
  columns_ = columns;
  queue_resize();
}

// The fixed grid ignores the width. Overrides take effect in both height measuring and placing.
int TileGrid::columnsFor(int /*width*/) const { return columns_; }

// Rounds the tile edges instead of the widths, so rounding errors do not add up. Width 101 with 3
// columns and spacing 8 leaves 85, or 28.33 a tile; the edges 0, 28, 57, 85 give widths 28, 29,
// 28. When the gaps alone exceed the width, the tiles get 0.
std::vector<int> TileGrid::tileWidths(int width, int columns, int spacing) {
  columns = std::max(1, columns);
  const double tile = std::max(0.0, (width - (columns - 1.0) * spacing) / columns);
  std::vector<int> widths;
  widths.reserve(static_cast<std::size_t>(columns));
  for (int i = 0; i < columns; ++i) {
    const auto left = std::lround(i * tile);
    const auto right = std::lround((i + 1) * tile);
    widths.push_back(static_cast<int>(right - left));
  }
  return widths;
}

// Hidden children take no cell, so later ones move up to fill the place.
std::vector<Gtk::Widget*> TileGrid::visibleChildren() const {
  std::vector<Gtk::Widget*> shown;
  for (auto* child : children_) {
    if (child->get_visible()) shown.push_back(child);
  }
  return shown;
}

Gtk::SizeRequestMode TileGrid::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void TileGrid::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int childMin = 0;
  int childNat = 0;
  for (auto* child : visibleChildren()) {
    int m = 0;
    int n = 0;
    child->get_preferred_width(m, n);
    childMin = std::max(childMin, m);
    childNat = std::max(childNat, n);
  }
  const int columns = requestColumns();
  const int gaps = (columns - 1) * spacing_;
  // Every column must fit the widest child: 2 columns, a largest minimum of 50 and spacing 8 ask
  // for 108.
  minimum = columns * childMin + gaps;
  natural = std::max(minimum, columns * childNat + gaps);
}

void TileGrid::rowHeights(int width, int& minimum, int& natural) const {
  minimum = 0;
  natural = 0;
  const auto shown = visibleChildren();
  if (shown.empty()) return;
  // At least one column is required, since the loop below advances by this count and would not end
  // with 0.
  const int columns = std::max(1, columnsFor(width));
  const auto widths = tileWidths(width, columns, spacing_);
  int rows = 0;
  for (std::size_t start = 0; start < shown.size(); start += static_cast<std::size_t>(columns)) {
    int rowMin = 0;
    int rowNat = 0;
    for (int c = 0; c < columns && start + c < shown.size(); ++c) {
      int m = 0;
      int n = 0;
      shown[start + c]->get_preferred_height_for_width(widths[c], m, n);
      rowMin = std::max(rowMin, m);
      rowNat = std::max(rowNat, n);
    }
    minimum += rowMin;
    natural += rowNat;
    ++rows;
  }
  // There is at least one row here, because an empty grid has already returned with both heights
  // 0.
  minimum += (rows - 1) * spacing_;
  natural += (rows - 1) * spacing_;
}

void TileGrid::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  rowHeights(width, minimum, natural);
}

void TileGrid::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int minWidth = 0;
  int natWidth = 0;
  get_preferred_width_vfunc(minWidth, natWidth);
  // With no width given, the height is the one needed at the narrowest width the grid asks for.
  rowHeights(minWidth, minimum, natural);
}

void TileGrid::get_preferred_width_for_height_vfunc(int /*height*/, int& minimum,
                                                    int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void TileGrid::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  const auto shown = visibleChildren();
  const int width = allocation.get_width();
  const int columns = std::max(1, columnsFor(width));
  const auto widths = tileWidths(width, columns, spacing_);
  std::vector<int> lefts(widths.size());
  for (std::size_t c = 0, x = 0; c < widths.size(); ++c) {
    lefts[c] = static_cast<int>(x);
    // Steps by the rounded width plus the gap, so neighbouring tiles stay exactly one spacing
    // apart.
    x += static_cast<std::size_t>(widths[c] + spacing_);
  }
  int y = allocation.get_y();
  for (std::size_t start = 0; start < shown.size(); start += static_cast<std::size_t>(columns)) {
    int rowHeight = 0;
    const std::size_t end = std::min(shown.size(), start + static_cast<std::size_t>(columns));
    for (std::size_t i = start; i < end; ++i) {
      int m = 0;
      int n = 0;
      shown[i]->get_preferred_height_for_width(widths[i - start], m, n);
      // Rows use natural heights, as the natural sum in rowHeights() does. The allocated height is
      // not consulted, so extra height stays empty below the last row.
      rowHeight = std::max(rowHeight, n);
    }
    // A second pass, since the row's height is known only after all its tiles are measured; each
    // tile then gets that full height.
    for (std::size_t i = start; i < end; ++i) {
      Gtk::Allocation tile(allocation.get_x() + lefts[i - start], y, widths[i - start], rowHeight);
      shown[i]->size_allocate(tile);
    }
    y += rowHeight + spacing_;
  }
}

void TileGrid::forall_vfunc(gboolean /*includeInternals*/, GtkCallback callback, gpointer data) {
  // A callback may remove the child it is given (destruction).
  const auto children = children_;
  for (auto* child : children) callback(child->gobj(), data);
}

void TileGrid::on_add(Gtk::Widget* child) {
  children_.push_back(child);
  child->set_parent(*this);
  queue_resize();
}

void TileGrid::on_remove(Gtk::Widget* child) {
  const auto it = std::find(children_.begin(), children_.end(), child);
  // A widget that is not in the list is ignored.
  if (it == children_.end()) return;
  const bool wasVisible = child->get_visible();
  child->unparent();
  children_.erase(it);
  // A hidden child held no cell, so its removal changes no layout.
  if (wasVisible && get_visible()) queue_resize();
}

GType TileGrid::child_type_vfunc() const { return Gtk::Widget::get_type(); }

AutoTileGrid::AutoTileGrid() : TileGrid(2, 8) {}

int AutoTileGrid::columnCount(int width) {
  // Each tile of at least 116 px plus its 8 px gap takes 124, and adding 8 makes up for the last
  // tile having no gap. A width of 364 gives 372 / 124 = 3 columns, 363 gives 2. The 8 must match
  // the spacing passed to the base constructor.
  return std::clamp(static_cast<int>(std::floor((width + 8) / 124.0)), 2, 8);
}

int AutoTileGrid::columnsFor(int width) const { return columnCount(width); }

}  // namespace tandrel
