// The node inspector of the colour studio over a real timeline controller:
// the controls of each operation kind, their keys and undo steps, the mask
// section and its edits.
#include "editor/ui/color/grade_node_inspector.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "color/grade_node_labels.h"
#include "color/mask_edits.h"
#include "color/ui/color_wheel_control.h"
#include "color/ui/curve_editor.h"
#include "color_test_support.h"
#include "controls/ui/choice_chips.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/range_slider.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/toggle_row.h"
#include "controls/ui/value_entry.h"
#include "core/main_loop.h"
#include "editor/ui/color/color_node_panel.h"
#include "editor_screen_fixture.h"
#include "l10n/current_texts.h"
#include "support/grade_fixtures.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "timeline/color_studio_controller.h"
#include "timeline/editor_snapshot.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::gradeNode;

// GTK 3 gives a widget that has not been laid out yet a size of 1x1, so both sides must exceed 1
// before a test may rely on positions or widths.
bool inspectorPlaced(Gtk::Widget& widget) {
  return widget.get_mapped() && widget.get_allocated_width() > 1 &&
         widget.get_allocated_height() > 1;
}

// Finds the row by its control key and moves its slider widget, so the edit takes the inspector's
// own way to a commit. The value is in stored units: 0.5 on opacity is stored as 0.5 although the
// box shows 50%. A failed ASSERT_NE leaves this helper alone; the calling test goes on.
void inspectorSlide(GradeNodeInspector& inspector, const std::string& key, double value) {
  LabeledSlider* row = inspector.slider(key);
  ASSERT_NE(row, nullptr) << key;
  testing::moveCompactSlider(row->slider(), value);
}

// The index is the zero-based row of the combo box. GTK emits no change for the row that is
// already active, so a test that expects a commit has to pick another one. The cast gives null
// both for a missing key and for a control of another type, and the assertion covers both.
void inspectorChoose(GradeNodeInspector& inspector, const std::string& key, int index) {
  auto* box = dynamic_cast<DropdownBox*>(inspector.control(key));
  ASSERT_NE(box, nullptr) << key;
  box->combo().set_active(index);
}

// Sets the opposite of the shown value, so the switch changes whatever state it was in, and a
// second call brings the first state back.
void inspectorFlip(GradeNodeInspector& inspector, const std::string& key) {
  auto* row = dynamic_cast<ToggleRow*>(inspector.control(key));
  ASSERT_NE(row, nullptr) << key;
  row->toggle().set_active(!row->value());
}

