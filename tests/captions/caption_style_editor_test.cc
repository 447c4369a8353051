/*
 * Drives a caption style editor in a real GTK window and checks what it reports to its owner. A
 * test opens the editor on a style through the fixture, works a control, and reads the style and
 * key that the owner's callback stored in reports_. Font import takes a longer path: the button
 * asks a file chooser over a method channel, the fixture's handler returns chooserAnswer_, and the
 * chosen file passes through the font library before a report arrives. The answer must therefore
 * be set before the click.
 */
#include "captions/ui/caption_style_editor.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "captions/font_library.h"
#include "captions/font_providers.h"
#include "captions/ui/caption_preset_chooser.h"
#include "captions/ui/style_toggle_button.h"
#include "color/ui/color_swatch_view.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/message_bar.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/method_channel.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Moves a slider as a user's drag does (GTK's change-value signal).
void dragStyleSlider(Gtk::Range& range, double value) {
  // change-value returns a boolean, so g_signal_emit_by_name needs a place to write it as the last
  // argument. The value travels through a C variable argument list, which does not convert it: the
  // double parameter is what turns a caller's plain 96 into the type the signal reads.
  gboolean handled = FALSE;
  g_signal_emit_by_name(range.gobj(), "change-value", GTK_SCROLL_JUMP, value, &handled);
}

// One call of the editor's callback: the whole style, not a difference, with the key of the field
// that changed.
struct Report {
  CaptionStyle style;
  std::string key;
};

// A style editor in a window with a message bar, over a font library in a
// fresh folder and a file chooser whose answer the test sets.
class CaptionStyleEditorTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, not in the order written here, so dir_,
  // library_, messenger_ and container_ must keep their places: the library is built from the
  // folder, and the container takes the library and the messenger's address.
  CaptionStyleEditorTest()
      : library_(std::make_shared<FontLibrary>(dir_ / "fonts", dir_ / "assets")),
        container_({fontLibraryProvider.overrideWithValue(library_),
                    messengerProvider.overrideWithValue(&messenger_)}) {
    testing::ensureThemedGtk();
    MethodChannel(messenger_, channels::kFileChooser, ChannelSide::platform)
        .setMethodCallHandler([this](const std::string& method, const nlohmann::json& args) {
          // The answer is read at call time, so a test can change chooserAnswer_ between two
          // clicks.
          chooserCalls_.push_back({method, args});
          return chooserAnswer_;
        });
  }

  // The editor on the style; each report is kept and shown back, as an
  // owner does.
  CaptionStyleEditor& open(const CaptionStyle& style) {
    // emplace destroys an earlier window before it builds the new one, so a test may call open()
    // repeatedly. The widgets are managed and belong to their parents, so references from an
    // earlier call dangle afterwards.
    window_.emplace(360, 900);
    host_ = Gtk::make_managed<MessageBarHost>();
    editor_ = Gtk::make_managed<CaptionStyleEditor>(
        container_, style, [this](const CaptionStyle& next, const std::string& key) {
          reports_.push_back({next, key});
          // The style goes back to the editor only when echo_ is set, and after the report is
          // stored. editor_ is looked up when the callback runs, by which time it points to the
          // new editor.
          if (echo_) editor_->setValue(next);
        });
    host_->add(*editor_);
    window_->show(*host_);
    return *editor_;
  }

  testing::TempDir dir_;
  std::shared_ptr<FontLibrary> library_;
  Messenger messenger_;
  Container container_;
  std::vector<std::pair<std::string, nlohmann::json>> chooserCalls_;
  // A null answer stands for a chooser the user cancelled.
  nlohmann::json chooserAnswer_ = nullptr;
  std::optional<testing::TestWindow> window_;
  MessageBarHost* host_ = nullptr;
  CaptionStyleEditor* editor_ = nullptr;
  std::vector<Report> reports_;
  bool echo_ = false;
};

