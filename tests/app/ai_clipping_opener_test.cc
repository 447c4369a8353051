// The AI clipping page as the project screen opens it through the
// application's opener: from the cut-mode dialog of a source and from the
// bulk chooser, against a fake Gemini server on 127.0.0.1, with real media
// and libmpv for the preview.
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>

#include <atomic>
#include <chrono>

#include "ai/gemini_client.h"
#include "app/routes.h"
#include "app/ui/bulk_clipping.h"
#include "app/ui/cut_mode_dialog.h"
#include "app/ui/project_reels_tab.h"
#include "app/ui/project_screen.h"
#include "app/ui/start_from_source.h"
#include "app_root_fixture.h"
#include "clipper/ui/ai_clipping_page.h"
#include "clipper/ui/suggestion_card.h"
#include "controls/ui/option_tile.h"
#include "controls/ui/shared_dialog.h"
#include "core/db/db_session.h"
#include "core/reel_repository.h"
#include "core/transcript_repository.h"
#include "l10n/app_localizations.h"
#include "media/project_providers.h"
#include "preview/preview_player.h"
#include "preview/ui/player_video_view.h"
#include "support/fake_http_server.h"
#include "support/media_fixtures.h"
#include "timeline/reel_records.h"
#include "transcribe/transcript.h"
#include "transcribe/transcript_store.h"

#include "../ai/caption_translation_fakes.h"
#include "../core/db_test_support.h"

