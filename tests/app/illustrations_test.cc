#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/illustration_geometry.h"
#include "app/ui/ai_illustration.h"
#include "app/ui/editor_illustration.h"
#include "app/ui/export_illustration.h"
#include "app/ui/face_crop_illustration.h"
#include "app/ui/illustration_for_step.h"
#include "app/ui/platform_orbit_illustration.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using illustration::kStageHeight;
using illustration::kStageWidth;

struct IllustrationCase {
  std::string name;
  std::function<StageIllustration*()> make;
};

std::vector<IllustrationCase> allIllustrations() {
  std::vector<IllustrationCase> cases;
  const char* names[] = {"orbit", "face_crop", "editor", "export", "transcript", "privacy", "ai"};
  for (int step = 0; step < 7; ++step) {
    cases.push_back({names[step], [step] { return illustrationForStep(step, 0); }});
  }
  return cases;
}

// The RGB of one pixel of a shown stage's screenshot.
struct Pixel {
  int r, g, b;
};

Pixel pixelAt(const Glib::RefPtr<Gdk::Pixbuf>& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image->get_width() || y >= image->get_height()) {
    ADD_FAILURE() << "(" << x << ", " << y << ") is outside the " << image->get_width() << " x "
                  << image->get_height() << " screenshot";
    return {-1, -1, -1};
  }
  const guint8* p = image->get_pixels() + std::ptrdiff_t{y} * image->get_rowstride() +
                    std::ptrdiff_t{x} * image->get_n_channels();
  return {p[0], p[1], p[2]};
}

// Shows the illustration at value v on a 440 × 300 stage over the backdrop
// colour and returns its screenshot.
Glib::RefPtr<Gdk::Pixbuf> shootStage(StageIllustration* stage, double v, const std::string& name) {
  testing::TestWindow window(static_cast<int>(kStageWidth), static_cast<int>(kStageHeight));
  window.window().override_background_color(Gdk::RGBA("#0E0E11"));
  stage->setValue(v);
  window.show(*stage);
  // A busy display may draw the window before it has its final size.
  EXPECT_TRUE(testing::waitUntil([&] {
    return stage->get_allocated_width() == static_cast<int>(kStageWidth) &&
           stage->get_allocated_height() == static_cast<int>(kStageHeight);
  }));
  testing::pumpFor(350);  // lets the 250 ms transitions settle
  // Drawn by the window itself: other tests' windows on the shared display
  // may cover it on screen.
  const auto folder = std::filesystem::current_path() / "artifacts";
  std::filesystem::create_directories(folder);
  const auto file = folder / (name + ".png");
  testing::saveScreenshot(window.window(), file);
  return Gdk::Pixbuf::create_from_file(file.string());
}

TEST(IllustrationsTest, EveryStageDrawsCleanlyAcrossItsCycle) {
  testing::ensureThemedGtk();
  for (const auto& c : allIllustrations()) {
    std::unique_ptr<StageIllustration> stage(c.make());
    // Full size, then scaled down as a smaller card shows it (the cached
    // images are made again for the new scale), then full size again.
    for (const int width : {440, 220, 440}) {
      for (double v : {0.0, 0.5, 0.99}) {
        SCOPED_TRACE(c.name + " at " + std::to_string(v) + ", " + std::to_string(width) + " wide");
        const int height = width * 300 / 440;
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
        auto cr = Cairo::Context::create(surface);
        stage->setValue(v);
        stage->paint(cr, width, height);
        EXPECT_EQ(cairo_status(cr->cobj()), CAIRO_STATUS_SUCCESS);
        surface->flush();
        EXPECT_EQ(cairo_surface_status(surface->cobj()), CAIRO_STATUS_SUCCESS);
      }
    }
  }
  for (const auto& c : allIllustrations()) {
    for (double v : {0.0, 0.5, 0.99}) {
      shootStage(c.make(), v, "illustration_" + c.name + "_" + std::to_string(int(v * 100)));
    }
  }
}

TEST(IllustrationsTest, StepsMapToTheirIllustrations) {
  testing::ensureThemedGtk();
  struct Case {
    int step;
    bool (*is)(StageIllustration*);
  };
  const std::vector<Case> cases = {
      {0,
       [](StageIllustration* s) { return dynamic_cast<PlatformOrbitIllustration*>(s) != nullptr; }},
      {3, [](StageIllustration* s) { return dynamic_cast<ExportIllustration*>(s) != nullptr; }},
      {6, [](StageIllustration* s) { return dynamic_cast<AiIllustration*>(s) != nullptr; }},
      {42, [](StageIllustration* s) { return dynamic_cast<AiIllustration*>(s) != nullptr; }},
  };
  for (const auto& c : cases) {
    std::unique_ptr<StageIllustration> stage(illustrationForStep(c.step, 0.3));
    EXPECT_TRUE(c.is(stage.get())) << c.step;
    EXPECT_DOUBLE_EQ(stage->value(), 0.3);
  }
}

