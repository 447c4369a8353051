/*
 * Checks that applyTextLanguage() sets the Pango language of widgets already shown, of widgets
 * added later and of the window itself.
 */
#include "app/ui/text_language.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "ui_harness.h"

namespace tandrel {
namespace {

std::string languageOf(Gtk::Widget& widget) {
  return pango_language_to_string(pango_context_get_language(widget.get_pango_context()->gobj()));
}

TEST(TextLanguage, FollowsTheUiLanguageInPresentAndLaterWidgets) {
  testing::ensureThemedGtk();
  testing::TestWindow window;
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* early = Gtk::make_managed<Gtk::Label>("直");
  box->pack_start(*early);
  window.show(*box);

  struct Case {
    const char* locale;
    const char* tag;
  };
  // "zh" becomes the tag "zh-cn", while the other two stay as they are. The early label lives
  // through all three rounds, so its language has to change each time.
  for (const Case& c : {Case{"zh", "zh-cn"}, Case{"ar", "ar"}, Case{"en", "en"}}) {
    SCOPED_TRACE(c.locale);
    applyTextLanguage(c.locale);
    auto* later = Gtk::make_managed<Gtk::Label>("直");
    box->pack_start(*later);
    EXPECT_EQ(languageOf(*early), c.tag);
    EXPECT_EQ(languageOf(*later), c.tag);
    EXPECT_EQ(languageOf(window.window()), c.tag);
  }
}

}  // namespace
}  // namespace tandrel
