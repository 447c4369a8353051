#pragma once

#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>

#include <functional>

#include "editor/ui/library/library_tile.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

// The progress a resting transition tile shows, and the length of one run
// of the hovered tile's loop.
inline constexpr double kTransitionRestProgress = 0.4;
inline constexpr int kTransitionLoopMs = 1200;

// Draws the transition between the placeholder frames A (outgoing) and B
// (incoming) at a progress into a box of the size, with the preview's
// definitions of each shape.
void drawTransitionPicture(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                           TransitionType type, double progress, int width, int height);

// A transition's picture: at rest its frame at 0.4 (drawn once and kept);
// while playing a loop of 1200 ms on the frame clock.
class TransitionPicture : public Gtk::DrawingArea {
 public:
  explicit TransitionPicture(TransitionType type);
  ~TransitionPicture() override;

  void play(bool playing);
  bool playing() const { return tick_ != 0; }
  double progress() const { return progress_; }
  TransitionType type() const { return type_; }
  // How many frames were drawn (the cached rest frame counts once).
  int framesPainted() const { return painted_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  static gboolean onTick(GtkWidget* widget, GdkFrameClock* clock, gpointer self);

  TransitionType type_;
  double progress_ = kTransitionRestProgress;
  guint tick_ = 0;
  gint64 startUs_ = -1;
  int painted_ = 0;
  Cairo::RefPtr<Cairo::ImageSurface> rest_;
};

// The library tile of a transition type: its picture plays while the
// pointer is over it.
class TransitionTile : public LibraryTile {
 public:
  TransitionTile(TransitionType type, Actions actions, bool selected = false);

  TransitionType type() const { return picture_->type(); }
  TransitionPicture& picture() { return *picture_; }

 private:
  TransitionTile(TransitionPicture* picture, Actions actions, bool selected);

  TransitionPicture* picture_;
};

}  // namespace tandrel
