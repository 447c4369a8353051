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
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::TestWindow;

TEST(BrandComponentsTest, GalleryScreenshot) {
  testing::ensureGtk();
  TestWindow window(560, 560);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
  column->set_border_width(20);
  column->pack_start(*Gtk::manage(new BrandLogo(44, true)), Gtk::PACK_SHRINK);
  auto* tiles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  tiles->pack_start(*Gtk::manage(new BrandTile()), Gtk::PACK_SHRINK);
  tiles->pack_start(*Gtk::manage(new BrandLogo(40, false)), Gtk::PACK_SHRINK);
  tiles->pack_start(*Gtk::manage(new TagChip("Hook", kBrandAccent, "bolt")), Gtk::PACK_SHRINK);
  tiles->pack_start(*Gtk::manage(new StatusBadge("Ready", std::nullopt, "check")),
                    Gtk::PACK_SHRINK);
  tiles->pack_start(*Gtk::manage(new KeyChipRow({"Ctrl", "Shift", "K", "X", "Y"})),
                    Gtk::PACK_SHRINK);
  column->pack_start(*tiles, Gtk::PACK_SHRINK);
  column->pack_start(*Gtk::manage(new SettingsSectionTitle("Appearance")), Gtk::PACK_SHRINK);
  column->pack_start(
      *Gtk::manage(new StatusStrip("download", rgbHex(0x4DA3FF), "Downloading models…", 0.4)),
      Gtk::PACK_SHRINK);
  column->pack_start(*Gtk::manage(new StatusStrip("sync", kBrandAccent, "Preparing…")),
                     Gtk::PACK_SHRINK);
  auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
  buttons->pack_start(*Gtk::manage(new AccentButton("Continue", "arrow_forward", [] {})),
                      Gtk::PACK_SHRINK);
  buttons->pack_start(*Gtk::manage(new AccentButton(
                          "Skip", "skip_next", [] {}, false)),
                      Gtk::PACK_SHRINK);
  column->pack_start(*buttons, Gtk::PACK_SHRINK);
  column->pack_start(
      *Gtk::manage(new ActionCard("movie", "FFmpeg", "Needed to cut and export videos",
                                  *Gtk::manage(new AccentButton("Install", "download", [] {})),
                                  Gtk::manage(new LinearProgress(kBrandAccent, 0.7)))),
      Gtk::PACK_SHRINK);
  window.show(*column);
  window.screenshot("brand_components");
}

}  // namespace
}  // namespace tandrel
