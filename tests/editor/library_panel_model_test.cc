/*
 * Tests the logic behind the library panel without creating widgets. The first part covers plain
 * calculations: tab widths, scroll arrows, and which media assets can be dropped, listed and
 * counted. The second part runs adjustments and previews against a real timeline controller and
 * reads the result back from its composition, undo count or preview override. The last part checks
 * that the tile lists and their labels are complete.
 */
#include "editor/library_panel_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "timeline/editor_snapshot.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::seg;

TEST(LibraryTabBarLayout, TabsAreTheirLabelPlusEightAtLeast56AndShareSpareOrScroll) {
  struct Case {
    double label;
    int width;
  };
  // A tab is its label plus 8, rounded up, and at least 56: 47.2 gives 55.2 and so 56, while 48.5
  // gives 56.5 and so 57.
  for (const Case& c : std::vector<Case>{{0, 56}, {30, 56}, {47.2, 56}, {48.5, 57}, {100, 108}}) {
    EXPECT_EQ(libraryTabWidth(c.label), c.width) << c.label;
  }
  const std::vector<int> widths(9, 60);  // 540 in all
  // Wide enough: no scrolling, the spare 41 shared so the row fills the bar.
  const auto wide = libraryTabBarLayout(widths, 581);
  EXPECT_FALSE(wide.scrolling);
  int sum = 0;
  for (int w : wide.widths) {
    EXPECT_GE(w, 64);
    EXPECT_LE(w, 65);
    sum += w;
  }
  EXPECT_EQ(sum, 581);
  // Narrower than the sum: the tabs keep their widths and the row scrolls.
  const auto narrow = libraryTabBarLayout(widths, 539);
  EXPECT_TRUE(narrow.scrolling);
  EXPECT_EQ(narrow.widths, widths);
}

TEST(LibraryTabBarLayout, ArrowsFollowThePositionAndStepByEightTenthsWithinTheRange) {
  struct Case {
    double position;
    std::optional<double> max;
    bool left;
    bool right;
  };
  // The left arrow shows once the row has moved, the right one until the end is reached. While the
  // range is unknown the right arrow stays on.
  for (const Case& c : std::vector<Case>{{0, 200.0, false, true},
                                         {100, 200.0, true, true},
                                         {200, 200.0, true, false},
                                         {0, std::nullopt, false, true}}) {
    const auto state = tabArrowState(c.position, c.max);
    EXPECT_EQ(state.left, c.left) << c.position;
    EXPECT_EQ(state.right, c.right) << c.position;
  }
  // A step is 0.8 of the visible 100 px. From 250 it would reach 330 and stops at 300; from 50
  // backwards it would reach -30 and stops at 0.
  EXPECT_DOUBLE_EQ(tabArrowTarget(0, 100, 300, true), 80);
  EXPECT_DOUBLE_EQ(tabArrowTarget(250, 100, 300, true), 300);
  EXPECT_DOUBLE_EQ(tabArrowTarget(50, 100, 300, false), 0);
}

TEST(LibraryMediaItems, OnlyReadySourcesGiveAnItemAndImagesGiveTheirFile) {
  MediaAsset video;
  video.id = "v";
  video.title = "Clip";
  video.localPath = "/m/v.mp4";
  video.width = 1080;
  video.height = 1920;
  // Copied before the duration is set, so this one stands for a source whose length is not known
  // yet.
  MediaAsset analysing = video;
  analysing.durationMs = 0;
  video.durationMs = 4000;
  // Copied after the duration was set, so it is ready; without width and height it has no picture.
  MediaAsset audio = video;
  audio.id = "a";
  audio.localPath = "/m/a.mp3";
  audio.width.reset();
  audio.height.reset();
  MediaAsset image;
  image.id = "i";
  image.localPath = "/m/i.png";
  MediaAsset imageReady = image;
  imageReady.thumbnailPath = "/t/i.jpg";

  EXPECT_EQ(assetDropItemFor(analysing), std::nullopt);
  // An image has no duration to wait for. It counts as ready once it has a thumbnail.
  EXPECT_EQ(assetDropItemFor(image), std::nullopt);
  // The item carries the image file itself, not the thumbnail that made it ready.
  EXPECT_EQ(assetDropItemFor(imageReady), LibraryDropItem(ImageDropItem{"/m/i.png", false}));
  const auto videoItem = assetDropItemFor(video);
  // Ends the test here if the item is missing or of another type, since std::get below would
  // throw.
  ASSERT_TRUE(videoItem && std::holds_alternative<AssetDropItem>(*videoItem));
  EXPECT_EQ(std::get<AssetDropItem>(*videoItem).assetId, "v");
  EXPECT_EQ(std::get<AssetDropItem>(*videoItem).durationMs, 4000);
  const auto audioItem = assetDropItemFor(audio);
  ASSERT_TRUE(audioItem && std::holds_alternative<AssetDropItem>(*audioItem));
  EXPECT_FALSE(std::get<AssetDropItem>(*audioItem).width.has_value());

  // Removals nothing uses are hidden; the counts are of what is listed.
  const auto listed = listedLibraryAssets({video, audio, imageReady}, {"a"});
  ASSERT_EQ(listed.size(), 2u);
  const auto counts = mediaKindCounts(listed);
  EXPECT_EQ(counts.of(std::nullopt), 2);
  EXPECT_EQ(counts.of(MediaKind::video), 1);
  EXPECT_EQ(counts.of(MediaKind::image), 1);
  EXPECT_EQ(counts.of(MediaKind::audio), 0);
  EXPECT_EQ(filterByKind(listed, MediaKind::image).front().id, "i");
}

