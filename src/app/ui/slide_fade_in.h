#pragma once

#include <gtkmm/bin.h>

namespace tandrel {

// Plays an entrance once, from the moment it is first shown: over 420 ms,
// with kEaseOutCubic, the child fades in and slides to its place from 8 %
// of its width to the right (forward) or to the left (backward). Clicks
// follow the moving child. Owners give each new page a new SlideFadeIn.
class SlideFadeIn : public Gtk::Bin {
 public:
  static constexpr int kDurationMs = 420;
  static constexpr double kStartOffset = 0.08;

  explicit SlideFadeIn(bool forward);
  ~SlideFadeIn() override;

  // Progress of the entrance, 0..1 (eased).
  double progress() const { return progress_; }
  bool running() const { return tickId_ != 0; }
  bool forward() const { return forward_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_map() override;
  void on_add(Gtk::Widget* child) override;

 private:
  void apply();

  bool forward_;
  double progress_ = 0;
  gint64 startUs_ = -1;
  guint tickId_ = 0;
};

}  // namespace tandrel
