#pragma once

#include <gtkmm/container.h>

#include <vector>

namespace tandrel {

// Lays its children out in rows of equal columns: of the width w each child
// gets (w − (columns − 1) × spacing) ÷ columns (whole pixels, the rest spread
// so the last column ends at w), children flow left to right and wrap, with
// the spacing between children and between rows. A row is as tall as its
// tallest child at the tile width. Children keep their order, which is also
// the order Tab moves in.
class TileGrid : public Gtk::Container {
 public:
  TileGrid(int columns, int spacing);
  ~TileGrid() override;
  TileGrid(const TileGrid&) = delete;
  TileGrid& operator=(const TileGrid&) = delete;

  void setColumns(int columns);
  int spacing() const { return spacing_; }
  // The column count for an available width.
  virtual int columnsFor(int width) const;
  // The children in their order.
  const std::vector<Gtk::Widget*>& children() const { return children_; }

  // The tile widths of a row of the given width: (width − (columns − 1) ×
  // spacing) ÷ columns, rounded so that the columns and gaps fill the width.
  static std::vector<int> tileWidths(int width, int columns, int spacing);

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override;

  // The column count used for the width the grid asks for.
  virtual int requestColumns() const { return columns_; }

 private:
  std::vector<Gtk::Widget*> visibleChildren() const;
  // Heights of the rows at a width (minimum and natural).
  void rowHeights(int width, int& minimum, int& natural) const;

  int columns_;
  int spacing_;
  std::vector<Gtk::Widget*> children_;
};

// A TileGrid with spacing 8 whose column count follows the width w:
// floor((w + 8) ÷ 124), limited to 2..8, so tiles are at least about 116
// wide. Measured again whenever its width changes.
class AutoTileGrid : public TileGrid {
 public:
  AutoTileGrid();

  int columnsFor(int width) const override;
  static int columnCount(int width);

 protected:
  int requestColumns() const override { return 2; }
};

}  // namespace tandrel