TEST(IllustrationsTest, RedrawsOnlyWhenTheDrawingChanges) {
  testing::ensureThemedGtk();
  ExportIllustration exportStage;
  EditorIllustration editor;
  exportStage.setValue(0.8);
  editor.setValue(0.8);
  const int exportBefore = exportStage.queuedRedraws();
  const int editorBefore = editor.queuedRedraws();
  // The ring is full and the check shown for the last quarter: nothing moves.
  exportStage.setValue(0.9);
  exportStage.setValue(0.95);
  editor.setValue(0.9);
  editor.setValue(0.9);
  EXPECT_EQ(exportStage.queuedRedraws(), exportBefore);
  EXPECT_EQ(editor.queuedRedraws(), editorBefore + 1);
  // Just after three quarters the check replaces the percentage.
  exportStage.setValue(0.75);
  EXPECT_EQ(exportStage.queuedRedraws(), exportBefore + 1);
  exportStage.setValue(0.7501);
  EXPECT_EQ(exportStage.queuedRedraws(), exportBefore + 2);
  EXPECT_EQ(exportStage.checkShown(), 1);  // unmapped: no transition to wait for
}

bool isAccentPink(const Pixel& p) { return p.r > 200 && p.g < 130 && p.b > 70 && p.b < 160; }

TEST(IllustrationsTest, FaceCropDarkensTheFrameOutsideTheCropWindow) {
  testing::ensureThemedGtk();
  // v = 0.5: the window stands at the right, so (60, 200) is outside it,
  // clear of the faint window and the floor band.
  auto shot = shootStage(new FaceCropIllustration(), 0.5, "probe_face_crop");
  const double t = (20.0 * 360 + 150.0 * 203) / (360.0 * 360 + 203.0 * 203);
  const double r = 0x2A + (0x16 - 0x2A) * t;
  const double g = 0x24 + (0x22 - 0x24) * t;
  const double b = 0x40 + (0x2E - 0x40) * t;
  const Pixel outside = pixelAt(shot, 60, 200);
  EXPECT_NEAR(outside.r, 0.45 * r, 3);
  EXPECT_NEAR(outside.g, 0.45 * g, 3);
  EXPECT_NEAR(outside.b, 0.45 * b, 3);
  // Inside the window, left of the person, the frame keeps its colour.
  const double left = illustration::cropLeft(0.5) + 6;
  const double tIn = ((left - 40) * 360 + 150.0 * 203) / (360.0 * 360 + 203.0 * 203);
  EXPECT_NEAR(pixelAt(shot, int(left), 200).b, 0x40 + (0x2E - 0x40) * tIn, 3);
}

TEST(IllustrationsTest, ExportRingStartsAtTheTopInAccentPink) {
  testing::ensureThemedGtk();
  auto shot = shootStage(new ExportIllustration(), 0.5, "probe_export");
  EXPECT_TRUE(isAccentPink(pixelAt(shot, 226, 58)));
  // Counter-clockwise of the start, beyond its round cap, only the track.
  const Pixel before = pixelAt(shot, 205, 59);
  EXPECT_LT(before.r + before.g + before.b, 120);
}

TEST(IllustrationsTest, OrbitDotStartsOnTheFirstChipAtTheTop) {
  testing::ensureThemedGtk();
  auto shot = shootStage(new PlatformOrbitIllustration(), 0, "probe_orbit");
  // The dot, in the first chip's red, sits on the chip point at the top.
  const Pixel dot = pixelAt(shot, 220, 38);
  EXPECT_GT(dot.r, 200);
  EXPECT_LT(dot.g, 110);
  EXPECT_LT(dot.b, 110);
}

TEST(IllustrationsTest, PlayheadStandsAtItsValue) {
  testing::ensureThemedGtk();
  struct Case {
    double v;
    int x;
  };
  for (const Case c : {Case{0.25, 133}, Case{0.5, 220}}) {
    SCOPED_TRACE(c.v);
    auto shot = shootStage(new EditorIllustration(), c.v, "probe_editor");
    EXPECT_TRUE(isAccentPink(pixelAt(shot, c.x, 158)));
    EXPECT_TRUE(isAccentPink(pixelAt(shot, c.x, 276)));
    EXPECT_FALSE(isAccentPink(pixelAt(shot, c.x + 5, 158)));
  }
}

}  // namespace
}  // namespace tandrel