// GoogleTest builds a new fixture for each test, so edits, selection and previews made in one test
// do not reach the next.
class LibraryAdjust : public ::testing::Test {
 protected:
  // Three clips of 1 s, 2 s and 1 s: placed at 0, 1000 and 3000.
  std::unique_ptr<TimelineController> controller =
      testing::makeController({seg("s1", 0, 1000), seg("s2", 0, 2000), seg("s3", 0, 1000)});
};

TEST_F(LibraryAdjust, TheTargetIsTheSelectedSegmentElseTheClipAtTheTime) {
  struct Case {
    std::optional<SelectedItem> selection;
    int64_t timeMs;
    std::string target;
  };
  // In the first case 3500 lies in "s3", yet the selected segment wins. At 3000, where "s2" ends
  // and "s3" begins, the later clip is taken. A time before 0 falls back to the first clip.
  const std::vector<Case> cases = {
      {SelectedItem{SelectionKind::segment, "s1"}, 3500, "s1"},  // selection wins
      {SelectedItem{SelectionKind::video, "v1"}, 1500, "s2"},    // overlay: the clip at the time
      {std::nullopt, 3000, "s3"},
      {std::nullopt, -40, "s1"},  // before the first placement
  };
  for (const Case& c : cases) {
    controller->setSelection(c.selection, {});
    EXPECT_EQ(adjustTarget(*controller, c.timeMs), c.target) << c.timeMs;
  }
  auto empty = testing::makeController({});
  // Without clips there is nothing to adjust, and the result is empty instead of an id.
  EXPECT_EQ(adjustTarget(*empty, 0), std::nullopt);
}

TEST_F(LibraryAdjust, ApplyToAllCopiesLookAndColourInOneUndoAndResetKeepsLookSpeedAndTransform) {
  // A copy is edited and has to be written back with updateSegmentSettings to take effect.
  SegmentSettings s1 = controller->composition().segmentSettings("s1");
  s1.filter = FilterPreset::warm;
  s1.brightness = 0.2;
  s1.saturation = 1.4;
  s1.sharpen = 1;
  s1.levels = SharedList<double>(std::vector<double>{0, 0, 0, 1, 1, 1});
  controller->updateSegmentSettings("s1", s1);
  SegmentSettings s3 = controller->composition().segmentSettings("s3");
  // Gives "s3" a value of its own that applying to all must not overwrite.
  s3.speed = 2;
  controller->updateSegmentSettings("s3", s3);
  // Read after the setup edits, so that the comparison below counts only the apply step.
  const std::size_t undos = controller->undoCount();

  applyAdjustToAll(*controller, "s1");
  EXPECT_EQ(controller->undoCount(), undos + 1);
  for (const std::string id : {"s2", "s3"}) {
    const SegmentSettings& s = controller->composition().segmentSettings(id);
    EXPECT_EQ(s.filter, FilterPreset::warm) << id;
    EXPECT_DOUBLE_EQ(s.brightness, 0.2) << id;
    EXPECT_DOUBLE_EQ(s.saturation, 1.4) << id;
    EXPECT_DOUBLE_EQ(s.sharpen, 1) << id;
    EXPECT_FALSE(s.hasLevels()) << id;  // levels are not copied
  }
  EXPECT_DOUBLE_EQ(controller->composition().segmentSettings("s3").speed, 2);
  controller->undo();
  // One undo has to restore both clips, which shows that they were changed in a single step.
  EXPECT_EQ(controller->composition().segmentSettings("s2").filter, FilterPreset::none);
  EXPECT_EQ(controller->composition().segmentSettings("s3").filter, FilterPreset::none);

  // The reset is tried on "s1", which still has its look, colour values and levels; transform,
  // speed and stabilization are added to see which of them remain.
  s1 = controller->composition().segmentSettings("s1");
  s1.scale = 1.5;
  s1.speed = 0.5;
  s1.stabilization = StabilizationData{};
  controller->updateSegmentSettings("s1", s1);
  resetAllAdjustments(*controller, "s1");
  const SegmentSettings& reset = controller->composition().segmentSettings("s1");
  EXPECT_EQ(reset.filter, FilterPreset::warm);
  EXPECT_DOUBLE_EQ(reset.speed, 0.5);
  EXPECT_DOUBLE_EQ(reset.scale, 1.5);
  // Neutral values differ by field: saturation is a factor and rests at 1, while brightness and
  // sharpen rest at 0.
  EXPECT_DOUBLE_EQ(reset.brightness, 0);
  EXPECT_DOUBLE_EQ(reset.saturation, 1);
  EXPECT_DOUBLE_EQ(reset.sharpen, 0);
  EXPECT_FALSE(reset.hasLevels());
  // Stabilization is cleared along with the colour values, although scale and speed are kept.
  EXPECT_FALSE(reset.stabilization.has_value());
  // The key contains both the segment and the field, so edits to different sliders or clips get
  // different keys.
  EXPECT_EQ(adjustKey("s1", "br"), "adjust-s1-br");
}

