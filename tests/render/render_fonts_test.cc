/*
 * Checks that the font files placed in a render's cache are the ones libass picks for the built-in
 * families. The library installs its fonts, the render service asks for them through a callback
 * and writes subtitles and fonts for three text overlays, and FFmpeg then draws those subtitles
 * over a black picture. The evidence is the font selection lines in FFmpeg's log, so the test
 * depends on their wording.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "captions/font_library.h"
#include "core/process_runner.h"
#include "render/render_service.h"
#include "support/test_support.h"
#include "timeline/overlay_items.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// libass, given the render's "fonts" folder, draws a text in a built-in
// family with that family's own file: the ID-1 family the library lists is
// the name libass finds the face under.
TEST(RenderFonts, LibassFindsTheLibrarysFaces) {
  testing::TempDir dir;
  FontLibrary library(dir / "data/fonts", fs::path(TANDREL_SOURCE_DIR) / "assets/fonts");
  library.installBundledFonts();
  RenderServiceSetup setup;
  // The callback holds a reference to the library, so the library has to outlive the setup and the
  // service; it is declared before both.
  setup.fontFamilies = [&library] {
    std::map<std::string, std::vector<fs::path>> families;
    for (auto& [family, files] : library.familyFiles()) families.emplace(family, files);
    return families;
  };
  const RenderService service(setup);
  Reel reel;
  reel.id = "r1";
  ReelComposition composition;
  std::vector<TextOverlay> texts;
  for (const char* family : {"Montserrat ExtraBold", "Anton", "Titan One"}) {
    // The text lasts 500 ms and the test picture 0.2 s, so every text is on screen throughout and
    // libass has to choose a face for each.
    TextOverlay text{.id = family, .text = "Hello", .start = 0, .end = 500};
    text.style.font = family;
    // The weight is already part of the family name, as in "Montserrat ExtraBold"; a bold request
    // on top would ask for a different weight.
    text.style.bold = false;
    texts.push_back(text);
  }
  composition.texts = SharedList<TextOverlay>(texts);
  const fs::path cache = dir / "cache";
  fs::create_directories(cache);
  const RenderAssets assets = service.prepareRenderAssets(reel, composition, cache);
  ASSERT_TRUE(assets.assFile && assets.fontsDir);
  EXPECT_TRUE(fs::is_regular_file(cache / "fonts/Montserrat-800.ttf"));

  std::vector<std::string> selected;
  ProcessRunOptions options;
  // FFmpeg runs inside the cache folder, so names in the assets that are relative to it resolve.
  options.workingDirectory = cache.string();
  options.onStderrLine = [&selected](const std::string& line) {
    if (line.find("fontselect:") != std::string::npos) selected.push_back(line);
  };
  ProcessRunner().run(
      "ffmpeg",
      {"-hide_banner", "-nostdin", "-v", "verbose", "-f", "lavfi", "-i",
       "color=c=black:s=270x480:d=0.2", "-vf",
       "subtitles=" + *assets.assFile + ":fontsdir=" + *assets.fontsDir, "-f", "null", "-"},
      options);
  const auto picked = [&selected](const std::string& family, const std::string& face) {
    for (const std::string& line : selected) {
      // The bracket before the family and the comma after each name make the match exact:
      // "(Anton," does not accept a longer family that merely starts with Anton.
      if (line.find("(" + family + ",") != std::string::npos &&
          line.find("-> " + face + ",") != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  // The collected lines are printed on failure, which shows the face libass chose instead.
  EXPECT_TRUE(picked("Montserrat ExtraBold", "Montserrat-ExtraBold"))
      << testing::joinedText(selected, "\n");
  EXPECT_TRUE(picked("Anton", "Anton-Regular")) << testing::joinedText(selected, "\n");
  EXPECT_TRUE(picked("Titan One", "TitanOne")) << testing::joinedText(selected, "\n");
}

}  // namespace
}  // namespace tandrel