// The colour node panel (clip target) of a reel of clips s1 (0-1000 ms of
// a1) and s2 (1000-3000 ms of a1) over a real controller, inside a message
// bar host, on the fixture's manual clock.
class GradeNodeInspectorTest : public testing::EditorScreenFixture {
 protected:
  // GTK has to be ready before a test makes its first widget. The language is fixed to English
  // here, ahead of the panels that read the texts.
  GradeNodeInspectorTest() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }
  // The panel inside the window refers to the studio, and the studio to the controller, so they go
  // in that order, while the controller is still held by its member.
  ~GradeNodeInspectorTest() override {
    window_.reset();
    studio_.reset();
  }

  // Starts a fresh reel and can be called several times in a test. The old window and studio go
  // first, because they refer to the controller replaced below. Afterwards no window exists and
  // panel_ and host_ still hold old addresses, so openInspector() has to follow before widgets are
  // used.
  void openReel(const GradeGraph& s2Graph, ReelComposition composition = {}) {
    window_.reset();
    studio_.reset();
    composition = testing::withSettings(composition, "s2",
                                        [&](SegmentSettings& s) { s.gradeGraph = s2Graph; });
    // The segment times are times in the source: s2 plays a1 from 0 to 2000 ms. Since s1 fills the
    // first 1000 ms of the reel, s2 covers 1000 to 3000 ms there, and the default playhead of 1500
    // ms falls 500 ms into it.
    controller_ = std::make_shared<TimelineController>(
        std::make_shared<testing::FakeReelStore>(),
        EditorSnapshot{testing::reelOf({testing::seg("s1", 0, 1000, SegmentType::clip, "a1"),
                                        testing::seg("s2", 0, 2000, SegmentType::clip, "a1")}),
                       std::move(composition)},
        clock_);
    studio_ = std::make_unique<ColorStudioController>(*controller_);
  }
  // The panel at the playhead with node n2 selected.
  GradeNodeInspector& openInspector(int64_t playheadMs = 1500, const std::string& nodeId = "n2") {
    panel_ = Gtk::make_managed<ColorNodePanel>(container(), *studio_, playheadMs);
    host_ = Gtk::make_managed<MessageBarHost>();
    host_->add(*panel_);
    window_.emplace(460, 1400);
    window_->show(*host_);
    // The checks here are EXPECT rather than ASSERT because gtest's ASSERT macros return without a
    // value and cannot be used in a function that returns a reference.
    EXPECT_TRUE(runMainLoopUntil([&] { return inspectorPlaced(*panel_); }, 20000));
    // The inspector is asked for after the selection, since it belongs to the selected node. The
    // returned reference lives in the widget tree of window_, so it must not be used once the
    // window is reset.
    studio_->selectNode(nodeId);
    EXPECT_NE(panel_->inspector(), nullptr);
    EXPECT_TRUE(runMainLoopUntil([&] { return inspectorPlaced(*panel_->inspector()); }, 20000));
    return *panel_->inspector();
  }
  // Reads back through the studio at 1500 ms, a time inside s2, so the result is a copy from that
  // clip's graph whatever playhead the panel was opened at. An unknown id yields a default node,
  // not a failure.
  GradeNode stored(const std::string& id = "n2") const {
    for (const GradeNode& node : studio_->gradeFor(1500).nodes) {
      if (node.id == id) return node;
    }
    return {};
  }
  // True when the last commit was made under the key: a commit under it
  // joins the last undo step (the clock stands still).
  bool lastKeyWas(const std::string& key) {
    // Commits a harmless change under the key and looks at the step count. With 4 steps before, a
    // count still at 4 means the probe joined the last edit; 5 means it opened a step of its own,
    // and one undo removes it again.
    const auto before = controller_->undoCount();
    ReelComposition probe = controller_->composition();
    probe.gradeGraph = GradeGraph{{gradeNode("probe" + std::to_string(before), SharpenEffect{})}};
    controller_->commit(std::move(probe), key);
    const bool joined = controller_->undoCount() == before;
    controller_->undo();
    if (joined) {
      // The probe joined the edit: undo took both; bring the edit back.
      controller_->redo();
      // The redo brought back the edit together with the probe, so the probe's graph is taken out
      // by one more commit without a key. This presumes that the composition had no gradeGraph of
      // its own. It also means that a successful check alters the undo history: tests read
      // undoCount() again afterwards instead of reusing an older count.
      ReelComposition back = controller_->composition();
      back.gradeGraph.reset();
      controller_->commit(std::move(back));
    }
    return joined;
  }

  std::shared_ptr<TimelineController> controller_;
  std::unique_ptr<ColorStudioController> studio_;
  // Managed widgets owned by the tree inside window_. Both pointers are stale after the window is
  // reset, until openInspector() sets them anew.
  ColorNodePanel* panel_ = nullptr;
  MessageBarHost* host_ = nullptr;
  // Declared last so that it is destroyed first, before the studio and the controller its widgets
  // refer to.
  std::optional<testing::TestWindow> window_;
};

// The node under test comes second, behind a primary node n1, so an edit that landed on the first
// node instead of the selected one would leave n2 unchanged and fail the test.
GradeGraph inspectorTwoNodes(GradeOperation second, std::string label = {}) {
  GradeNode n2 = gradeNode("n2", std::move(second));
  n2.label = std::move(label);
  return GradeGraph{{gradeNode("n1", testing::brighterPrimary()), n2}};
}

