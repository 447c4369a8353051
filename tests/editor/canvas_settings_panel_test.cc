/*
 * Drives the canvas settings panel in a GTK test window over a real timeline controller, and
 * compares what the widgets show with what the controller stores. A test calls open() to build a
 * fresh controller and window for one composition, then show() to put panels into that window.
 * Panels are searched by widget name, and a handler on the fixture's messenger records chooser
 * requests and gives back the answer the test has set. Undo counts tell which changes form one
 * step, and a clock moved by hand sets the time between them.
 */
#include "editor/ui/inspector/canvas_settings_panel.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "color/ui/color_swatch_view.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_field_row.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/value_entry.h"
#include "core/method_channel.h"
#include "l10n/current_texts.h"
#include "support/manual_clock.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "timeline/editor_snapshot.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::background;
using testing::seg;
using testing::withOwn;

// A missing name and a widget of another type both give a null pointer after the cast, so both
// throw here with the name instead of leaving the test to dereference null.
template <class T>
T& named(Gtk::Widget& root, const std::string& name) {
  auto* widget = dynamic_cast<T*>(testing::findWidgetByName(root, name));
  if (widget == nullptr) throw std::runtime_error("no widget " + name);
  return *widget;
}

// Panels over a controller of two segments in a test window, with a file
// chooser whose answers the test sets.
class CanvasSettingsPanelTest : public ::testing::Test {
 protected:
  CanvasSettingsPanelTest() {
    testing::ensureThemedGtk();
    // The channel object is a temporary, so the handler has to live on in messenger_ for later
    // requests to reach it. It reads chooserAnswer_ at call time, which lets a test change the
    // answer between two clicks.
    MethodChannel(messenger_, channels::kFileChooser, ChannelSide::platform)
        .setMethodCallHandler([this](const std::string& method, const nlohmann::json& args) {
          chooserCalls_.push_back({method, args});
          return chooserAnswer_;
        });
  }

  // A new window over a controller of two segments in a reel framed by mode.
  void open(const ReelComposition& composition, ReframeMode mode = ReframeMode::center) {
    window_.reset();  // the panels go before their controller
    Reel reel = testing::reelOf({seg("s1", 0, 4000), seg("s2", 4000, 8000)});
    reel.reframe = mode;
    controller_ = std::make_unique<TimelineController>(std::make_shared<testing::FakeReelStore>(),
                                                       EditorSnapshot{reel, composition}, clock_);
    window_.emplace(480, 720);
  }

  // The panels, one above the other, shown in the window.
  std::vector<CanvasSettingsPanel*> show(const std::vector<std::optional<std::string>>& targets) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    std::vector<CanvasSettingsPanel*> panels;
    for (const auto& target : targets) {
      // A nullopt target makes a panel for the reel itself. The panels are managed by their
      // container, so the returned pointers are borrowed and die with the window at the next
      // open().
      panels.push_back(Gtk::make_managed<CanvasSettingsPanel>(*controller_, target, messenger_));
      column->pack_start(*panels.back(), Gtk::PACK_SHRINK);
    }
    window_->show(*column);
    return panels;
  }

  static std::string shownFill(CanvasSettingsPanel& panel) {
    return named<DropdownBox>(panel, "canvas-fill").combo().get_active_text();
  }
  // Mapped is stricter than visible: a visible row inside a hidden parent is not mapped. A row
  // that does not exist counts as not shown, so a panel may hide a row or leave it out.
  static bool shows(CanvasSettingsPanel& panel, const std::string& name) {
    auto* widget = testing::findWidgetByName(panel, name);
    return widget != nullptr && widget->get_mapped();
  }
  std::optional<CanvasBackground> own(const std::string& id) const {
    return controller_->composition().segmentSettings(id).canvasBackground;
  }

  Messenger messenger_;
  std::vector<std::pair<std::string, nlohmann::json>> chooserCalls_;
  // Null plays the part of a cancelled dialog; a chosen file is an object with path and name.
  nlohmann::json chooserAnswer_ = nullptr;
  std::shared_ptr<testing::ManualClock> clock_ = std::make_shared<testing::ManualClock>();
  std::unique_ptr<TimelineController> controller_;
  // Declared last so that it is destroyed first: the panels in it refer to the controller and the
  // messenger above.
  std::optional<testing::TestWindow> window_;
};

