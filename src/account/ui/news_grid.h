#pragma once

#include <gtkmm/container.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "account/announcement.h"

namespace tandrel {

inline constexpr int kNewsGridGap = 16;
inline constexpr int kNewsColumnWidth = 360;

// Columns for the width inside the page margins: one per 360 pixels, one
// to four.
int newsGridColumns(int width);

// The cards of the news page laid out left to right in rows, 16 apart both
// ways, each row as tall as its tallest card. Cards are made for the first
// rows at once and for later rows as the visible part comes near them, so a
// long feed costs its first frame no more than a short one. Main thread.
class NewsGrid : public Gtk::Container {
 public:
  using MakeCard = std::function<Gtk::Widget*(const Announcement&)>;
  static constexpr std::size_t kFirstCards = 12;

  explicit NewsGrid(MakeCard makeCard);
  ~NewsGrid() override;

  void setItems(std::vector<Announcement> items);
  // The bottom of what is visible, in the grid's coordinates: cards are made
  // until one screen below it.
  void setVisibleBottom(double bottom);

  int columns() const { return columns_; }
  std::size_t cardsMade() const { return cards_.size(); }
  const std::vector<Gtk::Widget*>& cards() const { return cards_; }

 protected:
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  int heightFor(int width) const;
  void makeCards(std::size_t until);
  void scheduleMore();

  MakeCard makeCard_;
  std::vector<Announcement> items_;
  std::vector<Gtk::Widget*> cards_;
  int columns_ = 1;
  double visibleBottom_ = 0;
  // The bottom of the last made card at the last allocation.
  double madeBottom_ = 0;
  sigc::connection more_;
};

}  // namespace tandrel