TEST_F(GradeNodeInspectorTest, EachKindShowsItsControlsAndCommitsAMoveUnderItsKey) {
  PhotoMatch match;
  match.photo = "/photos/ref.jpg";
  match.strength = 1;
  // One operation kind: the control keys it must offer, a single user edit, the end of the commit
  // key that edit must use (after "grade-clip-n2-"), and a check of the node as stored afterwards.
  struct Case {
    GradeOperation op;
    std::vector<std::string> controls;
    std::function<void(GradeNodeInspector&)> move;
    std::string key;
    std::function<void(const GradeNode&)> check;
  };
  const std::vector<Case> cases = {
      {PrimaryGrade{},
       {"lift", "gamma", "gain", "ev", "ct", "pv", "sat", "temp", "tint"},
       [](GradeNodeInspector& i) { inspectorSlide(i, "ev", 1.5); },
       "ev",
       [](const GradeNode& n) { EXPECT_EQ(std::get<PrimaryGrade>(n.op).exposure, 1.5); }},
      {CurvesGrade{},
       {"channel", "curve", "hue-curve", "hc"},
       [](GradeNodeInspector& i) {
         // The click lands halfway across the square and a quarter of its side below the top. It
         // adds a knot, which leaves the stored master curve with three points.
         auto& curve = dynamic_cast<CurveEditor&>(*i.control("curve"));
         testing::PointerEvents(curve).click(curve.squareLeft() + curve.side() * 0.5,
                                             curve.squareTop() + curve.side() * 0.25, 1000);
       },
       "curve-master",
       [](const GradeNode& n) {
         const auto* points = std::get<CurvesGrade>(n.op).curves.find(CurveChannel::master);
         ASSERT_NE(points, nullptr);
         EXPECT_EQ(points->size(), 3U);
       }},
      {HslGrade{},
       {"range", "hsl-h", "hsl-s", "hsl-l"},
       [](GradeNodeInspector& i) { inspectorSlide(i, "hsl-s", 0.5); },
       "hsl-red-s",
       [](const GradeNode& n) {
         // The case clicks no range chip, so the edit goes to red, the range shown at first. The
         // range is part of the commit key as well: "hsl-red-s".
         EXPECT_EQ(std::get<HslGrade>(n.op).hsl.find(HueRange::red)->saturation, 0.5);
       }},
      {ColorSpaceTransform{},
       {"from", "ev", "roll"},
       [](GradeNodeInspector& i) { inspectorChoose(i, "from", 2); },
       "from",
       [](const GradeNode& n) {
         EXPECT_EQ(std::get<ColorSpaceTransform>(n.op).from, CameraLog::clog);
       }},
      {LutGrade{"/luts/look.cube", 1, nullptr},
       {"lut-name", "lut-choose", "k"},
       [](GradeNodeInspector& i) { inspectorSlide(i, "k", 0.25); },
       "k",
       [](const GradeNode& n) {
         // Moving the strength must keep the path, as both are fields of the same stored
         // operation.
         EXPECT_EQ(std::get<LutGrade>(n.op).path, "/luts/look.cube");
         EXPECT_EQ(std::get<LutGrade>(n.op).strength, 0.25);
       }},
      {PhotoMatchGrade{match},
       {"m"},
       [](GradeNodeInspector& i) {
         auto& panel = dynamic_cast<PhotoMatchPanel&>(*i.control("m"));
         testing::moveCompactSlider(panel.strengthRow().slider(), 0.4);
       },
       "grade-match-strength",
       [](const GradeNode& n) { EXPECT_EQ(std::get<PhotoMatchGrade>(n.op).match->strength, 0.4); }},
      {FilmLook{},
       {"stock", "k", "fade", "sh", "ss", "hh", "hs"},
       [](GradeNodeInspector& i) { inspectorChoose(i, "stock", 4); },
       "stock",
       [](const GradeNode& n) { EXPECT_EQ(std::get<FilmLook>(n.op).stock, FilmStock::mono); }},
      {GlowEffect{},
       {"th", "r", "k"},
       [](GradeNodeInspector& i) { inspectorSlide(i, "r", 0.05); },
       "r",
       [](const GradeNode& n) { EXPECT_EQ(std::get<GlowEffect>(n.op).radius, 0.05); }},
      {HalationEffect{},
       {"th", "r", "k", "hue"},
       [](GradeNodeInspector& i) { inspectorSlide(i, "hue", 30); },
       "hue",
       [](const GradeNode& n) { EXPECT_EQ(std::get<HalationEffect>(n.op).hue, 30); }},
      {GrainEffect{},
       {"k", "size"},
       [](GradeNodeInspector& i) { inspectorSlide(i, "size", 2); },
       "size",
       [](const GradeNode& n) { EXPECT_EQ(std::get<GrainEffect>(n.op).size, 2); }},
      {BlurEffect{},
       {"r"},
       [](GradeNodeInspector& i) { inspectorSlide(i, "r", 0.02); },
       "r",
       [](const GradeNode& n) { EXPECT_EQ(std::get<BlurEffect>(n.op).radius, 0.02); }},
      {SharpenEffect{},
       {"k"},
       [](GradeNodeInspector& i) { inspectorSlide(i, "k", 1.5); },
       "k",
       [](const GradeNode& n) { EXPECT_EQ(std::get<SharpenEffect>(n.op).strength, 1.5); }},
      {DenoiseEffect{},
       {"k", "temp"},
       [](GradeNodeInspector& i) { inspectorFlip(i, "temp"); },
       "temp",
       [](const GradeNode& n) { EXPECT_FALSE(std::get<DenoiseEffect>(n.op).temporal); }},
  };
  // Guards the table: adding or dropping a case fails here until the number is changed too.
  ASSERT_EQ(cases.size(), 13U);
  // These keys are expected for the whole table although no case has a mask: the rows exist from
  // the start and are merely hidden, so control() finds them.
  const std::set<std::string> maskKeys = {"mask-shape", "mask-q",  "mask-cx",
                                          "mask-qs",    "mask-ql", "mask-inv"};
  for (const Case& c : cases) {
    SCOPED_TRACE(nameOf(kindOf(c.op)));
    window_.reset();
    openReel(inspectorTwoNodes(c.op));
    GradeNodeInspector& inspector = openInspector();
    EXPECT_EQ(inspector.operationSection().title(), gradeNodeKindLabel(kindOf(c.op)));
    std::set<std::string> built;
    for (const std::string& key : c.controls) {
      EXPECT_NE(inspector.control(key), nullptr) << key;
      built.insert(key);
    }
    built.insert("opacity");
    EXPECT_NE(inspector.slider("opacity"), nullptr);
    for (const auto& key : maskKeys) EXPECT_NE(inspector.control(key), nullptr) << key;
    // No control of another kind.
    for (const auto& key : {"ev", "k", "r", "stock", "from", "curve", "hsl-s", "size", "temp"}) {
      // Keys the kind owns are skipped, the rest of the sample must be absent. For blur, which
      // owns "r", the keys "ev", "k" and "stock" among others have to give null.
      if (!built.contains(key)) {
        EXPECT_EQ(inspector.control(key), nullptr) << key;
      }
    }
    const auto undoBefore = controller_->undoCount();
    c.move(inspector);
    testing::settle();
    EXPECT_EQ(controller_->undoCount(), undoBefore + 1);
    c.check(stored());
    // Comes last in the round because lastKeyWas() commits and undoes on the same controller,
    // which would disturb the step count and the stored node checked above.
    EXPECT_TRUE(lastKeyWas("grade-clip-n2-" + c.key)) << c.key;
  }
}

