/*
 * Clicks SegmentedChoice and ChoiceChips and checks that their buttons, their selection and their
 * callbacks agree. The fixture supplies the window and chosen_, the log of reported values, while
 * activeOf reads back which buttons are down for either widget.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <optional>
#include <string>
#include <vector>

#include "controls/ui/choice_chips.h"
#include "controls/ui/segmented_choice.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

const std::vector<std::pair<int, std::string>> kChoices{{1, "One"}, {2, "Two"}, {3, "Three"}};

std::vector<int> activeValues(const std::vector<std::pair<int, Gtk::ToggleButton*>>& buttons) {
  std::vector<int> active;
  for (const auto& [value, button] : buttons) {
    if (button->get_active()) active.push_back(value);
  }
  return active;
}

template <class Widget>
std::vector<int> activeOf(Widget& widget) {
  std::vector<std::pair<int, Gtk::ToggleButton*>> buttons;
  for (const auto& [value, label] : kChoices) {
    // The branch must be chosen at compile time: the two widgets name their button accessor
    // differently, and a plain if would have to compile both calls for each.
    if constexpr (std::is_same_v<Widget, SegmentedChoice<int>>) {
      buttons.emplace_back(value, widget.segmentOf(value));
    } else {
      buttons.emplace_back(value, widget.chipOf(value));
    }
  }
  return activeValues(buttons);
}

class ChoiceWidgetsTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so this one has to stay above window_ to set up GTK
  // before the window is made.
  struct Themed {
    Themed() { testing::ensureThemedGtk(); }
  } themed_;
  testing::TestWindow window_{360, 120};
  std::vector<int> chosen_;
};

TEST_F(ChoiceWidgetsTest, SegmentsKeepOneChoiceUnlessEmptyIsAllowed) {
  auto* row = Gtk::make_managed<SegmentedChoice<int>>(
      kChoices, 2, [this](const int& v) { chosen_.push_back(v); });
  window_.show(*row);
  EXPECT_EQ(activeOf(*row), std::vector<int>{2});
  row->segmentOf(3)->clicked();
  EXPECT_EQ(activeOf(*row), std::vector<int>{3});
  // A toggle button would normally pop up on a second click; here it stays down and chosen_ gets
  // no second 3.
  row->segmentOf(3)->clicked();
  EXPECT_EQ(activeOf(*row), std::vector<int>{3}) << "the chosen segment stays down";
  row->select(1);
  EXPECT_EQ(activeOf(*row), std::vector<int>{1});
  EXPECT_EQ(chosen_, std::vector<int>{3}) << "select() reports nothing";

  int cleared = 0;
  row->allowEmpty([&] { ++cleared; });
  // The same click on the chosen segment now clears it and calls the empty handler.
  row->segmentOf(1)->clicked();
  EXPECT_EQ(activeOf(*row), std::vector<int>{});
  EXPECT_EQ(row->selected(), std::nullopt);
  EXPECT_EQ(cleared, 1);
}

TEST_F(ChoiceWidgetsTest, ChipsShowNoneOrOneAndActionChipsOnlyAct) {
  auto* chips = Gtk::make_managed<ChoiceChips<int>>(kChoices, std::nullopt,
                                                    [this](const int& v) { chosen_.push_back(v); });
  int acted = 0;
  chips->addActionChip("All", [&] { ++acted; });
  window_.show(*chips);
  EXPECT_EQ(activeOf(*chips), std::vector<int>{});
  chips->chipOf(2)->clicked();
  // The repeated click neither releases the chip nor reports 2 again.
  chips->chipOf(2)->clicked();
  EXPECT_EQ(activeOf(*chips), std::vector<int>{2});
  EXPECT_EQ(chosen_, std::vector<int>{2});
  chips->setLabel(2, "Two 5");
  EXPECT_EQ(chips->chipOf(2)->get_label(), "Two 5");
  // The action chip has no value to look it up by, so it is found by its label.
  for (auto* button : testing::findWidgets<Gtk::Button>(*chips)) {
    if (button->get_label() == "All") button->clicked();
  }
  EXPECT_EQ(acted, 1);
  // Acting leaves the chosen chip as it was.
  EXPECT_EQ(activeOf(*chips), std::vector<int>{2});
}

}  // namespace
}  // namespace tandrel
