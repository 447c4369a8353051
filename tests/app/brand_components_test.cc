/*
 * Builds one window with the brand components, once in English and once in Arabic, and checks that
 * rows are laid out from the correct side. The text direction is set for the whole process before
 * any widget is created and reset after the screenshot. Between the two, the positions of the
 * first two children in two rows are compared with the edges of their row.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/ui/brand_logo.h"
#include "app/ui/settings_section_title.h"
#include "app/ui/status_strip.h"
#include "app/ui/tag_chip.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/status_badge.h"
#include "l10n/app_localizations.h"
#include "transcribe/ui/action_card.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::TestWindow;

// The components with texts of the language, laid out in its direction; kept
// as artifacts/brand_components_<code>.png for review.
void showGallery(const std::string& code) {
  const auto texts = AppLocalizations::forLocale(code);
  const auto direction = code == "ar" ? Gtk::TEXT_DIR_RTL : Gtk::TEXT_DIR_LTR;
  // Widgets without a direction of their own follow this default, so it is set before the first
  // one is built.
  Gtk::Widget::set_default_direction(direction);
  TestWindow window(560, 560);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
  column->set_border_width(20);
  column->pack_start(*Gtk::manage(new BrandLogo(44, true)), Gtk::PACK_SHRINK);
  auto* tiles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  auto* firstTile = Gtk::manage(new BrandTile());
  auto* secondTile = Gtk::manage(new BrandLogo(40, false));
  tiles->pack_start(*firstTile, Gtk::PACK_SHRINK);
  tiles->pack_start(*secondTile, Gtk::PACK_SHRINK);
  tiles->pack_start(*Gtk::manage(new TagChip(texts.navSchedule(), kBrandAccent, "bolt")),
                    Gtk::PACK_SHRINK);
  tiles->pack_start(*Gtk::manage(new StatusBadge(texts.saved(), std::nullopt, "check")),
                    Gtk::PACK_SHRINK);
  tiles->pack_start(*Gtk::manage(new KeyChipRow({"Ctrl", "Shift", "K", "X", "Y"})),
                    Gtk::PACK_SHRINK);
  column->pack_start(*tiles, Gtk::PACK_SHRINK);
  column->pack_start(*Gtk::manage(new SettingsSectionTitle(texts.navProjects())), Gtk::PACK_SHRINK);
  // This strip is given a progress of 0.4 and the next one none, so the picture shows both forms.
  column->pack_start(
      *Gtk::manage(new StatusStrip("download", rgbHex(0x4DA3FF), texts.downloadStarting(), 0.4)),
      Gtk::PACK_SHRINK);
  column->pack_start(*Gtk::manage(new StatusStrip("sync", kBrandAccent, texts.allChangesSaved())),
                     Gtk::PACK_SHRINK);
  auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
  auto* save = Gtk::manage(new AccentButton(texts.save(), "arrow_forward", [] {}));
  auto* cancel = Gtk::manage(new AccentButton(
      texts.cancel(), "skip_next", [] {}, false));
  buttons->pack_start(*save, Gtk::PACK_SHRINK);
  buttons->pack_start(*cancel, Gtk::PACK_SHRINK);
  column->pack_start(*buttons, Gtk::PACK_SHRINK);
  column->pack_start(*Gtk::manage(new ActionCard(
                         "movie", "FFmpeg", texts.somethingWentWrong(),
                         *Gtk::manage(new AccentButton(texts.download(), "download", [] {})),
                         Gtk::manage(new LinearProgress(kBrandAccent, 0.7)))),
                     Gtk::PACK_SHRINK);
  window.show(*column);
  // Rows run from the start edge: the first child is leftmost in English
  // and rightmost, against the right edge, in Arabic.
  const bool rtl = direction == Gtk::TEXT_DIR_RTL;
  // The checks are EXPECTs, so a failure still reaches the line that resets the direction.
  for (const auto& [first, second] :
       {std::pair<Gtk::Widget*, Gtk::Widget*>{firstTile, secondTile}, {save, cancel}}) {
    const auto a = first->get_allocation();
    const auto b = second->get_allocation();
    // In English the first child must not lie right of the second; in Arabic it must.
    EXPECT_EQ(a.get_x() > b.get_x(), rtl) << code << ": " << a.get_x() << " vs " << b.get_x();
    const auto row = first->get_parent()->get_allocation();
    // Child and row positions share one origin, so the row's own x has to be taken off. For a row
    // at 20 that is 520 wide, a child 44 wide touches the right edge at x 496: 20 + 520 - (496 +
    // 44) = 0.
    const int startGap =
        rtl ? row.get_x() + row.get_width() - (a.get_x() + a.get_width()) : a.get_x() - row.get_x();
    EXPECT_EQ(startGap, 0) << code << ": the first child sits at the row's start edge";
  }
  window.screenshot("brand_components_" + code);
  // Left at right-to-left, the default would mirror the widgets of later tests in the same
  // process.
  Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_LTR);
}

TEST(BrandComponentsTest, GalleryInEnglishAndArabic) {
  testing::ensureThemedGtk();
  showGallery("en");
  showGallery("ar");
}

}  // namespace
}  // namespace tandrel