TEST_F(GradeNodeInspectorTest, UndoStepsResetsTitlesAndShownValues) {
  PrimaryGrade outOfRange;
  outOfRange.exposure = 5;
  openReel(inspectorTwoNodes(outOfRange, "Skin"));
  GradeNodeInspector& inspector = openInspector();
  EXPECT_EQ(inspector.operationSection().title(),
            gradeNodeKindLabel(GradeNodeKind::primary) + " · Skin");
  // The pointer is kept to compare it after later commits: a row that was rebuilt would have
  // another address.
  LabeledSlider* ev = inspector.slider("ev");
  ASSERT_NE(ev, nullptr);
  EXPECT_EQ(ev->model().config().value, 3) << "shown clamped to the range";
  EXPECT_EQ(ev->numberBox().get_text(), "3.00");

  // Contrast moves: exposure stays stored outside the range.
  const auto start = controller_->undoCount();
  inspectorSlide(inspector, "ct", 1.2);
  inspectorSlide(inspector, "ct", 1.4);
  EXPECT_EQ(controller_->undoCount(), start + 1) << "one drag, one step";
  // The slider shows 3 for the stored 5. A contrast edit must write contrast alone; writing back
  // the shown values would turn the exposure into 3.
  EXPECT_EQ(std::get<PrimaryGrade>(stored().op).exposure, 5);
  EXPECT_EQ(std::get<PrimaryGrade>(stored().op).contrast, 1.4);
  EXPECT_EQ(inspector.slider("ev"), ev) << "rows keep their widgets across commits";
  inspectorSlide(inspector, "ev", 1);
  inspectorSlide(inspector, "ev", 1.5);
  EXPECT_EQ(controller_->undoCount(), start + 2) << "exposure is a step of its own";
  // Contrast again, but the last step now belongs to exposure, so this move cannot join the
  // earlier contrast step and the count goes from 2 to 3 above the start.
  inspectorSlide(inspector, "ct", 1.1);
  EXPECT_EQ(controller_->undoCount(), start + 3);

  // Reset right after a drag is a step of its own.
  ASSERT_NE(inspector.operationSection().resetButton(), nullptr);
  inspector.operationSection().resetButton()->clicked();
  EXPECT_EQ(controller_->undoCount(), start + 4);
  EXPECT_EQ(stored().op, GradeOperation(PrimaryGrade{}));
  EXPECT_EQ(stored().label, "Skin");
  // Undoing the reset returns to the state right before it, with the contrast of 1.1 from the last
  // drag. Had the reset joined that drag, the undo would have gone back to 1.4.
  controller_->undo();
  EXPECT_EQ(std::get<PrimaryGrade>(stored().op).contrast, 1.1);

  // Opacity with its own key.
  inspectorSlide(inspector, "opacity", 0.5);
  EXPECT_EQ(stored().opacity, 0.5);
  EXPECT_EQ(inspector.slider("opacity")->numberBox().get_text(), "50%");
  EXPECT_TRUE(lastKeyWas("grade-clip-n2-opacity"));
}

