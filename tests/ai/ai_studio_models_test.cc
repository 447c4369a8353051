/*
 * Checks the values and texts behind the AI studio pages without a window, a server or a database.
 * Most tests are tables of inputs and expected results for functions that turn generation rows,
 * slider positions or prompts into what a page shows. The tests of the page states instead change
 * one object step by step, so each check there depends on the assignments before it.
 */
#include "ai/ai_studio_models.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "l10n/app_localizations.h"
#include "support/scoped_time_zone.h"

namespace tandrel {
namespace {

// The id is copied from kind before kind is moved from; after the move its content would be
// unspecified. Rows of one kind share an id, so a test that tells rows apart sets its own.
GenerationRow historyRow(std::string kind, double cost) {
  GenerationRow row;
  row.id = kind;
  row.kind = std::move(kind);
  row.model = "gemini-2.5-flash";
  row.prompt = "a prompt";
  row.costUsd = cost;
  return row;
}

TEST(AiStudioModels, HistoryTotalsHaveFourDecimals) {
  struct Case {
    std::vector<double> costs;
    std::string total;
  };
  // The sum is rounded, not each cost: 0.00004 twice is 0.00008 and shows as $0.0001, while
  // rounding each row first would give $0.0000.
  for (const Case& c : {Case{{0.0012, 0.0003, 1.2}, "$1.2015"}, Case{{0.0}, "$0.0000"},
                        Case{{}, "$0.0000"}, Case{{0.00004, 0.00004}, "$0.0001"}}) {
    std::vector<GenerationRow> rows;
    for (double cost : c.costs) rows.push_back(historyRow("text", cost));
    EXPECT_EQ(historyTotal(rows), c.total);
  }
}

TEST(AiStudioModels, HistoryIconsFollowTheKind) {
  const std::pair<std::string, HistoryIcon> cases[] = {
      {"image", {"image", true}},           {"video", {"movie", true}},
      {"tts", {"record_voice_over", true}}, {"clips", {"content_cut", false}},
      {"text", {"notes", false}},           {"", {"notes", false}},
  };
  for (const auto& [kind, icon] : cases) EXPECT_EQ(historyIconOf(kind), icon) << kind;
}

TEST(AiStudioModels, HistorySubtitleShowsTokensCostAndLocalMinute) {
  // The subtitle shows local time, so the zone is fixed here; otherwise the expected minute would
  // depend on the machine.
  const testing::ScopedTimeZone zone("Asia/Jakarta");
  GenerationRow row = historyRow("text", 0.0012);
  row.inputTokens = 1234;
  row.outputTokens = 56;
  // 2025-03-07 11:42:59 UTC is 18:42 in Jakarta (UTC+7).
  row.createdAt = DateTime::fromSeconds(1741347779);
  const HistoryRowModel model = historyRowModel(row, "tokens");
  EXPECT_EQ(model.subtitle,
            "gemini-2.5-flash \u2022 1234/56 tokens \u2022 $0.0012 \u2022 2025-03-07 18:42");
  EXPECT_EQ(model.title, "a prompt");
  EXPECT_EQ(model.icon, (HistoryIcon{"notes", false}));
}

TEST(AiStudioModels, PostPageEnablingAndTitles) {
  PostTextPageState state;
  // A platform alone does not allow a run; a reel does, and busy blocks it again even when both
  // are set.
  EXPECT_FALSE(state.canGenerate());
  state.platform = PostPlatform::shorts;
  EXPECT_FALSE(state.canGenerate());
  state.reelId = "r1";
  EXPECT_TRUE(state.canGenerate());
  state.busy = true;
  EXPECT_FALSE(state.canGenerate());
  state.busy = false;

  EXPECT_FALSE(state.canAddHookText());
  EXPECT_EQ(state.chosenTitle(), std::nullopt);
  state.received(PostMaterial{{"A", "B"}, "c", {"#a", "#b"}, "", "v"});
  // This material has a last field "v" but no hook text, and only the hook text counts here.
  EXPECT_FALSE(state.canAddHookText());
  EXPECT_EQ(state.chosenTitle(), "A");
  state.titleIndex = 1;
  EXPECT_EQ(state.chosenTitle(), "B");
  // A new material starts again at its first title.
  state.received(PostMaterial{{"C", "D"}, "c", {}, "hook", ""});
  EXPECT_EQ(state.titleIndex, 0);
  EXPECT_EQ(state.chosenTitle(), "C");
  EXPECT_TRUE(state.canAddHookText());
  // With an empty list, index 0 points at nothing, so the result must be no title instead of a
  // read past the end.
  state.received(PostMaterial{{}, "c", {}, "", ""});
  EXPECT_EQ(state.chosenTitle(), std::nullopt);

  EXPECT_EQ(joinHashtags({"#a", "#b"}), "#a #b");
  EXPECT_EQ(joinHashtags({}), "");
}

TEST(AiStudioModels, ImagePageLabelEnablingAndChip) {
  const auto texts = AppLocalizations::forLocale("en");
  ImagePageState state;
  EXPECT_EQ(state.aspectRatio, "9:16");
  EXPECT_FALSE(state.canGenerate());
  // U+3000 is a space outside ASCII; a trim that knows only ASCII blanks would take this prompt
  // for text.
  state.prompt = " \n\t\u3000";
  EXPECT_FALSE(state.canGenerate());
  state.prompt = " a cat ";
  EXPECT_TRUE(state.canGenerate());
  EXPECT_EQ(state.generateLabel(texts), texts.generate());
  state.inputImage = "/home/u/frame.png";
  EXPECT_EQ(state.generateLabel(texts), texts.editImageAction());
  state.busy = true;
  EXPECT_FALSE(state.canGenerate());

  // Backslashes must be cut as well. On POSIX systems std::filesystem does not treat them as
  // separators and would return the whole Windows path as the name.
  for (const char* path : {"C:\\clips\\frame.png", "/home/u/frame.png", "frame.png"}) {
    EXPECT_EQ(inputImageChipName(path), "frame.png") << path;
  }
}

TEST(AiStudioModels, ImageResultsKeepImagesWithFilesInOrder) {
  std::vector<GenerationRow> rows;
  // Each id stands for one case: "text" has a file but the wrong kind, "gone" has a path without a
  // file, and "nopath" has no path. That leaves "new" and "old" in the order given.
  for (const char* id : {"new", "text", "gone", "nopath", "old"}) {
    GenerationRow row = historyRow(std::string(id) == "text" ? "text" : "image", 0);
    row.id = id;
    if (std::string(id) != "nopath") row.outputPath = std::string("/g/") + id + ".png";
    rows.push_back(row);
  }
  const std::set<std::string> present = {"/g/new.png", "/g/text.png", "/g/old.png"};
  const auto images =
      imageResults(rows, [&](const std::string& path) { return present.count(path) != 0; });
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].id, "new");
  EXPECT_EQ(images[1].id, "old");
}