TEST_F(CanvasSettingsPanelTest, RowsFollowTheTargetAndTheBackground) {
  const auto& texts = currentTexts();
  struct Case {
    const char* what;
    std::optional<std::string> target;
    ReelComposition composition;
    ReframeMode mode;
    std::string fill;
    bool colorField, imageRow, slider;
    std::string sliderLabel;
    bool applyToAll;
  };
  const ReelComposition plain;
  const auto ownImage = withOwn(plain, "s2", background(CanvasFill::image, 20, "C:\\pics\\bg.png"));
  // Neither reel row stores a background for the reel, so the mode decides what it shows: fitBlur
  // gives blur with a slider labelled as strength, center gives colour without a slider.
  // Apply-to-all shows for both segment rows, but for the reel only in the last row, where s2 has
  // a background of its own.
  const std::vector<Case> cases{
      {"segment following the reel", "s1", plain, ReframeMode::fitBlur,
       texts.backgroundSameAsReel(), false, false, false, "", true},
      {"segment with its own picture", "s2", ownImage, ReframeMode::center, texts.image(), false,
       true, true, texts.blur(), true},
      {"fitBlur reel without a default", std::nullopt, plain, ReframeMode::fitBlur, texts.blur(),
       true, false, true, texts.strength(), false},
      {"reel with a segment of its own", std::nullopt, ownImage, ReframeMode::center, texts.color(),
       true, false, false, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open(c.composition, c.mode);
    auto& panel = *show({c.target})[0];
    EXPECT_EQ(shownFill(panel), c.fill);
    EXPECT_EQ(shows(panel, "canvas-background-color"), c.colorField);
    EXPECT_EQ(shows(panel, "canvas-image"), c.imageRow);
    EXPECT_EQ(shows(panel, "canvas-blur"), c.slider);
    if (c.slider) {
      EXPECT_EQ(named<LabeledSlider>(panel, "canvas-blur").label().get_text(), c.sliderLabel);
    }
    EXPECT_EQ(shows(panel, "canvas-apply-to-all"), c.applyToAll);
  }
  // The picture's file name, whichever separator the path uses.
  open(ownImage);
  auto& segment = *show({"s2"})[0];
  EXPECT_EQ(named<Gtk::Label>(segment, "canvas-image-name").get_text(), "bg.png");
  EXPECT_EQ(named<LabeledSlider>(segment, "canvas-blur").numberBox().get_text(), "20");
  // Only the segment level offers following the reel.
  const auto& combo = named<DropdownBox>(segment, "canvas-fill").combo();
  EXPECT_EQ(combo.get_model()->children().size(), 4u);
  // A path long enough to live on the heap (the name is read from it).
  open(withOwn(plain, "s2",
               background(CanvasFill::image, 20, "/home/someone/Pictures/holiday/backdrop.png")));
  EXPECT_EQ(named<Gtk::Label>(*show({"s2"})[0], "canvas-image-name").get_text(), "backdrop.png");
}

TEST_F(CanvasSettingsPanelTest, ChoosingImageAsksForAPictureAndCancellingKeepsTheFill) {
  open(withOwn({}, "s1", background(CanvasFill::blur, 30)));
  auto& panel = *show({"s1"})[0];
  auto& fill = named<DropdownBox>(panel, "canvas-fill");

  // No picture yet: the chooser opens; cancelling stores nothing and the
  // dropdown goes back to the stored fill.
  fill.combo().set_active_text(currentTexts().image());
  ASSERT_EQ(chooserCalls_.size(), 1u);
  EXPECT_EQ(chooserCalls_[0].first, "openFile");
  EXPECT_EQ(chooserCalls_[0].second["acceptedTypeGroups"],
            (nlohmann::json{{{"label", currentTexts().image()},
                             {"extensions", {"png", "jpg", "jpeg", "webp"}}}}));
  EXPECT_EQ(own("s1"), background(CanvasFill::blur, 30));
  EXPECT_FALSE(controller_->canUndo());
  // The dropdown is read without settle(), so it must already be back on blur when the choice
  // returns. A combo box signals a change only when its active entry changes, so the second choice
  // of image below works only from another entry.
  EXPECT_EQ(shownFill(panel), currentTexts().blur());
  EXPECT_FALSE(shows(panel, "canvas-image"));

  // A chosen picture becomes the fill, and its row shows the file name.
  chooserAnswer_ = {{"path", "C:\\pics\\bg.png"}, {"name", "bg.png"}};
  fill.combo().set_active_text(currentTexts().image());
  // The strength of 30 carries over from the blur fill; the choice changes only the fill and the
  // path.
  EXPECT_EQ(own("s1"), background(CanvasFill::image, 30, "C:\\pics\\bg.png"));
  testing::settle();
  EXPECT_EQ(shownFill(panel), currentTexts().image());
  ASSERT_TRUE(shows(panel, "canvas-image"));
  EXPECT_EQ(named<Gtk::Label>(panel, "canvas-image-name").get_text(), "bg.png");
  EXPECT_EQ(named<LabeledSlider>(panel, "canvas-blur").label().get_text(), currentTexts().blur());

  // The row's folder button asks again; cancelling keeps the picture.
  chooserAnswer_ = nullptr;
  const auto steps = controller_->undoCount();
  named<Gtk::Button>(panel, "canvas-choose-image").clicked();
  EXPECT_EQ(chooserCalls_.size(), 3u);
  EXPECT_EQ(own("s1"), background(CanvasFill::image, 30, "C:\\pics\\bg.png"));
  EXPECT_EQ(controller_->undoCount(), steps);
}

TEST_F(CanvasSettingsPanelTest, ATypedBlurIsStoredAsAWholeNumber) {
  open(withOwn({}, "s1", background(CanvasFill::blur, 45)));
  auto& panel = *show({"s1"})[0];
  // has_focus() is true only in a window that itself holds the input focus, so the window is
  // activated before the box is focused.
  testing::activateWindow(window_->window());
  auto& box = named<LabeledSlider>(panel, "canvas-blur").numberBox();
  box.grab_focus();
  testing::settle();
  ASSERT_TRUE(box.has_focus());
  box.set_text("37.6");
  box.activate();  // leaving the box commits
  testing::settle();
  // 37.6 is rounded to the nearest whole number; cutting off the fraction would store 37. The box
  // then shows the stored 38 in place of the typed text.
  EXPECT_EQ(own("s1"), background(CanvasFill::blur, 38));
  EXPECT_EQ(box.get_text(), "38");
}

TEST_F(CanvasSettingsPanelTest, EveryPanelRedrawsAfterACommit) {
  ReelComposition composition = withOwn({}, "s1", background(CanvasFill::blur, 70));
  composition = withOwn(composition, "s2", background(CanvasFill::color, 10));
  open(composition);
  auto panels = show({"s1", std::nullopt});
  auto& segment = *panels[0];
  auto& reel = *panels[1];
  EXPECT_EQ(shownFill(reel), currentTexts().color());
  ASSERT_TRUE(shows(reel, "canvas-apply-to-all"));

  // Applying to all from the segment: the reel takes the segment's blur,
  // the segment follows the reel, and nothing is left to apply at reel level.
  auto* apply =
      testing::findWidgets<Gtk::Button>(named<Gtk::Widget>(segment, "canvas-apply-to-all"))[0];
  apply->clicked();
  testing::settle();
  EXPECT_EQ(controller_->composition().canvasBackground, background(CanvasFill::blur, 70));
  // s2 loses its colour background as well, though the click came from the panel of s1.
  EXPECT_FALSE(own("s1"));
  EXPECT_FALSE(own("s2"));
  EXPECT_EQ(shownFill(segment), currentTexts().backgroundSameAsReel());
  EXPECT_FALSE(shows(segment, "canvas-blur"));
  EXPECT_EQ(shownFill(reel), currentTexts().blur());
  EXPECT_EQ(named<LabeledSlider>(reel, "canvas-blur").numberBox().get_text(), "70");
  EXPECT_FALSE(shows(reel, "canvas-apply-to-all"));

  // The reel's colour field commits the chosen colour; undo redraws too.
  auto& picker = named<ColorSwatchField>(reel, "canvas-background-color").picker();
  picker.tiles()[0]->clicked();
  EXPECT_EQ(controller_->composition().backgroundColor, 0xFFFFFFFF);
  EXPECT_EQ(picker.value(), 0xFFFFFFFFu);
  controller_->undo();
  EXPECT_EQ(picker.value(), 0xFF000000u);
  // This second undo reverses the apply-to-all: s1 shows its blur again and the reel once more has
  // segments to apply to, so the action was one step.
  controller_->undo();
  EXPECT_EQ(shownFill(segment), currentTexts().blur());
  EXPECT_TRUE(shows(reel, "canvas-apply-to-all"));
}

TEST_F(CanvasSettingsPanelTest, PicturesChosenWithin800MsOnOneTargetAreOneUndoStep) {
  for (const std::optional<std::string>& target :
       {std::optional<std::string>("s1"), std::optional<std::string>()}) {
    SCOPED_TRACE(target.value_or("reel"));
    // Both levels start with a picture, so picture() can dereference either background, also after
    // the last undo.
    ReelComposition composition =
        withOwn({}, "s1", background(CanvasFill::image, 30, "/pics/a.png"));
    composition.canvasBackground = background(CanvasFill::image, 30, "/pics/a.png");
    open(composition);
    auto& panel = *show({target})[0];
    auto picture = [&] {
      return target ? own("s1")->imagePath : controller_->composition().canvasBackground->imagePath;
    };
    auto choose = [&](const std::string& path) {
      chooserAnswer_ = {{"path", path}, {"name", path.substr(path.rfind('/') + 1)}};
      named<Gtk::Button>(panel, "canvas-choose-image").clicked();
      testing::settle();
    };
    const auto steps = controller_->undoCount();
    choose("/pics/b.png");
    // From b to c is 300 ms, inside the 800, so c joins the step of b. From c to d is 900 ms, so d
    // starts a new step. The first undo therefore goes from d to c, and the second skips b and
    // lands on a.
    clock_->advance(300);
    choose("/pics/c.png");
    EXPECT_EQ(picture(), "/pics/c.png");
    EXPECT_EQ(controller_->undoCount(), steps + 1);
    clock_->advance(900);
    choose("/pics/d.png");
    EXPECT_EQ(controller_->undoCount(), steps + 2);
    controller_->undo();
    EXPECT_EQ(picture(), "/pics/c.png");
    controller_->undo();
    EXPECT_EQ(picture(), "/pics/a.png");
  }
}

}  // namespace
}  // namespace tandrel
