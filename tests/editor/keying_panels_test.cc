/*
 * Tests the chroma key and mask panels through their own controls. Each test shows a panel inside
 * a fixture that plays the owner: the panel's callback stores the new value, notes its change key
 * and sets the value back on the panel. Checks then compare three things, the stored value, the
 * list of change keys and what the panel displays. An empty optional means that the effect is off,
 * and the panel hides its rows for it.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <optional>
#include <string>
#include <vector>

#include "controls/ui/choice_chips.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/toggle_row.h"
#include "controls/ui/value_entry.h"
#include "editor/ui/reframe/chroma_key_panel.h"
#include "editor/ui/reframe/mask_panel.h"
#include "l10n/current_texts.h"
#include "panel_test_support.h"

namespace tandrel {
namespace {

// The panels keep no state: these owners store what they are sent and show
// it again, as an inspector does after its commit.
class KeyingPanelsTest : public ::testing::Test {
 protected:
  // window_ is an optional and still empty here, so GTK is set up before the first window is made
  // in the show functions.
  KeyingPanelsTest() { testing::ensureThemedGtk(); }

  ChromaKeyPanel& showChroma(std::optional<ChromaKey> key) {
    chroma = key;
    // Replaces a window shown earlier in the same test. References to the panel that was in it
    // must not be used afterwards.
    window_.emplace(420, 600);
    // chromaPanel_ gets its value only once the constructor has returned, so the callback relies
    // on not being called during construction.
    chromaPanel_ = Gtk::make_managed<ChromaKeyPanel>(
        key, [this](const std::optional<ChromaKey>& next, const std::string& changeKey) {
          chroma = next;
          keys.push_back(changeKey);
          // Closes the loop: without this the panel would go on showing the old value, since it
          // does not keep the change itself.
          chromaPanel_->setValue(next);
        });
    window_->show(*chromaPanel_);
    return *chromaPanel_;
  }

  MaskPanel& showMask(std::optional<PowerWindow> m) {
    mask = m;
    window_.emplace(420, 700);
    // Same round trip as for the chroma key: store, record the change key, show again.
    maskPanel_ = Gtk::make_managed<MaskPanel>(
        m, [this](const std::optional<PowerWindow>& next, const std::string& changeKey) {
          mask = next;
          keys.push_back(changeKey);
          maskPanel_->setValue(next);
        });
    window_->show(*maskPanel_);
    return *maskPanel_;
  }

  // Enter commits the typed text. A window must be showing, as window_ is dereferenced without a
  // check.
  void type(Gtk::Entry& entry, const std::string& text) {
    testing::typeAndEnter(window_->window(), entry, text);
  }

  std::optional<testing::TestWindow> window_;
  ChromaKeyPanel* chromaPanel_ = nullptr;
  MaskPanel* maskPanel_ = nullptr;
  std::optional<ChromaKey> chroma;
  std::optional<PowerWindow> mask;
  // Change keys in the order the panel sent them, one per change, so a surplus or missing callback
  // shows up as a different list.
  std::vector<std::string> keys;
};

TEST_F(KeyingPanelsTest, ChromaKeyOffAndOnRestoresTheDefaults) {
  ChromaKey custom;
  // The colour of the blue chip, which is how the panel can tell which chip to mark; similarity is
  // set away from the default to see whether it returns.
  custom.color = 0xFF0047BB;
  custom.similarity = 0.4;
  auto& panel = showChroma(custom);
  // The address is kept to check further down that the rows are hidden and shown again, not
  // rebuilt.
  auto* similarity = &panel.similarityRow();
  EXPECT_TRUE(similarity->get_mapped());
  EXPECT_EQ(panel.chips().selected(), ChromaChip::blue);

  panel.enabledRow().toggle().set_active(false);
  testing::settle();
  EXPECT_EQ(chroma, std::nullopt);
  EXPECT_FALSE(similarity->get_mapped());
  panel.enabledRow().toggle().set_active(true);
  testing::settle();
  // Switching off drops the custom key for good: blue and 0.4 do not come back, and the green
  // default takes their place.
  EXPECT_EQ(chroma, defaultChromaKey());
  EXPECT_EQ(panel.chips().selected(), ChromaChip::green);
  EXPECT_EQ(keys, (std::vector<std::string>{"on", "on"}));
  // The same rows, shown again in place.
  EXPECT_EQ(&panel.similarityRow(), similarity);
  EXPECT_TRUE(similarity->get_mapped());
}

TEST_F(KeyingPanelsTest, AColourSetElsewhereSelectsNoChipAndTheSlidersStillWork) {
  ChromaKey custom;
  // Matches none of the chips, as a colour picked by other means would.
  custom.color = 0xFF123456;
  auto& panel = showChroma(custom);
  EXPECT_EQ(panel.chips().selected(), std::nullopt);
  // Checks the buttons themselves too, because a chip could stay pressed while the group reports
  // no selection.
  for (const ChromaChip chip : kChromaChips) EXPECT_FALSE(panel.chips().chipOf(chip)->get_active());

  type(panel.similarityRow().numberBox(), "0.3");
  type(panel.featherRow().numberBox(), "0.9");  // clamped to 0.3
  panel.spillRow().toggle().set_active(false);
  // The optional must hold a value before the lines below read through it.
  ASSERT_TRUE(chroma);
  // The slider and switch edits copy the whole key and replace one field, so the unlisted colour
  // survives them.
  EXPECT_EQ(chroma->color, 0xFF123456);
  EXPECT_DOUBLE_EQ(chroma->similarity, 0.3);
  EXPECT_DOUBLE_EQ(chroma->blend, 0.3);
  EXPECT_FALSE(chroma->despill);
  EXPECT_EQ(keys, (std::vector<std::string>{"sim", "blend", "spill"}));

  // A chip replaces the colour only, and shows chosen.
  panel.chips().chipOf(ChromaChip::studioGreen)->clicked();
  // The chip's own colour is stored, while the similarity typed before stays at 0.3.
  EXPECT_EQ(chroma->color, 0xFF00B140);
  EXPECT_DOUBLE_EQ(chroma->similarity, 0.3);
  EXPECT_EQ(keys.back(), "color");
  EXPECT_EQ(panel.chips().selected(), ChromaChip::studioGreen);
}

TEST_F(KeyingPanelsTest, MaskShapesKeepHiddenValuesAndNoneStartsOver) {
  PowerWindow sized = defaultMask();
  // Width and height differ from the default mask, so a reset to defaults by mistake would be
  // noticed.
  sized.w = 1.2;
  sized.h = 0.3;
  auto& panel = showMask(sized);
  auto& shape = panel.shapeRow();
  auto* width = &panel.valueRow(MaskValue::width);
  auto* height = &panel.valueRow(MaskValue::height);
  EXPECT_TRUE(width->get_mapped());
  EXPECT_EQ(width->numberBox().get_text(), "1.20");

  // rect -> line hides width and height but keeps them.
  shape.combo().set_active(3);
  testing::settle();
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->shape, MaskShape::line);
  EXPECT_DOUBLE_EQ(mask->w, 1.2);
  EXPECT_FALSE(width->get_mapped());
  EXPECT_FALSE(height->get_mapped());
  EXPECT_TRUE(panel.valueRow(MaskValue::angle).get_mapped());
  // Back to rect: the same rows with the same values.
  shape.combo().set_active(1);
  testing::settle();
  // Comparing the whole mask shows that the detour through the line shape changed no field, hidden
  // ones included.
  EXPECT_EQ(*mask, sized);
  EXPECT_EQ(&panel.valueRow(MaskValue::width), width);
  EXPECT_TRUE(width->get_mapped());
  EXPECT_EQ(width->numberBox().get_text(), "1.20");

  // "None" clears; a shape afterwards starts from the default mask.
  shape.combo().set_active(0);
  testing::settle();
  EXPECT_EQ(mask, std::nullopt);
  EXPECT_FALSE(panel.valueRow(MaskValue::x).get_mapped());
  // With no mask left there is nothing to keep: the ellipse has the default size and not the 1.2
  // by 0.3 from before.
  shape.combo().set_active(2);
  testing::settle();
  PowerWindow ellipse = defaultMask();
  ellipse.shape = MaskShape::ellipse;
  EXPECT_EQ(mask, ellipse);
  // Four picks in the combo and four entries: setting the value back on the panel does not fire
  // the callback again.
  EXPECT_EQ(keys, (std::vector<std::string>{"shape", "shape", "shape", "shape"}));

  // Each slider replaces its one value; rotation shows degrees.
  keys.clear();
  // Rotation stops at -180, and the box is rewritten with the limited value instead of keeping the
  // typed -200.
  type(panel.valueRow(MaskValue::angle).numberBox(), "-200");
  EXPECT_DOUBLE_EQ(mask->angle, -180);
  EXPECT_EQ(panel.valueRow(MaskValue::angle).numberBox().get_text(), "-180°");
  type(panel.valueRow(MaskValue::x).numberBox(), "0.25");
  panel.invertRow().toggle().set_active(true);
  EXPECT_DOUBLE_EQ(mask->x, 0.25);
  EXPECT_TRUE(mask->inverted);
  // Still the default width, so the edits to angle, position and invert left the other fields
  // alone.
  EXPECT_DOUBLE_EQ(mask->w, 0.6);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "x", "inv"}));
}

TEST_F(KeyingPanelsTest, TabReachesEveryControl) {
  auto& chromaPanel = showChroma(defaultChromaKey());
  // The stops are gathered from the window as it is now, with the key enabled so that its rows are
  // visible and can take focus.
  auto stops = testing::tabStops(window_->window(), 30);
  for (Gtk::Widget* control : std::vector<Gtk::Widget*>{
           &chromaPanel.enabledRow().toggle(), chromaPanel.chips().chipOf(ChromaChip::green),
           chromaPanel.chips().chipOf(ChromaChip::blue), &chromaPanel.similarityRow().slider(),
           &chromaPanel.similarityRow().numberBox(), &chromaPanel.featherRow().numberBox(),
           &chromaPanel.spillRow().toggle()}) {
    EXPECT_TRUE(testing::reaches(stops, *control)) << control->get_name();
  }
  // A chip activates with Space.
  chromaPanel.chips().chipOf(ChromaChip::blue)->grab_focus();
  testing::settle();
  testing::tapKey(window_->window(), GDK_KEY_space);
  testing::settle();
  ASSERT_TRUE(chroma);
  EXPECT_EQ(chroma->color, chipColor(ChromaChip::blue));

  // A new window replaces the chroma one, so the tab stops are collected again and the old panel
  // is not used any more.
  auto& maskPanel = showMask(defaultMask());
  stops = testing::tabStops(window_->window(), 40);
  std::vector<Gtk::Widget*> controls{&maskPanel.shapeRow().combo(),
                                     &maskPanel.invertRow().toggle()};
  // The default mask is a rectangle, the shape that shows width and height as well, so all these
  // rows can be reached. Each value offers two stops, its slider and its number box.
  for (MaskValue v : {MaskValue::x, MaskValue::y, MaskValue::width, MaskValue::height,
                      MaskValue::angle, MaskValue::feather}) {
    controls.push_back(&maskPanel.valueRow(v).slider());
    controls.push_back(&maskPanel.valueRow(v).numberBox());
  }
  for (Gtk::Widget* control : controls) {
    EXPECT_TRUE(testing::reaches(stops, *control)) << control->get_name();
  }
}

}  // namespace
}  // namespace tandrel
