/*
 * Checks the curve editor from its knot list up to mouse gestures. The first tests need no window:
 * they cover how open ends are filled in, what the painter draws and when it repaints. The fixture
 * then shows a real widget, turns curve coordinates into widget coordinates, sends pointer events
 * and records each reported list. The gesture table compares the last report and the editor's own
 * knots with the expected list.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "color/ui/curve_editor.h"
#include "color/ui/curve_graph_painter.h"
#include "paint_canvas.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::PaintCanvas;
using testing::Pixel;

// Spells out a knot list for failure messages.
std::string show(const CurvePoints& points) {
  std::string text;
  for (const auto& p : points) {
    text += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
  }
  return text;
}

void expectKnots(const CurvePoints& actual, const std::vector<CurvePoint>& expected,
                 const std::string& where) {
  // The sizes must match before the loop, which indexes both lists. A failed ASSERT leaves only
  // this helper, and the caller goes on.
  ASSERT_EQ(actual.size(), expected.size()) << where << ": " << show(actual);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // On the editor's 240 px square 1e-3 is about a quarter of a pixel, so a knot off by a whole
    // pixel fails.
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-3) << where << " knot " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-3) << where << " knot " << i;
  }
}

TEST(CurveKnotsTest, EndsAreAddedOnlyWhereTheListLeavesThemOpen) {
  struct Case {
    const char* name;
    std::vector<CurvePoint> points;
    std::vector<CurvePoint> knots;
  };
  // An end is added only if no point has x at exactly 0 or 1; an existing end keeps its own y,
  // such as 0.2.
  const std::vector<Case> cases = {
      {"empty", {}, {{0, 0}, {1, 1}}},
      {"inner only", {{0.5, 0.7}}, {{0, 0}, {0.5, 0.7}, {1, 1}}},
      {"closed", {{0, 0.2}, {1, 0.8}}, {{0, 0.2}, {1, 0.8}}},
      {"open end", {{0, 0.2}, {0.6, 0.5}}, {{0, 0.2}, {0.6, 0.5}, {1, 1}}},
      {"open start", {{0.3, 0.1}, {1, 0.9}}, {{0, 0}, {0.3, 0.1}, {1, 0.9}}},
  };
  for (const auto& c : cases) expectKnots(curveKnots(c.points), c.knots, c.name);
}

TEST(CurveGraphPainterTest, DrawsGridDiagonalCurveAndKnots) {
  // No points: the knots are the diagonal's ends, the curve is the diagonal.
  PaintCanvas canvas(200, 200);
  CurveGraphPainter{curveKnots({}), 0xFFFF5252}.paint(canvas.cr(), 200);
  // The middle of the canvas is the curve point (0.5, 0.5). The line colour has red 255 and green
  // 82, hence the two limits.
  const Pixel onCurve = canvas.at(100, 100);
  EXPECT_GT(onCurve.r, 200);
  EXPECT_LT(onCurve.g, 120);
  // The knot dots at the corners are in the line colour.
  const Pixel knot = canvas.at(2, 197);
  EXPECT_GT(knot.r, 200);
  EXPECT_LT(knot.g, 120);
  // Grid lines: white at 61/255 over the black fill.
  const Pixel grid = canvas.at(50, 30);
  EXPECT_NEAR(grid.r, 61, 3);
  EXPECT_EQ(grid.r, grid.g);
  // Between the grid lines and far from the diagonal, which passes x = 30 at row 170.
  const Pixel empty = canvas.at(30, 30);
  EXPECT_EQ(empty.sum(), 0);

  // A raised inner knot bends the curve above the diagonal.
  PaintCanvas raised(200, 200);
  // Height 0.8 on 200 px is row (1 - 0.8) * 200 = 40. The old place on the diagonal, row 100, must
  // no longer carry the white curve.
  CurveGraphPainter{curveKnots({{0.5, 0.8}}), 0xFFFFFFFF}.paint(raised.cr(), 200);
  EXPECT_GT(raised.at(100, 40).sum(), 600);
  EXPECT_LT(raised.at(100, 100).sum(), 250);
}

TEST(CurveGraphPainterTest, RepaintsForAnotherListOrColourOnly) {
  const CurvePoints knots = curveKnots({{0.5, 0.6}});
  const CurveGraphPainter painter{knots, 0xFFFFFFFF};
  // A new list with equal points: the painter compares contents, so this one must not cause a
  // repaint.
  const CurvePoints copy = knots.toVector();
  EXPECT_FALSE((CurveGraphPainter{copy, 0xFFFFFFFF}.shouldRepaint(painter)));
  EXPECT_TRUE((CurveGraphPainter{curveKnots({{0.5, 0.61}}), 0xFFFFFFFF}.shouldRepaint(painter)));
  EXPECT_TRUE((CurveGraphPainter{knots, 0xFFFF5252}.shouldRepaint(painter)));
}

class CurveEditorTest : public ::testing::Test {
 public:  // the gesture table's steps drive the fixture
  // Can be called repeatedly in one test: emplace destroys the previous window before making the
  // next. GTK has to be set up before the first widget, and the wait is needed because the
  // coordinate helpers read the editor's placed size.
  void build(std::vector<CurvePoint> points) {
    testing::ensureThemedGtk();
    window_.emplace(300, 300);
    editor_ = Gtk::manage(new CurveEditor(points, 0xFFFFFFFF,
                                          [this](const CurvePoints& k) { reports_.push_back(k); }));
    window_->show(*editor_);
    ASSERT_TRUE(testing::waitUntilPlaced(*editor_));
  }
  // Widget coordinates of a curve point.
  double wx(double x) const { return editor_->squareLeft() + x * editor_->side(); }
  // Curve y points up and widget y down, hence the 1 - y.
  double wy(double y) const { return editor_->squareTop() + (1 - y) * editor_->side(); }
  // The time is in milliseconds and decides whether two presses count as a double click. Settling
  // lets GTK handle the event before the next step.
  void press(double x, double y, guint32 t) {
    testing::PointerEvents(*editor_).press(wx(x), wy(y), t);
    testing::settle();
  }
  void drag(double x, double y, guint32 t) {
    testing::PointerEvents(*editor_).drag(wx(x), wy(y), t);
    testing::settle();
  }
  void release(double x, double y, guint32 t) {
    testing::PointerEvents(*editor_).release(wx(x), wy(y), t);
    testing::settle();
  }

  std::optional<testing::TestWindow> window_;
  // A managed widget belongs to the window it is shown in, so this pointer holds only until the
  // next build.
  CurveEditor* editor_ = nullptr;
  std::vector<CurvePoints> reports_;
};

TEST_F(CurveEditorTest, LaysOutAtMost240PixelsSquareAndCentred) {
  build({});
  EXPECT_EQ(editor_->get_allocated_width(), 300);
  EXPECT_EQ(editor_->side(), 240);
  // The square is centred in the width: (300 - 240) / 2 = 30.
  EXPECT_EQ(editor_->squareLeft(), 30);
  const auto pixels = testing::drawnPixels(window_->window());
  const auto at = [&](int x, int y) {
    // Rows may be padded, so the offset uses the row stride and not width times channels.
    const auto* p = pixels->get_pixels() +
                    static_cast<std::ptrdiff_t>(y) * pixels->get_rowstride() +
                    static_cast<std::ptrdiff_t>(x) * pixels->get_n_channels();
    return Pixel{p[0], p[1], p[2]};
  };
  const int top = static_cast<int>(editor_->squareTop());
  // Beside the square is the window's background; inside, the darker fill
  // (probes away from the grid lines).
  for (const auto& [in, out] : std::vector<std::pair<int, int>>{{34, 26}, {266, 274}}) {
    EXPECT_LT(at(in, top + 40).sum(), at(out, top + 40).sum()) << in << " against " << out;
  }
}

TEST_F(CurveEditorTest, GesturesEditTheKnots) {
  struct Case {
    const char* name;
    std::vector<CurvePoint> points;
    std::function<void(CurveEditorTest&)> gesture;
    // Only the last report counts, since a single drag may send several.
    std::optional<std::vector<CurvePoint>> last;  // none: nothing reported
  };
  const std::vector<Case> cases = {
      {"press in the middle of an empty curve adds a point",
       {},
       [](auto& t) {
         t.press(0.5, 0.5, 1000);
         t.release(0.5, 0.5, 1020);
       },
       std::vector<CurvePoint>{{0, 0}, {0.5, 0.5}, {1, 1}}},
      {"dragging the first knot keeps its x at 0",
       {},
       [](auto& t) {
         t.press(0, 0, 1000);
         // The x of 0.3 is discarded and only the height of 0.2 is taken.
         t.drag(0.3, 0.2, 1030);
         t.release(0.3, 0.2, 1060);
       },
       std::vector<CurvePoint>{{0, 0.2}, {1, 1}}},
      {"dragging the last knot keeps its x at 1",
       {},
       [](auto& t) {
         t.press(1, 1, 1000);
         // There is no release, so the report has to come from the drag itself.
         t.drag(0.7, 0.9, 1030);
       },
       std::vector<CurvePoint>{{0, 0}, {1, 0.9}}},
      {"an inner knot stops 0.01 before its right neighbour",
       {{0, 0}, {0.4, 0.4}, {0.6, 0.6}, {1, 1}},
       [](auto& t) {
         t.press(0.4, 0.4, 1000);
         // Asks for 0.9, beyond the neighbour at 0.6, and ends at 0.6 - 0.01 = 0.59. Knots thus
         // keep their order and never share an x.
         t.drag(0.9, 0.5, 1030);
       },
       std::vector<CurvePoint>{{0, 0}, {0.59, 0.5}, {0.6, 0.6}, {1, 1}}},
      {"an inner knot between neighbours under 0.02 apart stays",
       {{0, 0}, {0.5, 0.3}, {0.515, 0.5}, {0.53, 0.7}, {1, 1}},
       [](auto& t) {
         t.press(0.53, 0.7, 1000);  // the knot at 0.515 is farther away
         t.drag(0.53, 0.9, 1030);
       },
       std::vector<CurvePoint>{{0, 0}, {0.5, 0.3}, {0.515, 0.5}, {0.53, 0.9}, {1, 1}}},
      {"two knots within 14 px pick the earlier one",
       {{0, 0}, {0.5, 0.5}, {0.52, 0.52}, {1, 1}},
       [](auto& t) {
         // Halfway between the two knots, about 3.4 px from each, so both are in reach and the
         // order in the list decides.
         t.press(0.51, 0.51, 1000);
         t.drag(0.4, 0.45, 1030);
       },
       std::vector<CurvePoint>{{0, 0}, {0.4, 0.45}, {0.52, 0.52}, {1, 1}}},
      {"a double click removes an inner knot",
       {{0, 0}, {0.5, 0.7}, {1, 1}},
       [](auto& t) {
         t.press(0.5, 0.7, 1000);
         t.release(0.5, 0.7, 1020);
         // 150 ms after the first press at the same place, which makes it a double click.
         t.press(0.5, 0.7, 1150);
         t.release(0.5, 0.7, 1170);
       },
       std::vector<CurvePoint>{{0, 0}, {1, 1}}},
      {"a double click on (1, 1) keeps it",
       {{0, 0}, {0.5, 0.7}, {1, 1}},
       [](auto& t) {
         t.press(1, 1, 1000);
         t.release(1, 1, 1020);
         // The same double click on an end knot. Nothing may be reported, not even an unchanged
         // list.
         t.press(1, 1, 1150);
         t.release(1, 1, 1170);
       },
       std::nullopt},
      {"a drag after the release moves nothing",
       {{0, 0}, {0.5, 0.7}, {1, 1}},
       [](auto& t) {
         t.press(0.5, 0.7, 1000);
         // A press and release on a knot without movement reports nothing and ends the drag, so
         // the later motion has no knot to move.
         t.release(0.5, 0.7, 1020);
         testing::PointerEvents(*t.editor_).drag(t.wx(0.3), t.wy(0.3), 1100);
         testing::settle();
       },
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the reports of the previous case, which would otherwise count for this one.
    reports_.clear();
    build(c.points);
    c.gesture(*this);
    if (!c.last) {
      // The message is built only when the check fails, so back() is not called on an empty list.
      EXPECT_TRUE(reports_.empty()) << show(reports_.back());
      continue;
    }
    ASSERT_FALSE(reports_.empty());
    expectKnots(reports_.back(), *c.last, c.name);
    // The widget's own state must agree with what it told its owner.
    expectKnots(editor_->knots(), *c.last, c.name);
  }
}

}  // namespace
}  // namespace tandrel