TEST(AiStudioModels, VideoSecondsAreWholeAndCostFifteenCentsEach) {
  // Values are rounded to whole seconds and kept within 4 to 8: 4.49 gives 4, 4.5 gives 5, -1
  // gives 4 and 9 gives 8. NaN needs a rule of its own, since converting it to int is undefined;
  // it gives 8.
  const std::pair<double, int> seconds[] = {{4, 4},   {3, 4},   {9, 8},  {4.49, 4},
                                            {4.5, 5}, {7.6, 8}, {-1, 4}, {NAN, 8}};
  for (const auto& [slider, whole] : seconds) EXPECT_EQ(videoSecondsOf(slider), whole) << slider;
  const std::pair<int, std::string> costs[] = {
      {4, "$0.60"}, {5, "$0.75"}, {6, "$0.90"}, {7, "$1.05"}, {8, "$1.20"}};
  for (const auto& [length, cost] : costs) EXPECT_EQ(videoCostText(length), cost);
}

TEST(AiStudioModels, BrollTitlesCutWholeCharacters) {
  const std::string latin(45, 'a');
  // "é" is two bytes and the clapper four: a byte cut would split them.
  const std::string accented = std::string(39, 'x') + "\u00e9" + "yz";
  const std::string clapper = std::string(39, 'x') + "\U0001F3AC" + "tail";
  struct Case {
    std::string prompt;
    std::string job;
    std::string source;
  };
  // The job title keeps 40 characters and marks a cut with an ellipsis; the source title keeps 50
  // and adds no mark. In the last case 49 x, the clapper and z make 51 characters, so the source
  // title ends with the clapper, its 50th. Exactly 40 characters stay whole and get no ellipsis.
  for (const Case& c : {
           Case{latin, "Veo: " + std::string(40, 'a') + "\u2026", "[AI] " + latin},
           Case{std::string(40, 'b'), "Veo: " + std::string(40, 'b'),
                "[AI] " + std::string(40, 'b')},
           Case{accented, "Veo: " + std::string(39, 'x') + "\u00e9\u2026", "[AI] " + accented},
           Case{clapper, "Veo: " + std::string(39, 'x') + "\U0001F3AC\u2026", "[AI] " + clapper},
           Case{std::string(49, 'x') + "\U0001F3ACz", "Veo: " + std::string(40, 'x') + "\u2026",
                "[AI] " + std::string(49, 'x') + "\U0001F3AC"},
       }) {
    EXPECT_EQ(brollJobTitle(c.prompt), c.job);
    EXPECT_EQ(brollSourceTitle(c.prompt), c.source);
    for (const auto& title : {brollJobTitle(c.prompt), brollSourceTitle(c.prompt)}) {
      // This would catch a split character even if the expected texts above were cut in the same
      // wrong way.
      EXPECT_TRUE(g_utf8_validate(title.data(), static_cast<gssize>(title.size()), nullptr))
          << title;
    }
  }
}

}  // namespace
}  // namespace tandrel
