/*
 * Checks the step widgets by drawing them in a real window and by reading back their state. For
 * the badges, the window's pixels are copied and looked up relative to each badge's circle,
 * because the gradient, the check and the number are visible only in the drawing. The strip and
 * the next-step button are checked through their accessors and child widgets. The colour limits
 * are wide ranges, which leaves room for smoothing at the edges.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>

#include "controls/ui/material_icon.h"
#include "controls/ui/next_step_button.h"
#include "controls/ui/step_badge.h"
#include "controls/ui/workflow_steps_strip.h"
#include "l10n/app_localizations.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

struct Probe {
  int r, g, b;
};

class StepBadgePixels {
 public:
  // Takes a picture of the window once and remembers where the badge's circle starts in it. Later
  // changes of the badge do not show in it, so a new state needs a new object.
  StepBadgePixels(Gtk::Window& window, StepBadge& badge) : image_(testing::drawnPixels(window)) {
    badge.circle().translate_coordinates(window, 0, 0, x0_, y0_);
  }
  // Coordinates count from the circle's top left corner; the first three bytes of a pixel are red,
  // green and blue.
  Probe at(int x, int y) const {
    const guint8* p = image_->get_pixels() + std::ptrdiff_t{y0_ + y} * image_->get_rowstride() +
                      std::ptrdiff_t{x0_ + x} * image_->get_n_channels();
    return {p[0], p[1], p[2]};
  }
  // The brightest grey level in the circle's middle (where the check or the
  // number is drawn), and the middle's pixels in order.
  int brightestMiddle() const {
    int best = 0;
    for (int y = 6; y < 18; ++y) {
      for (int x = 6; x < 18; ++x) {
        const Probe p = at(x, y);
        // The smallest channel tells white from the gradient: a pink with full red but little
        // green scores low, and only near-white scores above 225.
        best = std::max(best, std::min({p.r, p.g, p.b}));
      }
    }
    return best;
  }
  // Lists the same 12 x 12 pixels row by row, so two badges can be compared as a whole.
  std::vector<int> middle() const {
    std::vector<int> out;
    for (int y = 6; y < 18; ++y) {
      for (int x = 6; x < 18; ++x) out.push_back(std::min({at(x, y).r, at(x, y).g, at(x, y).b}));
    }
    return out;
  }

 private:
  Glib::RefPtr<Gdk::Pixbuf> image_;
  int x0_ = 0;
  int y0_ = 0;
};

TEST(StepViews, StepBadgeDrawsItsStates) {
  testing::ensureThemedGtk();
  testing::TestWindow window(320, 160);
  auto* doneActive = Gtk::make_managed<StepBadge>(2, "Transcribe", true, true);
  auto* active = Gtk::make_managed<StepBadge>(2, "Transcribe", false, true);
  auto* pending = Gtk::make_managed<StepBadge>(2, "Transcribe", false, false);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  for (auto* badge : {doneActive, active, pending}) column->pack_start(*badge, Gtk::PACK_SHRINK);
  window.show(*column);

  const StepBadgePixels withCheck(window.window(), *doneActive);
  const StepBadgePixels withNumber(window.window(), *active);
  const StepBadgePixels faint(window.window(), *pending);
  // The gradient starts pink at the left of a done or active circle; a
  // pending circle is not filled.
  for (const auto* filled : {&withCheck, &withNumber}) {
    // This point is left of the middle area, which starts at 6, so the check or number does not
    // disturb the fill colour.
    const Probe left = filled->at(4, 12);
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.g, 150);
  }
  EXPECT_LT(faint.at(4, 12).r, 60);
  // White content on the gradient; the pending number at 54 % white.
  EXPECT_GT(withCheck.brightestMiddle(), 225);
  EXPECT_GT(withNumber.brightestMiddle(), 225);
  EXPECT_GT(faint.brightestMiddle(), 100);
  // 54 % of 255 is about 138, which lies well between the limits 100 and 175 on a dark ground.
  EXPECT_LT(faint.brightestMiddle(), 175);
  EXPECT_NE(withCheck.middle(), withNumber.middle()) << "a check, not the number";

  EXPECT_EQ(doneActive->labelStyle().weight, 800);
  EXPECT_EQ(doneActive->labelStyle().color, kWhite);
  EXPECT_EQ(pending->labelStyle().weight, 500);
  EXPECT_EQ(pending->labelStyle().color, kWhite.withOpacity(0.38));

  // In place: the pending badge becomes done.
  pending->setState(true, false);
  testing::settle();
  // The window is drawn again for this check, as the picture in faint still shows the unfilled
  // circle.
  EXPECT_GT(StepBadgePixels(window.window(), *pending).at(4, 12).r, 200);
  EXPECT_EQ(pending->labelStyle().color, kWhite.withOpacity(0.70));
}

TEST(StepViews, WorkflowStripAndNextStepButton) {
  testing::ensureThemedGtk();
  testing::TestWindow window(520, 200);
  const auto texts = AppLocalizations::forLocale("en");
  auto* strip = Gtk::make_managed<WorkflowStepsStrip>(texts);
  int pressed = 0;
  auto* next = Gtk::make_managed<NextStepButton>("arrow_forward", texts.nextStep(),
                                                 [&pressed] { ++pressed; });
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  column->pack_start(*strip, Gtk::PACK_SHRINK);
  column->pack_start(*next, Gtk::PACK_SHRINK);
  window.show(*column);

  EXPECT_EQ(strip->labels(),
            (std::vector<std::string>{"Download", "AI", "Portrait crop", "Share"}));
  // Four steps have three gaps.
  EXPECT_EQ(testing::findWidgets<MaterialIcon>(*strip).size(), 3u) << "chevrons between steps";

  next->clicked();
  EXPECT_EQ(pressed, 1);
  next->setLabel(texts.editorLabel());
  next->setIcon("edit");
  next->setAction({});
  EXPECT_EQ(next->label(), "Editor");
  EXPECT_EQ(next->icon(), "edit");
  // An empty action leaves the button insensitive.
  EXPECT_FALSE(next->get_sensitive());
}

}  // namespace
}  // namespace tandrel