TEST_F(GradeNodeInspectorTest, KindDetails) {
  // A LUT's reset clears its path and strength.
  openReel(inspectorTwoNodes(LutGrade{"/luts/a.cube", 0.3, nullptr}));
  {
    GradeNodeInspector& inspector = openInspector();
    // The row shows the file name without its directory.
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(inspector.control("lut-name"))->get_text(), "a.cube");
    inspector.operationSection().resetButton()->clicked();
    EXPECT_EQ(stored().op, GradeOperation(LutGrade{}));
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(inspector.control("lut-name"))->get_text(),
              currentTexts().noLut());
  }

  // An empty hue curve shows flat and stays empty until edited.
  window_.reset();
  openReel(inspectorTwoNodes(CurvesGrade{}));
  {
    GradeNodeInspector& inspector = openInspector();
    auto& hue = dynamic_cast<CurveEditor&>(*inspector.control("hc"));
    EXPECT_EQ(hue.knots(), (CurvePoints{{0, 0.5}, {1, 0.5}}));
    // Editing another property must not store the flat line that is shown in place of the empty
    // curve.
    inspectorSlide(inspector, "opacity", 0.9);
    EXPECT_TRUE(std::get<CurvesGrade>(stored().op).hueVsHue.empty());
    dynamic_cast<SegmentedChoice<int>&>(*inspector.control("hue-curve")).segmentOf(1)->clicked();
    EXPECT_EQ(inspector.hueCurve(), 1);
    // The same editor widget serves the newly chosen curve, so the reference taken before the
    // switch still holds. The click adds a knot between the two flat end points, which makes
    // three, and it must reach hueVsSat while hueVsHue stays empty.
    testing::PointerEvents(hue).click(hue.squareLeft() + hue.side() * 0.5,
                                      hue.squareTop() + hue.side() * 0.2, 1000);
    testing::settle();
    const CurvesGrade curves = std::get<CurvesGrade>(stored().op);
    EXPECT_TRUE(curves.hueVsHue.empty());
    EXPECT_EQ(curves.hueVsSat.size(), 3U);
    EXPECT_TRUE(lastKeyWas("grade-clip-n2-hc1"));
  }

  // Blue saturation on a map without blue is stored as (0, s, 0).
  window_.reset();
  HslGrade hsl;
  hsl.hsl = HslShifts{{{HueRange::red, HslShift{5, 0.1, 0.2}}}};
  openReel(inspectorTwoNodes(hsl));
  {
    GradeNodeInspector& inspector = openInspector();
    dynamic_cast<ChoiceChips<HueRange>&>(*inspector.control("range"))
        .chipOf(HueRange::blue)
        ->clicked();
    EXPECT_EQ(inspector.hueRange(), HueRange::blue);
    EXPECT_EQ(inspector.slider("hsl-h")->model().config().value, 0);
    inspectorSlide(inspector, "hsl-s", -0.4);
    // Held in a local copy because find() gives pointers into the map, and stored() returns a
    // temporary.
    const HslGrade grade = std::get<HslGrade>(stored().op);
    const auto& shifts = grade.hsl;
    EXPECT_EQ(*shifts.find(HueRange::blue), (HslShift{0, -0.4, 0}));
    EXPECT_EQ(*shifts.find(HueRange::red), (HslShift{5, 0.1, 0.2}));
    EXPECT_TRUE(lastKeyWas("grade-clip-n2-hsl-blue-s"));
  }

  // Film stocks: four fixed names and the localized mono.
  window_.reset();
  openReel(inspectorTwoNodes(FilmLook{}));
  {
    GradeNodeInspector& inspector = openInspector();
    auto& stock = dynamic_cast<DropdownBox&>(*inspector.control("stock"));
    // The order of the rows matters as much as their texts, since a choice is made by row index:
    // row 4 is the mono stock.
    auto model = stock.combo().get_model();
    std::vector<std::string> labels;
    for (const auto& row : model->children()) {
      Glib::ustring text;
      row.get_value(0, text);
      labels.push_back(text);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Print 2383", "Eterna", "Bleach bypass",
                                                "Teal & Orange", currentTexts().filmStockMono()}));
  }
}