TEST_F(LibraryAdjust, PreviewsToggleReplaceAndATransitionWithoutAJoinShowsNothing) {
  const LibraryDropItem blur = EffectDropItem{EffectType::blur};
  const LibraryDropItem vhs = EffectDropItem{EffectType::vhs};
  EXPECT_EQ(togglePreview(*controller, blur, 500), PreviewToggle::shown);
  EXPECT_TRUE(matchesPreview(*controller, blur));
  // A different item replaces the preview in one call; only toggling the item already shown clears
  // it.
  EXPECT_EQ(togglePreview(*controller, vhs, 500), PreviewToggle::shown);
  EXPECT_FALSE(matchesPreview(*controller, blur));
  EXPECT_TRUE(matchesPreview(*controller, vhs));
  EXPECT_EQ(togglePreview(*controller, vhs, 500), PreviewToggle::cleared);
  EXPECT_EQ(controller->previewOverride(), nullptr);

  // A filter tile is selected by the preview, else by the target's look.
  EXPECT_TRUE(filterTileSelected(*controller, FilterPreset::none, "s1"));
  // The time lies before the first clip, and the preview is shown all the same.
  togglePreview(*controller, LookDropItem{FilterPreset::mono}, -300);
  EXPECT_TRUE(filterTileSelected(*controller, FilterPreset::mono, "s1"));
  EXPECT_FALSE(filterTileSelected(*controller, FilterPreset::none, "s1"));
  // With the mono preview active and no target, the none tile is not selected either.
  EXPECT_FALSE(filterTileSelected(*controller, FilterPreset::none, std::nullopt));

  // A single clip has no neighbour to join, so the transition finds no place and the override
  // stays empty.
  auto single = testing::makeController({seg("only", 0, 2000)});
  EXPECT_EQ(togglePreview(*single, TransitionDropItem{TransitionType::fade}, 800),
            PreviewToggle::noPlace);
  EXPECT_EQ(single->previewOverride(), nullptr);
}

TEST(LibraryTiles, TransitionsAreEveryTypeButCutAndLabelsFallBackToBuiltIns) {
  // The picker offers 19 types with fade first. Cut is left out.
  const auto types = libraryTransitionTypes();
  EXPECT_EQ(types.size(), 19u);
  EXPECT_EQ(types.front(), TransitionType::fade);
  EXPECT_EQ(std::count(types.begin(), types.end(), TransitionType::cut), 0);
  // Walks the whole name table, so a preset added there without a usable label fails here, with
  // its name in the message.
  for (const auto& [preset, name] : captionPresetNames()) {
    EXPECT_FALSE(captionPresetLabel(preset).empty()) << name;
  }
  for (const auto& [preset, name] : filterPresetNames()) {
    EXPECT_FALSE(filterPresetLabel(preset).empty()) << name;
  }
  EXPECT_EQ(effectTileIcon(EffectType::sepia), "filter_vintage_outlined");
}

}  // namespace
}  // namespace tandrel