namespace tandrel {
namespace {

using testing::findWidgetByName;
using testing::findWidgets;
using testing::waitUntil;

// One reel whose hook and clip edges are words of the stored transcripts.
std::string openerAnswer(const std::string& title) {
  // The times are in seconds and meet the stored words exactly: the hook from 0.5 to 1.5 covers
  // "lihat" (500 to 1'500 ms), and the clip from 2.0 to 3.5 covers "ini" and "dulu" (2'000 to
  // 3'500 ms). Changing either side alone breaks the playlist checks.
  return testing::geminiJsonReply(
      {{"reels", Json::array({{{"title", title},
                               {"hook", {{"start", 0.5}, {"end", 1.5}}},
                               {"clips", Json::array({{{"start", 2.0}, {"end", 3.5}}})},
                               {"reason", "r"},
                               {"hook_text", "Lihat ini"},
                               {"viral_score", 80}}})}});
}

// The constructor does the whole start, so each test begins on the project screen of "p1" with two
// transcribed sources, a1 and a2, and a server that answers every generation with one reel.
class AiClippingOpenerTest : public testing::AppRootTest {
 protected:
  AiClippingOpenerTest() {
    const auto media = dir_ / "media";
    const auto proxies = dir_ / "proxies";
    std::filesystem::create_directories(media);
    std::filesystem::create_directories(proxies);
    const auto clip = makeClip(media / "clip.mp4");
    proxy_ = makeClip(proxies / "clip-proxy.mp4");
    const auto database = dir_ / "opener.sqlite";
    // The rows are written through a handle of its own before startWith opens the same file for
    // the application, so the project screen finds them when it first loads.
    auto db = AppDatabase::open(database);
    db->run([&](DbSession& s) {
      Project project = testing::sampleProject("p1");
      project.rootPath = dir_.path().string();
      s.insert(project);
      for (const char* id : {"a1", "a2"}) {
        MediaAsset asset = testing::sampleAsset(id, "p1");
        asset.title = std::string("Video ") + id;
        asset.localPath = clip.string();
        asset.durationMs = 4'000;
        asset.thumbnailPath.reset();
        asset.subtitlePath.reset();
        asset.proxyPath.reset();
        // Only a1 gets a proxy, while both sources share one original. A preview of a1 can
        // therefore be told apart by its path: the proxy file, not clip.mp4.
        if (std::string(id) == "a1") asset.proxyPath = proxy_.string();
        s.insert(asset);
      }
    });
    Transcript transcript;
    transcript.segments =
        std::vector<TranscriptSegment>{{500, 3'500,
                                        SharedList<TranscriptWord>(std::vector<TranscriptWord>{
                                            {500, 1'500, "lihat", std::nullopt},
                                            {2'000, 2'750, "ini", std::nullopt},
                                            {2'750, 3'500, "dulu", std::nullopt}})}};
    const TranscriptRepository transcripts(db);
    // get() waits for each save to finish, so both transcripts are stored before the application
    // reads the file.
    for (const char* id : {"a1", "a2"}) saveTranscript(transcripts, id, transcript).get();
    db.reset();
    // The title counts the answers, so the first generation yields "Reel 1". A second request
    // would show up as a different title in the stored reel.
    server_.handle(testing::kFlashGeneratePath, [this](const testing::FakeHttpServer::Request&) {
      return testing::FakeHttpServer::Response{200,
                                               openerAnswer("Reel " + std::to_string(++answers_))};
    });
    // The client talks to the fake server, and its sleep hook returns at once, so a pause taken
    // through it costs the test no time.
    auto client = std::make_shared<const GeminiClient>(
        "k", AiModels{}, nullptr,
        GeminiClientOptions{.baseUrl = server_.url(), .sleep = [](std::chrono::milliseconds) {}});
    auto& root = startWith({.more = {aiClippingOpenerProvider.overrideWithValue(aiClippingOpener()),
                                     aiAccessProvider.overrideWithValue(
                                         AiAccess{.ok = true, .message = "", .client = client})},
                            .database = database});
    // startWith returns as soon as the gate has made its decision after the first frame. The route
    // change below needs the app stage itself, because during an earlier stage it would only
    // record the location.
    testing::waitForStartup([&] { return root.gate().stage() == StartupStage::app; },
                            "the app stage");
    root.go(projectRoutePath("p1"));
    // GoogleTest's ASSERT macros cannot be used in a constructor, so a timeout here is recorded as
    // a failure and construction goes on.
    EXPECT_TRUE(waitUntil([&] { return screen() != nullptr; }));
  }

  // Closes a page that the test left open, also after an ASSERT ended it early. This runs before
  // the base fixture's members are destroyed, so the container and the root still exist while the
  // main loop handles the closing.
  ~AiClippingOpenerTest() override {
    if (AiClippingPage* page = shownPage()) page->model().close();
    testing::pumpFor(50);
  }

  // A 4-second clip with sound, made once per build.
  static std::filesystem::path makeClip(const std::filesystem::path& file) {
    // Both inputs last 4 seconds, in line with the 4'000 ms stored in the assets, so the reel's
    // last edge at 3'500 ms lies inside the file.
    testing::makeMedia({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=4", "-f",
                        "lavfi", "-i", "sine=frequency=440:duration=4", "-c:v", "libx264",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"},
                       file);
    return file;
  }

  // Looks the screen up anew on each call and gives null while another page is routed, which lets
  // it serve as a wait condition.
  ProjectScreen* screen() {
    auto screens = findWidgets<ProjectScreen>(*root_);
    return screens.empty() ? nullptr : screens.front();
  }

  // The page is a window of its own, so it is searched among the toplevel windows and not below
  // root_. A hidden page counts as none.
  static AiClippingPage* shownPage() {
    for (Gtk::Window* window : testing::toplevelWindows()) {
      if (auto* page = dynamic_cast<AiClippingPage*>(window); page && page->get_visible()) {
        return page;
      }
    }
    return nullptr;
  }

  // Presses Generate once it can be pressed; returns once the cards show.
  static bool generateCards(AiClippingPage& page, size_t cards) {
    // The button may not exist yet, or may be insensitive while no source is ticked. Either wait
    // running out gives false, so callers must check the result.
    if (!waitUntil([&] { return page.generateButton() && page.generateButton()->get_sensitive(); }))
      return false;
    page.generateButton()->clicked();
    return waitUntil([&] {
      return page.model().phase() == AiClippingPhase::results && page.cards().size() == cards;
    });
  }

  // Reads through the application's own database provider, so the rows are those that the page's
  // actions stored.
  std::vector<ReelRow> storedReels() {
    return container_->read(databaseProvider)->run([](DbSession& s) {
      return s.selectRows<ReelRow>();
    });
  }

  testing::FakeHttpServer server_;
  // Atomic, so the server's handler may count on a thread other than the test's.
  std::atomic<int> answers_ = 0;
  std::filesystem::path proxy_;
};

// The cut-mode dialog's AI tile opens the page on its source; a preview
// plays the proxy in the page's player and Open goes to the new reel.
TEST_F(AiClippingOpenerTest, TheCutModeTileOpensThePageOnItsSource) {
  auto asset = testing::sampleAsset("a1", "p1");
  startFromSource(*screen(), *container_, asset, nullptr);
  CutModeDialog* dialog = nullptr;
  // Waits for two things at once: a visible dialog, and an AI tile that can be pressed, since
  // choosing comes right after.
  ASSERT_TRUE(waitUntil([&] {
    for (Gtk::Window* window : testing::toplevelWindows()) {
      if (auto* found = dynamic_cast<CutModeDialog*>(window); found && found->get_visible())
        dialog = found;
    }
    return dialog && dialog->optionButton(CutMode::ai).get_sensitive();
  }));
  dialog->choose(CutMode::ai);
  AiClippingPage* page = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (page = shownPage()) != nullptr; }));
  EXPECT_EQ(page->model().mode(), AiClippingMode::standalone);
  // Two transcribed sources: only the one the page was opened on is ticked.
  ASSERT_TRUE(waitUntil([&] { return page->model().sources().size() == 2u; }));
  EXPECT_TRUE(page->model().isSelected("a1"));
  EXPECT_FALSE(page->model().isSelected("a2"));
  EXPECT_FALSE(page->costLabel().get_visible());