// ---- mask section

NodeMask inspectorKeyedRect(std::vector<WindowKeyframe> keys) {
  NodeMask mask;
  // The window carries the shape and the angle, while the keyframes carry the place over time.
  // Their first number is the time in milliseconds within the clip, not on the reel.
  mask.window = shapeDefaultWindow(MaskShape::rect);
  mask.keyframes = std::move(keys);
  return mask;
}

TEST_F(GradeNodeInspectorTest, MaskEditsAtTheClipsLocalTime) {
  GradeNode n2 = gradeNode("n2", PrimaryGrade{});
  n2.mask = inspectorKeyedRect({{0, 0.2, 0.5, 0.4, 0.4}, {1000, 0.6, 0.5, 0.4, 0.4}});
  openReel(GradeGraph{{gradeNode("n1", PrimaryGrade{}), n2}});
  // s2 starts at 1000 ms: the playhead 1500 is 500 ms into it.
  GradeNodeInspector& inspector = openInspector(1500);
  EXPECT_EQ(inspector.localTime(), 500);
  EXPECT_TRUE(inspector.maskSection().isExpanded()) << "a node with a mask opens it";
  // Halfway between the keys at 0 and 1000 ms the shown centre is 0.2 + (0.6 - 0.2) * 500 / 1000 =
  // 0.4. The tolerance allows for floating-point rounding.
  EXPECT_NEAR(inspector.slider("mask-cx")->model().config().value, 0.4, 1e-12);
  EXPECT_TRUE(inspector.keyframeNote()->get_visible());
  EXPECT_EQ(inspector.keyframeNote()->get_text(), currentTexts().windowKeyframeCount(2));
  EXPECT_TRUE(inspector.trackButton()->is_visible());

  // The angle at 500 ms keys the shown place there and turns every time.
  inspectorSlide(inspector, "mask-a", 30);
  NodeMask mask = *stored().mask;
  ASSERT_EQ(mask.keyframes.size(), 3U);
  // Keys stay in order of time, so the new one stands between those at 0 and 1000 ms. It holds the
  // interpolated place, which leaves the window where it was at that moment.
  EXPECT_EQ(mask.keyframes[1].t, 500);
  EXPECT_NEAR(mask.keyframes[1].x, 0.4, 1e-12);
  EXPECT_EQ(mask.window->angle, 30);
  EXPECT_TRUE(lastKeyWas("grade-clip-n2-mask-a"));
  EXPECT_EQ(inspector.slider("mask-a")->numberBox().get_text(), "30°");

  // Keys at 1000 and 1030 give way to one added at 1010.
  window_.reset();
  n2.mask = inspectorKeyedRect({{1000, 0.2, 0.5, 0.4, 0.4}, {1030, 0.3, 0.5, 0.4, 0.4}});
  openReel(GradeGraph{{n2}});
  // 2010 ms on the reel is 1010 ms into s2, which puts the two existing keys 10 and 20 ms away.
  // Both are close enough to be replaced rather than kept beside the new key.
  GradeNodeInspector& later = openInspector(2010);
  EXPECT_EQ(later.localTime(), 1010);
  later.addKeyframeButton()->clicked();
  mask = *stored().mask;
  ASSERT_EQ(mask.keyframes.size(), 1U);
  EXPECT_EQ(mask.keyframes[0].t, 1010);
  EXPECT_TRUE(lastKeyWas("grade-clip-n2-mask-key"));
  // Clearing drops the keys and leaves the window, so the mask itself remains. The note and the
  // clear button have nothing left to refer to and hide.
  later.clearKeyframesButton()->clicked();
  EXPECT_TRUE(stored().mask->keyframes.empty());
  EXPECT_FALSE(later.keyframeNote()->get_visible());
  EXPECT_FALSE(later.clearKeyframesButton()->is_visible());

  // The shape none drops window and keys; without a qualifier no mask is left.
  inspectorChoose(later, "mask-shape", 0);
  EXPECT_FALSE(stored().mask);
  EXPECT_TRUE(lastKeyWas("grade-clip-n2-mask-shape"));
  EXPECT_FALSE(later.windowControls()->get_visible());
  EXPECT_FALSE(later.maskSection().resetButton()->get_visible());
}

