#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/ui/accent_button.h"
#include "app/ui/action_card.h"
#include "app/ui/brand_logo.h"
#include "app/ui/linear_progress.h"
#include "app/ui/settings_section_title.h"
#include "app/ui/status_badge.h"
#include "app/ui/status_strip.h"
#include "app/ui/tag_chip.h"
#include "l10n/app_localizations.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::TestWindow;

// The components with texts of the language, laid out in its direction; kept
// as artifacts/brand_components_<code>.png for review.
void showGallery(const std::string& code) {
  const auto texts = AppLocalizations::forLocale(code);
  const auto direction = code == "ar" ? Gtk::TEXT_DIR_RTL : Gtk::TEXT_DIR_LTR;
  Gtk::Widget::set_default_direction(direction);
  TestWindow window(560, 560);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
  column->set_border_width(20);
  column->pack_start(*Gtk::manage(new BrandLogo(44, true)), Gtk::PACK_SHRINK);
  auto* tiles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  tiles->pack_start(*Gtk::manage(new BrandTile()), Gtk::PACK_SHRINK);
  tiles->pack_start(*Gtk::manage(new BrandLogo(40, false)), Gtk::PACK_SHRINK);
  tiles->pack_start(*Gtk::manage(new TagChip(texts.navSchedule(), kBrandAccent, "bolt")),
                    Gtk::PACK_SHRINK);
  tiles->pack_start(*Gtk::manage(new StatusBadge(texts.saved(), std::nullopt, "check")),
                    Gtk::PACK_SHRINK);
  tiles->pack_start(*Gtk::manage(new KeyChipRow({"Ctrl", "Shift", "K", "X", "Y"})),
                    Gtk::PACK_SHRINK);
  column->pack_start(*tiles, Gtk::PACK_SHRINK);
  column->pack_start(*Gtk::manage(new SettingsSectionTitle(texts.navProjects())), Gtk::PACK_SHRINK);
  column->pack_start(
      *Gtk::manage(new StatusStrip("download", rgbHex(0x4DA3FF), texts.downloadStarting(), 0.4)),
      Gtk::PACK_SHRINK);
  column->pack_start(*Gtk::manage(new StatusStrip("sync", kBrandAccent, texts.allChangesSaved())),
                     Gtk::PACK_SHRINK);
  auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
  buttons->pack_start(*Gtk::manage(new AccentButton(texts.save(), "arrow_forward", [] {})),
                      Gtk::PACK_SHRINK);
  buttons->pack_start(*Gtk::manage(new AccentButton(
                          texts.cancel(), "skip_next", [] {}, false)),
                      Gtk::PACK_SHRINK);
  column->pack_start(*buttons, Gtk::PACK_SHRINK);
  column->pack_start(*Gtk::manage(new ActionCard(
                         "movie", "FFmpeg", texts.somethingWentWrong(),
                         *Gtk::manage(new AccentButton(texts.download(), "download", [] {})),
                         Gtk::manage(new LinearProgress(kBrandAccent, 0.7)))),
                     Gtk::PACK_SHRINK);
  window.show(*column);
  EXPECT_EQ(column->get_direction(), direction);
  window.screenshot("brand_components_" + code);
  Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_LTR);
}

TEST(BrandComponentsTest, GalleryInEnglishAndArabic) {
  testing::ensureThemedGtk();
  showGallery("en");
  showGallery("ar");
}

}  // namespace
}  // namespace tandrel