TEST_F(CaptionStyleEditorTest, EachControlReportsTheStyleWithOneFieldAndItsKey) {
  CaptionStyle base;  // bold, outline 6, shadow 2, shadow colour 0x80000000
  // None of the controls below edits the shadow colour. A value other than the default shows that
  // the editor passes such a field on instead of filling in 0x80000000.
  base.shadowColor = 0x40FF0000;
  // The box case needs a colour to remove.
  base.boxColor = 0xFF000000;
  struct Case {
    const char* key;
    std::function<void(CaptionStyleEditor&)> act;
    std::function<void(CaptionStyle&)> expect;
  };
  // Each row pairs a user action with the one change it should make to base. The expected values
  // differ from base, so a control that reports the old style fails: bold starts true and must
  // come back false, the outline width goes from 6 to 11.
  const std::vector<Case> cases = {
      {"font", [](auto& e) { e.fontDropdown().combo().set_active_text("Georgia"); },
       [](auto& s) { s.font = "Georgia"; }},
      {"size", [](auto& e) { dragStyleSlider(e.sizeSlider().slider(), 96); },
       [](auto& s) { s.size = 96; }},
      {"bold", [](auto& e) { e.boldButton().clicked(); }, [](auto& s) { s.bold = false; }},
      {"italic", [](auto& e) { e.italicButton().clicked(); }, [](auto& s) { s.italic = true; }},
      {"upper", [](auto& e) { e.upperButton().clicked(); }, [](auto& s) { s.upperCase = true; }},
      {"color", [](auto& e) { e.colorField().picker().tiles()[3]->clicked(); },
       [](auto& s) { s.color = 0xFFFFD60A; }},
      {"hl", [](auto& e) { e.highlightField().picker().tiles()[9]->clicked(); },
       [](auto& s) { s.highlightColor = 0xFF34C759; }},
      {"outline", [](auto& e) { e.outlineField().picker().tiles()[5]->clicked(); },
       [](auto& s) { s.outlineColor = 0xFFFF4D6D; }},
      // The box field offers none first: it removes the box.
      {"box", [](auto& e) { e.boxField().picker().tiles()[0]->clicked(); },
       [](auto& s) { s.boxColor.reset(); }},
      {"outlineW", [](auto& e) { dragStyleSlider(e.outlineWidthSlider().slider(), 11); },
       [](auto& s) { s.outlineWidth = 11; }},
      {"shadow", [](auto& e) { dragStyleSlider(e.shadowSlider().slider(), 7); },
       [](auto& s) { s.shadowDistance = 7; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    reports_.clear();
    // A new editor on the unchanged base, with echo_ off, keeps one row's change out of the next
    // row's expectation.
    auto& editor = open(base);
    c.act(editor);
    ASSERT_EQ(reports_.size(), 1u);
    CaptionStyle expected = base;
    c.expect(expected);
    EXPECT_EQ(reports_[0].key, c.key);
    EXPECT_EQ(reports_[0].style, expected);
    EXPECT_EQ(reports_[0].style.shadowColor, 0x40FF0000) << "the shadow colour survives";
  }
}

// The sliders cover a narrower range than the style can hold: a size of 200 shows as 180, an
// outline of 30 as 20 and a shadow of -3 as 0.
TEST_F(CaptionStyleEditorTest, OutOfRangeValuesShowAtTheEndAndAreNotStored) {
  CaptionStyle style;
  style.size = 200;
  style.outlineWidth = 30;
  style.shadowDistance = -3;
  auto& editor = open(style);
  EXPECT_EQ(editor.sizeSlider().slider().get_value(), 180);
  EXPECT_EQ(editor.outlineWidthSlider().slider().get_value(), 20);
  EXPECT_EQ(editor.shadowSlider().slider().get_value(), 0);
  // Handing the same style back must not turn the clamped slider positions into a report.
  // Otherwise showing a style would be enough to rewrite its size from 200 to 180.
  editor.setValue(style);
  testing::settle();
  EXPECT_TRUE(reports_.empty());
  // Moving the slider stores its value.
  dragStyleSlider(editor.sizeSlider().slider(), 150);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].style.size, 150);
}

TEST_F(CaptionStyleEditorTest, UpdatesInPlaceAndTogglesShowTheirState) {
  echo_ = true;
  auto& editor = open(CaptionStyle{});
  // The address is compared after setValue, to show that the slider was kept and not built anew.
  auto* sizeBox = &editor.sizeSlider();
  EXPECT_TRUE(editor.boldButton().value());
  EXPECT_TRUE(editor.boldButton().get_style_context()->has_class("on"));
  // The signal runs the callback before clicked() returns, and echo_ hands the new style straight
  // back, so the button can be checked at once.
  editor.boldButton().clicked();
  EXPECT_FALSE(editor.boldButton().value());
  EXPECT_FALSE(editor.boldButton().get_style_context()->has_class("on"));
  CaptionStyle other;
  other.size = 100;
  other.font = "Not Installed Family";
  editor.setValue(other);
  EXPECT_EQ(&editor.sizeSlider(), sizeBox);
  EXPECT_EQ(editor.sizeSlider().slider().get_value(), 100);
  // A font the library lacks is offered last and shown.
  EXPECT_EQ(editor.fontChoices().back(), "Not Installed Family");
  EXPECT_EQ(editor.fontDropdown().combo().get_active_text(), "Not Installed Family");
  // Eight counts the added name, so it appears once, after seven others.
  EXPECT_EQ(editor.fontChoices().size(), 8u);
}