  ASSERT_TRUE(generateCards(*page, 1));
  EXPECT_EQ(server_.requests().size(), 1u);
  ASSERT_TRUE(page->costLabel().get_visible());
  // costText() is dereferenced, so the label is asserted visible first.
  EXPECT_EQ(page->costLabel().get_text(), *page->model().costText());
  EXPECT_FALSE(page->emptyState().get_visible());
  SuggestionCard& card = *page->cards().begin()->second;

  // The preview plays the hook, then the clip, from the proxy.
  EXPECT_TRUE(findWidgets<PlayerVideoView>(*page).empty());
  // The page holds no video view until a preview is asked for. The player must exist as soon as
  // the click returns, while loading the file is waited for below.
  card.previewButton().clicked();
  ASSERT_NE(page->player(), nullptr);
  ASSERT_TRUE(waitUntil([&] {
    const auto& loaded = page->player()->loadedSources();
    return std::find(loaded.begin(), loaded.end(), proxy_.string()) != loaded.end();
  }));
  const auto* playlist = page->player()->playlist();
  ASSERT_NE(playlist, nullptr);
  // Two entries, in playing order: the hook at 0.5 s becomes 500 ms and the clip at 2.0 s becomes
  // 2'000 ms.
  ASSERT_EQ(playlist->size(), 2u);
  EXPECT_EQ((*playlist)[0].path, proxy_.string());
  EXPECT_EQ((*playlist)[0].inMs, 500);
  EXPECT_EQ((*playlist)[1].inMs, 2'000);
  EXPECT_EQ(findWidgets<PlayerVideoView>(*page).size(), 1u);

  bool closed = false;
  // The hide signal sets a local flag, so the wait below need not touch the page after it has
  // closed.
  page->signal_hide().connect([&closed] { closed = true; });
  card.outlinedButton().clicked();  // Open
  ASSERT_TRUE(waitUntil([&] { return closed; }));
  const auto reels = storedReels();
  ASSERT_EQ(reels.size(), 1u);
  EXPECT_EQ(reels[0].title, "Reel 1");
  // The new reel's id is known only from its stored row, so the route can be checked only after
  // the database has been read.
  EXPECT_TRUE(waitUntil([&] { return root_->location() == reelRoute("p1", reels[0].id); }));
}

// The bulk chooser's AI option opens the page without a source: nothing is
// ticked for the user; a dismissed last card leaves the empty state, makes
// no reel, and Escape closes the page.
TEST_F(AiClippingOpenerTest, TheBulkChooserOpensThePageWithoutASource) {
  ProjectReelsTab* tab = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    auto tabs = findWidgets<ProjectReelsTab>(*root_);
    tab = tabs.empty() ? nullptr : tabs.front();
    return tab != nullptr;
  }));
  SharedDialog* chooser = tab->startBulkClipping();
  auto tiles = findWidgets<OptionTile>(*chooser);
  // The tiles are told apart by position, the AI one first, so the count is asserted before the
  // first is used.
  ASSERT_EQ(tiles.size(), 2u);
  ASSERT_TRUE(tiles[0]->get_sensitive());
  tiles[0]->clicked();  // with AI
  AiClippingPage* page = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (page = shownPage()) != nullptr; }));
  // The source rows come after the page itself. Without this wait, the unticked checks below could
  // pass merely because no source had loaded.
  ASSERT_TRUE(waitUntil([&] { return findWidgetByName(*page, "transcription-source-a2"); }));
  EXPECT_FALSE(page->model().isSelected("a1"));
  EXPECT_FALSE(page->model().isSelected("a2"));
  EXPECT_FALSE(page->generateButton()->get_sensitive());

  auto* row = findWidgetByName(*page, "transcription-source-a2");
  // The tick is searched inside a2's row, so the one found belongs to that source.
  auto* tick = dynamic_cast<Gtk::CheckButton*>(findWidgetByName(*row, "source-selected"));
  ASSERT_NE(tick, nullptr);
  // GTK emits the toggled signal for a change made in code too, so this reaches the model as a
  // user's click would.
  tick->set_active(true);
  EXPECT_TRUE(page->model().isSelected("a2"));
  ASSERT_TRUE(generateCards(*page, 1));
  page->cards().begin()->second->dismissButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return page->cards().empty(); }));
  EXPECT_TRUE(page->emptyState().get_visible());
  EXPECT_TRUE(testing::hasLabel(*page, AppLocalizations::forLocale("en").allCandidatesHandled()));
  EXPECT_TRUE(storedReels().empty());

  bool closed = false;
  page->signal_hide().connect([&closed] { closed = true; });
  // The key press needs a window that is on the screen, so mapping is waited for before Escape is
  // sent.
  ASSERT_TRUE(waitUntil([&] { return page->get_mapped(); }));
  testing::tapKey(*page, GDK_KEY_Escape);
  EXPECT_TRUE(waitUntil([&] { return closed; }));
}

}  // namespace
}  // namespace tandrel
