#include "editor/media_replacement.h"

#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

TEST(MediaReplacement, OffersTheItemsKindAndReplacesInOneStep) {
  ReelComposition composition;
  VideoClip clip;
  clip.id = "v1";
  clip.path = "/old.mp4";
  clip.duration = 1000;
  composition.videos = std::vector<VideoClip>{clip};
  ImageOverlay image;
  image.id = "i1";
  image.path = "/old.png";
  image.end = 1000;
  composition.images = std::vector<ImageOverlay>{image};
  TextOverlay text;
  text.id = "t1";
  text.end = 1000;
  composition.texts = std::vector<TextOverlay>{text};
  auto controller = testing::makeController({testing::seg("s1", 0, 2000)}, composition);

  std::vector<std::vector<FileTypeGroup>> asked;
  std::optional<std::string> answer;
  // Captures by reference, so setting or resetting `answer` later changes what the next request
  // returns.
  const PickOneFile pick = [&](const std::vector<FileTypeGroup>& groups) {
    asked.push_back(groups);
    return answer;
  };
  const std::vector<FileTypeGroup> video{{"Video", {"mp4", "mov", "mkv", "webm", "m4v"}}};
  const std::vector<FileTypeGroup> pictures{
      {currentTexts().image(), {"png", "jpg", "jpeg", "webp", "gif"}}};

  struct Case {
    SelectionKind kind;
    std::string id;
    std::vector<FileTypeGroup> groups;
  };
  for (const Case& c :
       {Case{SelectionKind::video, "v1", video}, Case{SelectionKind::image, "i1", pictures}}) {
    SCOPED_TRACE(c.id);
    controller->select(SelectedItem{c.kind, c.id});
    EXPECT_TRUE(canReplaceSelectedMedia(*controller));
    asked.clear();
    answer.reset();
    const ReelComposition before = controller->composition();
    // Read again for each case, because the case before has left its own undo step on the shared
    // controller.
    const std::size_t undos = controller->undoCount();
    replaceSelectedMedia(*controller, pick);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], c.groups);
    EXPECT_EQ(controller->composition(), before);  // cancelled
    EXPECT_EQ(controller->undoCount(), undos);

    // The path carries the item's id, so a path stored on the wrong item would show in the checks
    // after the loop.
    answer = "/new/" + c.id;
    replaceSelectedMedia(*controller, pick);
    EXPECT_EQ(controller->undoCount(), undos + 1);
  }
  EXPECT_EQ(controller->composition().videos[0].path, "/new/v1");
  EXPECT_EQ(controller->composition().images[0].path, "/new/i1");

  // A text has no file: nothing is asked.
  controller->select(SelectedItem{SelectionKind::text, "t1"});
  EXPECT_FALSE(canReplaceSelectedMedia(*controller));
  // The last replacement in the loop left its request here, so the check for no request needs an
  // empty list.
  asked.clear();
  replaceSelectedMedia(*controller, pick);
  EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace tandrel