TEST_F(GradeNodeInspectorTest, QualifierRowsAndClearingTheMask) {
  openReel(inspectorTwoNodes(GlowEffect{}));
  GradeNodeInspector& inspector = openInspector();
  EXPECT_FALSE(inspector.maskSection().isExpanded());
  EXPECT_FALSE(inspector.qualifierControls()->get_visible());

  inspectorFlip(inspector, "mask-q");
  ASSERT_TRUE(stored().mask);
  EXPECT_EQ(stored().mask->qualifier, defaultQualifier());
  // Switching the qualifier on creates a mask without a window: the two parts are independent, and
  // either one is enough for a mask to exist.
  EXPECT_FALSE(stored().mask->window);
  EXPECT_TRUE(lastKeyWas("grade-clip-n2-mask-q"));
  EXPECT_TRUE(inspector.qualifierControls()->get_visible());
  EXPECT_TRUE(inspector.spatialNote()->get_visible()) << "glow is a spatial node";

  // The saturation range reports both ends.
  auto& saturation = dynamic_cast<RangeSlider&>(*inspector.control("mask-qs"));
  EXPECT_EQ(saturation.low(), 0.1);
  EXPECT_EQ(saturation.high(), 1.0);
  // The rows have only just become visible. The thumb positions follow from the allocated width,
  // so the click has to wait for the layout.
  ASSERT_TRUE(runMainLoopUntil([&] { return inspectorPlaced(saturation); }, 20000));
  // A click 20 px left of the upper thumb moves that thumb and must leave the lower end at 0.1.
  // The exact upper value depends on the width of the slider, hence the bounds of 0.8 and 1.0
  // below.
  testing::PointerEvents(saturation)
      .click(saturation.thumbX(1) - 20, saturation.get_allocated_height() / 2.0, 1000);
  testing::settle();
  const ColorQualifier q = *stored().mask->qualifier;
  EXPECT_EQ(q.satLow, 0.1);
  EXPECT_LT(q.satHigh, 1.0);
  EXPECT_GT(q.satHigh, 0.8);
  EXPECT_TRUE(lastKeyWas("grade-clip-n2-mask-qs"));

  // Picking and the matte go to the studio.
  inspector.pickButton()->clicked();
  // Picking and the matte view are states of the studio, not of the grade. The pick button works
  // as a switch: the second click below ends picking.
  EXPECT_TRUE(studio_->pickingColor());
  EXPECT_TRUE(inspector.pickHint()->get_visible());
  dynamic_cast<Gtk::CheckButton&>(*inspector.control("mask-matte")).set_active(true);
  EXPECT_TRUE(studio_->showMatte());
  inspector.pickButton()->clicked();
  EXPECT_FALSE(studio_->pickingColor());

  // Clearing the mask right after a drag is a step of its own.
  inspectorSlide(inspector, "mask-qsoft", 0.3);
  // Read after the drag and after the key checks above, which add steps of their own, so the
  // difference of 1 counts the reset alone.
  const auto before = controller_->undoCount();
  inspector.maskSection().resetButton()->clicked();
  EXPECT_EQ(controller_->undoCount(), before + 1);
  EXPECT_FALSE(stored().mask);

  // The qualifier off on a mask without window leaves no mask.
  controller_->undo();
  ASSERT_TRUE(stored().mask);
  inspectorFlip(inspector, "mask-q");
  EXPECT_FALSE(stored().mask);
}

}  // namespace
}  // namespace tandrel
