#include "controls/ui/timecode_field.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

#include "l10n/app_localizations.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// A field and a button to move the focus to, in an active window.
class TimecodeFieldTest : public ::testing::Test {
 protected:
  TimecodeFieldTest() {
    testing::ensureThemedGtk();
    field = Gtk::manage(new TimecodeField("Start", 5000, [this](int64_t ms) {
      changes.push_back(ms);
      field->setValue(ms);
    }));
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->pack_start(*field, Gtk::PACK_SHRINK);
    box->pack_start(other, Gtk::PACK_SHRINK);
    window.show(*box);
    testing::activateWindow(window.window());
    field->entry().grab_focus();
  }

  // Replaces the text by typing it, key by key.
  void type(const std::string& text) {
    field->entry().select_region(0, -1);
    testing::tapKey(window.window(), GDK_KEY_BackSpace);
    for (char c : text) testing::tapKey(window.window(), gdk_unicode_to_keyval(c));
  }
  std::string text() { return field->entry().get_text(); }
  bool errorShown() {
    const auto* label =
        dynamic_cast<Gtk::Label*>(static_cast<Gtk::Box*>(field)->get_children().back());
    return label && label->get_visible() && !label->get_text().empty();
  }

  testing::GtkReady gtk;
  testing::TestWindow window{320, 160};
  Gtk::Button other{"other"};
  TimecodeField* field = nullptr;
  std::vector<int64_t> changes;
};

TEST_F(TimecodeFieldTest, EnterCommitsAReadableTimeInTheStandardForm) {
  EXPECT_EQ(text(), "00:05.000");
  type("90");
  EXPECT_EQ(text(), "90");
  testing::tapKey(window.window(), GDK_KEY_Return);
  EXPECT_EQ(changes, std::vector<int64_t>{90000});
  EXPECT_EQ(text(), "01:30.000");
  EXPECT_FALSE(errorShown());

  // The same time typed another way: the text is normalised, nothing reported.
  type("1:30");
  testing::tapKey(window.window(), GDK_KEY_Return);
  EXPECT_EQ(changes, std::vector<int64_t>{90000});
  EXPECT_EQ(text(), "01:30.000");
}

TEST_F(TimecodeFieldTest, LeavingWithUnreadableTextKeepsItAndShowsTheError) {
  type("abc");
  testing::tapKey(window.window(), GDK_KEY_Tab);
  EXPECT_TRUE(other.has_focus());
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(text(), "abc");
  ASSERT_TRUE(field->errorText());
  EXPECT_EQ(*field->errorText(), AppLocalizations::of(*field).invalidFormat());
  EXPECT_TRUE(errorShown());

  // Back in the field, a readable time clears the error.
  field->entry().grab_focus();
  type("0:07,5");
  testing::tapKey(window.window(), GDK_KEY_Tab);
  EXPECT_EQ(changes, std::vector<int64_t>{7500});
  EXPECT_EQ(text(), "00:07.500");
  EXPECT_FALSE(field->errorText());
  EXPECT_FALSE(errorShown());
}

TEST_F(TimecodeFieldTest, AnOutsideValueWaitsUntilTheFieldHasNoFocus) {
  field->setValue(61000);
  EXPECT_EQ(text(), "00:05.000");
  other.grab_focus();
  // The untouched text is not reported back over the new value.
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(text(), "01:01.000");
  field->setValue(62000);
  EXPECT_EQ(text(), "01:02.000");

  // What the user typed wins over a value that came meanwhile.
  field->entry().grab_focus();
  type("12");
  field->setValue(63000);
  EXPECT_EQ(text(), "12");
  other.grab_focus();
  EXPECT_EQ(changes, std::vector<int64_t>{12000});
  EXPECT_EQ(text(), "00:12.000");
}

}  // namespace
}  // namespace tandrel
