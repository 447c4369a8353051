// The editor preview takes the face-following plans of its reel from the
// plan providers, which read the project's face-track cache.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <fstream>

#include "editor/ui/editor_preview_column.h"
#include "editor/ui/reel_editor_screen.h"
#include "editor_screen_fixture.h"
#include "fx/face_track.h"
#include "fx/pan_keys.h"
#include "l10n/app_localizations.h"
#include "l10n/ui/texts_scope.h"
#include "support/ui/widgets.h"
#include "timeline/timeline_controller.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

class EditorReframePlans : public testing::EditorScreenFixture {
 protected:
  EditorReframePlans() { testing::ensureThemedGtk(); }
  ~EditorReframePlans() override { window_.reset(); }

  std::optional<testing::TestWindow> window_;
};

TEST_F(EditorReframePlans, ThePreviewShowsTheCachedPlanOfAFaceFollowingReelAsItIsEdited) {
  // A wide source whose cached track holds a face at the left.
  db_->run([](DbSession& s) {
    s.customStatement(
        "UPDATE \"media_assets\" SET \"width\" = 1920, \"height\" = 1080 WHERE \"id\" = 'a1'");
  });
  addReel("r1", "reel", {{"a1", 1000, 4000}});
  FaceTrackData track;
  track.width = 1920;
  track.height = 1080;
  track.startMs = 0;
  track.endMs = 5000;
  track.fps = 3;
  std::vector<FaceTrackSample> samples;
  for (int64_t t = 0; t <= 5000; t += 250)
    samples.push_back({t, {FaceBox{0.1, 0.2, 0.1, 0.18, 0.9}}});
  track.samples = std::move(samples);
  const auto cache = dir_ / "proj/cache";
  std::filesystem::create_directories(cache);
  std::ofstream(cache / "a1_face_v1_0_5000.json") << track.toJson().dump();

  window_.emplace(1400, 900);
  setScopeTexts(window_->window(), AppLocalizations::forLocale("en"));
  EditorChrome chrome;
  chrome.routes = {"/projects/p1", "/reel/r1"};
  auto* screen =
      Gtk::make_managed<ReelEditorScreen>(container(), "p1", "r1", chrome, fakePlayers());
  window_->show(*screen);
  const EditorPreviewColumn* column = nullptr;
  ASSERT_TRUE(waitFor([&] {
    column = screen->previewColumn();
    return column && screen->state().controller();
  }));
  // The reel follows no faces until its mode says so.
  TimelineController& controller = *screen->state().controller();
  EXPECT_TRUE(column->autoReframeKeys().empty());
  Reel following = controller.reel();
  following.reframe = ReframeMode::autoFace;
  controller.commitReel(following);
  ASSERT_TRUE(waitFor([&] { return column->autoReframeKeys().contains("r1-s0"); }));
  // Times from the segment's in-point; the face keeps the crop at the left.
  const auto& keys = column->autoReframeKeys().at("r1-s0");
  EXPECT_EQ(keys.front().time, 0);
  EXPECT_LT(sampleCropKeyframes(keys, 1500), 0.2);
  EXPECT_TRUE(column->splitLayouts().empty());

  // A split plans the new segment too; a mode that follows no faces shows
  // no plan, and undoing it shows the plans again.
  ReelSegment head = controller.reel().segments[0];
  ReelSegment tail = head;
  head.endMs = 2500;
  tail.id = "tail";
  tail.startMs = 2500;
  controller.commitReel(controller.reel().withSegments({head, tail}));
  EXPECT_TRUE(waitFor([&] {
    return column->autoReframeKeys().contains("r1-s0") &&
           column->autoReframeKeys().contains("tail");
  }));
  Reel centred = controller.reel();
  centred.reframe = ReframeMode::center;
  controller.commitReel(centred);
  EXPECT_TRUE(column->autoReframeKeys().empty());
  controller.undo();
  EXPECT_TRUE(waitFor([&] { return column->autoReframeKeys().contains("tail"); }));
}

}  // namespace
}  // namespace tandrel