TEST_F(CaptionStyleEditorTest, FontImportAddsTheFamilyOrShowsTheError) {
  auto& editor = open(CaptionStyle{});
  const auto& texts = currentTexts();

  // Cancelled: nothing changes.
  editor.importButton().clicked();
  ASSERT_EQ(chooserCalls_.size(), 1u);
  EXPECT_EQ(chooserCalls_[0].first, "openFile");
  // The braces build an array holding one object: nlohmann turns a list of pairs that start with a
  // string into an object, while the plain strings ttf and otf stay an array.
  EXPECT_EQ(chooserCalls_[0].second["acceptedTypeGroups"],
            (nlohmann::json{{{"label", texts.font()}, {"extensions", {"ttf", "otf"}}}}));
  EXPECT_TRUE(reports_.empty());

  // A broken file: the localized error shows and the style stays.
  testing::writeFile(dir_ / "broken.ttf", "0123456789");
  chooserAnswer_ = {{"path", (dir_ / "broken.ttf").string()}, {"name", "broken.ttf"}};
  editor.importButton().clicked();
  testing::settle();
  EXPECT_TRUE(reports_.empty());
  ASSERT_TRUE(host_->shownMessage().has_value());
  EXPECT_EQ(host_->shownMessage()->text, texts.invalidFontFile());

  // A good file: its family is reported under "font" and offered at once.
  const fs::path good = dir_ / "Righteous.ttf";
  fs::copy_file(fs::path(TANDREL_SOURCE_DIR) / "assets/fonts/Righteous-400.ttf", good);
  chooserAnswer_ = {{"path", good.string()}, {"name", "Righteous.ttf"}};
  editor.importButton().clicked();
  testing::settle();
  // The cancelled and the broken import left reports_ empty, so this count covers the third click
  // alone.
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].key, "font");
  EXPECT_EQ(reports_[0].style.font, "Righteous");
  // With echo_ off the callback never hands the style back, so the new family must reach the
  // choices without a setValue from the owner.
  const auto& choices = editor.fontChoices();
  EXPECT_NE(std::find(choices.begin(), choices.end(), "Righteous"), choices.end());
}

TEST_F(CaptionStyleEditorTest, ImportIsDroppedWhenTheEditorClosedMeanwhile) {
  auto& editor = open(CaptionStyle{});
  const fs::path good = dir_ / "Righteous.ttf";
  fs::copy_file(fs::path(TANDREL_SOURCE_DIR) / "assets/fonts/Righteous-400.ttf", good);
  chooserAnswer_ = {{"path", good.string()}, {"name", "Righteous.ttf"}};
  // The chooser answers after the window closed.
  MethodChannel(messenger_, channels::kFileChooser, ChannelSide::platform)
      .setMethodCallHandler([this](const std::string&, const nlohmann::json&) {
        // The window goes away while the import click is still being handled, so the answer comes
        // back to an editor that no longer exists. The editor reference dangles from here on and
        // must not be used.
        window_.reset();
        return chooserAnswer_;
      });
  editor.importButton().clicked();
  testing::settle();
  EXPECT_TRUE(reports_.empty());
  // The font does not reach the library either, although the chooser returned a valid file.
  EXPECT_TRUE(library_->familyFiles().empty());
}

TEST_F(CaptionStyleEditorTest, TabReachesEveryControlInOrder) {
  auto& editor = open(CaptionStyle{});
  testing::activateWindow(window_->window());
  std::vector<Gtk::Widget*> expected = {&editor.fontDropdown().combo(),
                                        &editor.importButton(),
                                        &editor.sizeSlider().slider(),
                                        &editor.boldButton(),
                                        &editor.italicButton(),
                                        &editor.upperButton(),
                                        &editor.colorField().picker(),
                                        &editor.highlightField().picker(),
                                        &editor.outlineField().picker(),
                                        &editor.boxField().picker(),
                                        &editor.outlineWidthSlider().slider(),
                                        &editor.shadowSlider().slider()};
  std::vector<Gtk::Widget*> reached;
  // The first pass looks at the initial focus without pressing a key. The limit of 40 ends the
  // loop if some widget is never reached; the list is then too short and the comparison below
  // fails.
  for (int i = 0; i < 40 && reached.size() < expected.size(); ++i) {
    if (i > 0) {
      testing::tapKey(window_->window(), GDK_KEY_Tab);
      testing::settle();
    }
    auto* focus = window_->window().get_focus();
    for (auto* widget : expected) {
      // Focus may sit on a child, such as a tile inside a picker, so an ancestor match counts too.
      // Several stops in a row within one control are recorded once, and a stop outside the listed
      // controls is passed over.
      if (focus != nullptr && (focus == widget || focus->is_ancestor(*widget)) &&
          (reached.empty() || reached.back() != widget)) {
        reached.push_back(widget);
      }
    }
  }
  EXPECT_EQ(reached, expected);
}

}  // namespace
}  // namespace tandrel
