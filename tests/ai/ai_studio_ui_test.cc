/*
 * Drives the AI studio pages as real GTK widgets and checks what they do to the database, the fake
 * Gemini server, the file manager and the clipboard. A test puts one page at a time into the
 * fixture's window, works its controls, waits for a condition to hold and then reads the page's
 * state, the bar message, the stored rows and the requests received. Runs started by a click end
 * later, so their results are read only after a wait. The provider container is built on first use
 * from the fixture's members, so a test that changes the access has to have it built anew.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../core/db_test_support.h"
#include "ai/ai_access.h"
#include "ai/ai_providers.h"
#include "ai/gemini_client.h"
#include "ai/reel_from_suggestion.h"
#include "ai/ui/ai_media_panel.h"
#include "ai/ui/generated_image_tile.h"
#include "ai/ui/generations_history_tab.h"
#include "ai/ui/image_generation_page.h"
#include "ai/ui/option_list_dialog.h"
#include "ai/ui/post_text_page.h"
#include "answer_gate.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/copy_text_row.h"
#include "controls/ui/covering_picture.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/multi_line_field.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/virtual_tile_grid.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/method_channel.h"
#include "core/reel_repository.h"
#include "core/reveal_in_file_manager.h"
#include "core/transcript_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/ui/texts_scope.h"
#include "support/fake_file_manager.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"
#include "timeline/reel_composition.h"
#include "transcribe/transcript.h"
#include "transcribe/transcript_store.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::waitUntil;

// The model names are part of the paths, so they must match the default AiModels the fixture's
// client is built with; otherwise the replies set here would not be found.
constexpr const char* kStudioTextPath = "/v1beta/models/gemini-2.5-flash:generateContent";
constexpr const char* kStudioImagePath = "/v1beta/models/gemini-2.5-flash-image:generateContent";

// The inner dump() turns the material into text and the outer one escapes it, which gives the JSON
// inside a JSON string that a text answer consists of. In the nested braces the library makes an
// object of a list whose elements are all pairs starting with a string, and an array of any other
// list; a changed brace level can silently change the shape.
std::string materialReply(const Json& material) {
  return Json{{"candidates", {{{"content", {{"parts", {{{"text", material.dump()}}}}}}}}},
              {"usageMetadata", {{"promptTokenCount", 100}, {"candidatesTokenCount", 10}}}}
      .dump();
}

std::string imageReply(const std::string& base64, const std::string& mime) {
  return Json{
      {"candidates",
       {{{"content", {{"parts", {{{"inlineData", {{"data", base64}, {"mimeType", mime}}}}}}}}}}},
      {"usageMetadata", {{"promptTokenCount", 10}}}}
      .dump();
}

// A project p1 (and p2) in a real database, a fake Gemini server behind the
// access check, a file manager on a private session bus, and the file
// chooser answering what the test sets.
class AiStudioUi : public ::testing::Test {
 protected:
  // GTK has to be set up before the window, as no widget can be made earlier. The same English
  // texts are set as the current ones and on the window, because the tests compare what widgets
  // show with currentTexts().
  AiStudioUi() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
    window_.emplace(900, 700);
    setScopeTexts(window_->window(), AppLocalizations::forLocale("en"));
    db_ = AppDatabase::open(dir_ / "t.sqlite");
    // Each project gets a folder of its own on disk, so a test can tell in which project a
    // generated file was written.
    for (const char* id : {"p1", "p2"}) {
      Project project = testing::sampleProject(id);
      project.rootPath = (dir_ / id).string();
      fs::create_directories(project.rootPath);
      db_->run([&](DbSession& s) { s.insert(project); });
      projects_.push_back(project);
    }
    // The wait function returns at once, so repeated attempts after a server error do not slow the
    // tests down.
    client_ = std::make_shared<const GeminiClient>(
        "k", AiModels{}, nullptr,
        GeminiClientOptions{.baseUrl = server_.url(), .sleep = [](std::chrono::milliseconds) {}});
    access_ = aiAccessFor(true, client_);
    // The answer is read when the call arrives, so a test has to set chooserAnswer_ before it
    // clicks. The calls are kept with their arguments for checking afterwards.
    MethodChannel(messenger_, channels::kFileChooser, ChannelSide::platform)
        .setMethodCallHandler([this](const std::string& method, const Json& args) {
          chooserCalls_.push_back({method, args});
          return chooserAnswer_;
        });
  }

  Container& container() {
    // Built at the first call. A test that changes access_ later has to reset container_, so that
    // the next call builds one with the new value.
    if (!container_) {
      container_.emplace(std::vector<ProviderOverride>{
          databaseProvider.overrideWithValue(db_),
          messengerProvider.overrideWithValue(&messenger_),
          aiAccessProvider.overrideWithValue(access_),
      });
    }
    return *container_;
  }

  // Shows the widget in a new message bar host, so no message of the page before is left over. The
  // returned reference is good until the next mount() or unmount(), which destroys the widget. The
  // argument is evaluated before the old page is removed, so for a moment both pages exist.
  template <class W>
  W& mount(W* widget) {
    unmount();
    host_ = Gtk::make_managed<MessageBarHost>();
    host_->add(*widget);
    window_->show(*host_);
    EXPECT_TRUE(testing::waitUntilPlaced(*widget));
    return *widget;
  }

  void unmount() {
    // Destroying the window's child takes the host and the page in it along, so host_ is cleared
    // to not point at a dead widget. Nothing is destroyed when no page has been shown yet.
    if (auto* shown = window_->window().get_child()) gtk_widget_destroy(shown->gobj());
    host_ = nullptr;
    testing::settle();
  }

  // Needs a mounted page: host_ is null before the first mount() and after unmount().
  std::optional<BarMessage> message() const { return host_->shownMessage(); }

  // Asset a1 with a transcript under reel r1 (0-4 s); a2 without one under r2.
  void addReels() {
    // r1 is created 100 seconds after r2, so in a list with the newest first it has index 0 and r2
    // index 1; the tests select reels by these numbers. r1 is "rendered" so that an unwanted
    // change of status can be noticed.
    db_->run([](DbSession& s) {
      s.insert(testing::sampleAsset("a1", "p1"));
      s.insert(testing::sampleAsset("a2", "p1"));
      ReelRow first = testing::sampleReel("r1", "p1", 1'700'000'200);
      first.title = "First reel";
      first.status = "rendered";
      s.insert(first);
      ReelRow second = testing::sampleReel("r2", "p1", 1'700'000'100);
      second.title = "Second reel";
      s.insert(second);
      s.insert(testing::sampleSegment("s1", "r1", "a1", 0, 0, 4'000));
      s.insert(testing::sampleSegment("s2", "r2", "a2", 0, 0, 4'000));
    });
    Transcript transcript;
    transcript.segments = std::vector<TranscriptSegment>{
        TranscriptSegment::fromText(0, 3'000, "halo semua ini isinya")};
    // get() waits until the transcript is stored; a page opened right after could otherwise find
    // the reel without one.
    saveTranscript(TranscriptRepository(db_), "a1", transcript).get();
  }

  // The result is dereferenced unchecked, so the reel must exist.
  ReelRow reelRow(const std::string& id) { return *ReelRepository(db_).loadReelRow(id).get(); }

  std::vector<GenerationRow> generations() {
    return db_->run([](DbSession& s) { return s.selectRows<GenerationRow>(); });
  }

  // An image row of the project with its file (or without, when gone).
  GenerationRow addImageRow(const std::string& id, int64_t createdSeconds, bool withFile,
                            const std::string& projectId = "p1") {
    // The row names a path in both cases; withFile only decides whether a file lies there. Without
    // one, the row looks like an image whose file was deleted later.
    GenerationRow row = testing::sampleGeneration(id, projectId, createdSeconds);
    row.kind = "image";
    row.prompt = "prompt " + id;
    const fs::path file = dir_ / (id + ".png");
    if (withFile) fs::copy_file(picture(), file, fs::copy_options::overwrite_existing);
    row.outputPath = file.string();
    db_->run([&](DbSession& s) { s.insert(row); });
    return row;
  }

  // A small real PNG.
  fs::path picture() {
    // Written once per test and then copied or reused. It has to be a complete image because tests
    // wait until a tile has loaded its picture, for which a few leading bytes, as in the server
    // replies, would not do.
    const fs::path file = dir_ / "picture.png";
    if (!fs::exists(file)) {
      auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 32, 24);
      pixbuf->fill(0x3366ccff);
      pixbuf->save(file.string(), "png");
    }
    return file;
  }

  // Needs addReels() first: the wait is for exactly two reels. The list is filled after the page
  // appears, and an index set on an empty list would select nothing. A failed ASSERT_TRUE leaves
  // only this helper, not the test that called it.
  void selectReel(PostTextPage& page, int index) {
    ASSERT_TRUE(
        waitUntil([&] { return page.reelChoice().combo().get_model()->children().size() == 2; }));
    page.reelChoice().combo().set_active(index);
  }

  // Clicks generate and waits until that run has ended.
  template <class Page>
  void generateOnce(Page& page) {
    // The count is read before the click. Waiting for busy to become false instead could succeed
    // before the run has begun, and a very short run could be missed.
    const int ended = page.generateRunsEnded();
    page.generateButton().clicked();
    ASSERT_TRUE(waitUntil([&] { return page.generateRunsEnded() > ended; }));
    testing::settle();
  }

  // The order of the members matters. The bus address comes from fileManager_, which must exist
  // first, and it is set before anything below could connect to the bus. Members are destroyed in
  // reverse, so the window with its page goes before the container, and the container before the
  // database and the messenger it was given.
  testing::FakeFileManagerBus fileManager_;
  testing::ScopedEnv busAddress_{"DBUS_SESSION_BUS_ADDRESS", fileManager_.address()};
  testing::TempDir dir_;
  std::shared_ptr<AppDatabase> db_;
  std::vector<Project> projects_;
  testing::FakeHttpServer server_;
  std::shared_ptr<const GeminiClient> client_;
  AiAccess access_;
  Messenger messenger_;
  std::vector<std::pair<std::string, Json>> chooserCalls_;
  Json chooserAnswer_ = nullptr;
  std::optional<Container> container_;
  std::optional<testing::TestWindow> window_;
  MessageBarHost* host_ = nullptr;
};

// History.

TEST_F(AiStudioUi, HistoryShowsTheEmptyStateThenCountAndTotalLive) {
  auto& tab = mount(Gtk::make_managed<GenerationsHistoryTab>(container(), "p1"));
  // content() can be null right after mounting, until the first result has arrived.
  ASSERT_TRUE(waitUntil([&] { return tab.content() != nullptr; }));
  EXPECT_EQ(tab.content()->get_visible_child_name(), "empty");
  // A widget is drawable only when it is both visible and mapped, so this also holds for a label
  // hidden through one of its parents.
  EXPECT_FALSE(tab.countLabel()->get_is_drawable());
  EXPECT_FALSE(tab.totalLabel()->get_is_drawable());

  // The rows are written while the tab is on screen and it is not mounted again, so the new count
  // has to come from the tab following the database. The costs add up to 1.2015.
  db_->run([](DbSession& s) {
    int second = 100;
    for (double cost : {0.0012, 0.0003, 1.2}) {
      GenerationRow row = testing::sampleGeneration("g" + std::to_string(second), "p1", second);
      row.costUsd = cost;
      s.insert(row);
      second += 100;
    }
  });
  ASSERT_TRUE(waitUntil([&] { return tab.rows().size() == 3; }));
  testing::settle();
  EXPECT_EQ(tab.content()->get_visible_child_name(), "list");
  EXPECT_EQ(tab.countLabel()->get_text(), "3 generations");
  EXPECT_EQ(tab.totalLabel()->get_text(), "Total estimated cost: $1.2015");
  ASSERT_TRUE(waitUntil([&] { return tab.shownRows().size() == 3; }));
}

TEST_F(AiStudioUi, HistoryOpensOnlyExistingFilesAndFavouritesKeepTheOrder) {
  // The creation times 200, 100 and 300 lead to the order text, kept, gone that is checked further
  // down.
  const GenerationRow kept = addImageRow("kept", 200, true);
  addImageRow("gone", 100, false);
  GenerationRow text = testing::sampleGeneration("text", "p1", 300);
  text.kind = "text";
  text.prompt = "copy me";
  db_->run([&](DbSession& s) { s.insert(text); });
  auto& tab = mount(Gtk::make_managed<GenerationsHistoryTab>(container(), "p1"));
  ASSERT_TRUE(waitUntil([&] { return tab.shownRows().size() == 3; }));
  // Searches the shown rows at each call instead of keeping a reference, because a change in the
  // database may lead to other row widgets.
  const auto rowOf = [&](const std::string& id) -> GenerationHistoryRow& {
    for (auto* row : tab.shownRows()) {
      if (row->row().id == id) return *row;
    }
    throw std::runtime_error("no row " + id);
  };
  // The button appears some time after its row. Waiting for the one that must appear comes first;
  // checking at once that the other two are hidden would prove nothing.
  ASSERT_TRUE(waitUntil([&] { return rowOf("kept").openButton().get_visible(); }));
  testing::settle();
  EXPECT_FALSE(rowOf("gone").openButton().get_visible());
  EXPECT_FALSE(rowOf("text").openButton().get_visible());
  EXPECT_EQ(rowOf("text").model().icon.name, "notes");

  rowOf("kept").openButton().clicked();
  // The request travels over the session bus, so it arrives after the click has returned.
  ASSERT_TRUE(waitUntil([&] { return !fileManager_.shown().empty(); }));
  EXPECT_EQ(fileManager_.shown(), std::vector<std::string>{fileUriOf(*kept.outputPath)});

  rowOf("text").copyButton().clicked();
  EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "copy me");
  // Copying in the history shows no message, unlike CopyTextRow, which reports what was copied.
  EXPECT_EQ(message(), std::nullopt);

  const std::vector<std::string> order = {"text", "kept", "gone"};
  const auto ids = [&] {
    std::vector<std::string> list;
    for (const auto& row : tab.rows()) list.push_back(row.id);
    return list;
  };
  EXPECT_EQ(ids(), order);
  // The first click sets the favourite and the second clears it. The order is compared both times,
  // since a favourite must not move to the top.
  for (bool favourite : {true, false}) {
    rowOf("kept").favoriteButton().clicked();
    ASSERT_TRUE(waitUntil([&] { return rowOf("kept").row().favorite == favourite; }));
    EXPECT_EQ(rowOf("kept").star().name(), favourite ? "star" : "star_border");
    EXPECT_EQ(ids(), order);
  }
  // After both clicks the row equals the one inserted, so the toggle has changed no other field.
  EXPECT_EQ(rowOf("kept").row(), kept);
}

// Copywriting page.

TEST_F(AiStudioUi, PostPageGeneratesSavesAndKeepsMaterialOnFailure) {
  addReels();
  // The gate holds the answer back until open(), so the busy state can be looked at; without it
  // the run could be over before the first check. This is also why generateOnce() is not used for
  // this run.
  testing::AnswerGate gate;
  const std::string reply = materialReply({{"titles", {"One", "Two"}},
                                           {"caption", "Cap"},
                                           {"hashtags", {"#a", "b"}},
                                           {"hook_text", "Lihat ini"},
                                           {"voice_over_script", "Script"}});
  server_.handle(kStudioTextPath, [&gate, reply](const testing::FakeHttpServer::Request&) {
    gate.wait();
    return testing::FakeHttpServer::Response{200, reply};
  });
  auto& page = mount(Gtk::make_managed<PostTextPage>(container(), projects_[0]));
  EXPECT_FALSE(page.generateButton().get_sensitive());
  page.platformChoice().combo().set_active(2);
  EXPECT_FALSE(page.generateButton().get_sensitive());
  page.platformChoice().combo().set_active(0);
  selectReel(page, 0);
  ASSERT_EQ(page.state().reelId, "r1");
  EXPECT_TRUE(page.generateButton().get_sensitive());

  page.generateButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return page.state().busy; }));
  EXPECT_FALSE(page.generateButton().get_sensitive());
  EXPECT_TRUE(page.progress().get_visible());
  gate.open();
  ASSERT_TRUE(waitUntil([&] { return page.generateRunsEnded() == 1; }));
  testing::settle();
  ASSERT_TRUE(page.state().material.has_value());
  ASSERT_EQ(page.titleButtons().size(), 2u);
  EXPECT_TRUE(page.titleButtons()[0]->get_active());
  // The second hashtag came as "b" and is shown with its #.
  EXPECT_EQ(page.cards()[1]->text(), "#a #b");
  EXPECT_TRUE(page.addHookButton().get_sensitive());
  EXPECT_FALSE(page.progress().get_visible());
  ASSERT_EQ(server_.requests().size(), 1u);
  const std::string prompt =
      Json::parse(server_.requests()[0].body)["contents"][0]["parts"][0]["text"];
  // The ending is the transcript stored by addReels(), so the prompt was filled from the asset the
  // reel's segment uses.
  EXPECT_TRUE(prompt.ends_with("Isi reel:\nhalo semua ini isinya\n")) << prompt;

  // The second title is saved; status and time stay.
  const ReelRow before = reelRow("r1");
  page.titleButtons()[1]->set_active(true);
  EXPECT_EQ(page.state().titleIndex, 1);
  page.saveButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return message().has_value(); }));
  EXPECT_EQ(message(), (BarMessage{currentTexts().copySavedToReel(), false}));
  ReelRow saved = reelRow("r1");
  EXPECT_EQ(saved.postTitle, "Two");
  EXPECT_EQ(saved.postCaption, "Cap");
  EXPECT_EQ(saved.hashtags, "#a #b");
  // r1 was "rendered" before. Saving post texts leaves that as it is, whereas adding an image to a
  // reel does not.
  EXPECT_EQ(saved.status, before.status);
  EXPECT_EQ(saved.updatedAt, before.updatedAt);

  // The same content again is answered from the record: one request, one
  // row, and the first title chosen again.
  generateOnce(page);
  EXPECT_EQ(page.state().titleIndex, 0);
  EXPECT_TRUE(page.titleButtons()[0]->get_active());
  EXPECT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(generations().size(), 1u);

  // Another platform asks again; a server error keeps the material.
  server_.serveStatus(kStudioTextPath, 500, "{}");
  page.platformChoice().combo().set_active(1);
  generateOnce(page);
  ASSERT_TRUE(message().has_value());
  EXPECT_TRUE(message()->error);
  // Only a lower bound is checked, because the client may try again after a 500.
  EXPECT_GT(server_.requests().size(), 1u);
  // The failed run must not clear what the earlier one delivered, and the button has to work again
  // so that the user can retry.
  EXPECT_EQ(page.state().material->caption, "Cap");
  EXPECT_TRUE(page.generateButton().get_sensitive());
  EXPECT_FALSE(page.progress().get_visible());
  // No row is written for the failed run; a recorded failure could otherwise be found as an answer
  // later.
  EXPECT_EQ(generations().size(), 1u);
}

TEST_F(AiStudioUi, PostPageWithoutTitlesOrHookAndAddingTheHook) {
  addReels();
  server_.serveStatus(kStudioTextPath, 200,
                      materialReply({{"titles", Json::array()},
                                     {"caption", "Only caption"},
                                     {"hashtags", {"#x"}},
                                     {"hook_text", ""},
                                     {"voice_over_script", ""}}));
  // Without titles there is none to save, and the stored one must stay. Writing a title beforehand
  // makes it visible if saving cleared it.
  db_->run([](DbSession& s) {
    s.customStatement("UPDATE reels SET post_title = 'Kept title' WHERE id = 'r1';");
  });
  auto& page = mount(Gtk::make_managed<PostTextPage>(container(), projects_[0]));
  selectReel(page, 0);
  generateOnce(page);
  ASSERT_TRUE(page.state().material.has_value());
  EXPECT_TRUE(page.titleButtons().empty());
  EXPECT_FALSE(page.addHookButton().get_sensitive());
  EXPECT_TRUE(page.saveButton().get_sensitive());
  const ReelRow before = reelRow("r1");
  page.saveButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return message().has_value(); }));
  const ReelRow saved = reelRow("r1");
  EXPECT_EQ(saved.postTitle, "Kept title");
  EXPECT_EQ(saved.postCaption, "Only caption");
  EXPECT_EQ(saved.hashtags, "#x");
  EXPECT_EQ(saved.status, before.status);
  EXPECT_EQ(saved.updatedAt, before.updatedAt);

  // Another answer with hook text: the hook goes over the first 3 seconds.
  server_.serveStatus(kStudioTextPath, 200,
                      materialReply({{"titles", {"T"}},
                                     {"caption", "c"},
                                     {"hashtags", Json::array()},
                                     {"hook_text", "Lihat ini"},
                                     {"voice_over_script", ""}}));
  // The platform is part of the prompt. With the same one, the recorded answer without a hook
  // would come back and the new reply would never be requested.
  page.platformChoice().combo().set_active(1);
  generateOnce(page);
  ASSERT_TRUE(page.addHookButton().get_sensitive());
  page.addHookButton().clicked();
  // The bar may still show the message about saving, so the wait is for this very text and not for
  // any message.
  ASSERT_TRUE(
      waitUntil([&] { return message() && message()->text == currentTexts().hookTextAdded(); }));
  const ReelComposition composition =
      decodeReelComposition(ReelRepository(db_).loadComposition("r1").get());
  ASSERT_EQ(composition.texts.size(), 1u);
  // The id and the track are given when the overlay is added and cannot be known here, so they are
  // taken from the result; the comparison then covers all the rest.
  TextOverlay expected = hookTextOverlay("Lihat ini", 3'000);
  expected.id = composition.texts[0].id;
  expected.trackId = composition.texts[0].trackId;
  EXPECT_EQ(composition.texts[0], expected);
  EXPECT_EQ(composition.texts[0].start, 0);
  EXPECT_EQ(composition.texts[0].end, 3'000);
}

TEST_F(AiStudioUi, PostPageReelWithoutTranscriptShowsOnlyThatMessage) {
  addReels();
  auto& page = mount(Gtk::make_managed<PostTextPage>(container(), projects_[0]));
  // Index 1 is r2, whose asset a2 has no transcript.
  selectReel(page, 1);
  ASSERT_EQ(page.state().reelId, "r2");
  // A run that stops before any request also counts as ended, so the helper works here too.
  generateOnce(page);
  EXPECT_EQ(message(), (BarMessage{currentTexts().copywritingNeedsTranscript(), true}));
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_FALSE(page.state().material.has_value());
}

TEST_F(AiStudioUi, WithoutAccessGenerateShowsTheRefusalAndSendsNothing) {
  addReels();
  // The two ways to be refused: AI switched off, and AI on without a client.
  for (const AiAccess& refusal : {aiAccessFor(false, nullptr), aiAccessFor(true, nullptr)}) {
    SCOPED_TRACE(refusal.message);
    // The page goes first because it was built on the container that is reset below. In the first
    // round no page is shown yet, which unmount() allows.
    unmount();
    access_ = refusal;
    container_.reset();
    auto& page = mount(Gtk::make_managed<PostTextPage>(container(), projects_[0]));
    selectReel(page, 0);
    page.generateButton().clicked();
    ASSERT_TRUE(waitUntil([&] { return message().has_value(); }));
    EXPECT_EQ(message(), (BarMessage{refusal.message, true}));
    EXPECT_FALSE(page.state().busy);

    // Mounting brings a new message bar, so the wait below cannot be met by the message of the
    // page before.
    auto& images = mount(Gtk::make_managed<ImageGenerationPage>(container(), projects_[0]));
    images.promptField().setText("a cat");
    images.generateButton().clicked();
    ASSERT_TRUE(waitUntil([&] { return message().has_value(); }));
    EXPECT_EQ(message(), (BarMessage{refusal.message, true}));
    EXPECT_TRUE(server_.requests().empty());
  }
}

// Image page.

TEST_F(AiStudioUi, ImagePageInputLabelChipAndAspectRatio) {
  auto& page = mount(Gtk::make_managed<ImageGenerationPage>(container(), projects_[0]));
  const auto& texts = currentTexts();
  EXPECT_FALSE(page.generateButton().get_sensitive());
  page.promptField().setText("   ");
  EXPECT_FALSE(page.generateButton().get_sensitive());
  page.promptField().setText("a cat");
  EXPECT_TRUE(page.generateButton().get_sensitive());
  EXPECT_EQ(page.generateButton().label(), texts.generate());
  EXPECT_FALSE(page.inputChip().get_visible());

  // The chip shows only the file name for both kinds of path, and an input turns generating into
  // editing. The files need not exist, as choosing one does not read it.
  for (const char* path : {"C:\\clips\\frame.png", "/home/u/frame.png"}) {
    page.setInputImage(path);
    EXPECT_TRUE(page.inputChip().get_visible());
    EXPECT_EQ(page.inputChipLabel().get_text(), "frame.png");
    EXPECT_EQ(page.generateButton().label(), texts.editImageAction());
  }
  page.clearInputButton().clicked();
  EXPECT_FALSE(page.inputChip().get_visible());
  EXPECT_EQ(page.generateButton().label(), texts.generate());

  // The file chooser offers the four picture types.
  chooserAnswer_ = {{"path", "/pics/shot.webp"}, {"name", "shot.webp"}};
  // No wait is needed: the fake chooser answers during the click.
  page.chooseFileButton().clicked();
  ASSERT_EQ(chooserCalls_.size(), 1u);
  EXPECT_EQ(chooserCalls_[0].first, "openFile");
  // Both sides are parsed into nlohmann::json, which sorts the keys, so their order in the call
  // does not matter.
  EXPECT_EQ(
      nlohmann::json::parse(chooserCalls_[0].second["acceptedTypeGroups"].dump()),
      nlohmann::json::parse(R"([{"label":"Image","extensions":["png","jpg","jpeg","webp"]}])"));
  EXPECT_EQ(page.state().inputImage, "/pics/shot.webp");

  // The chosen ratio cannot be deselected.
  page.aspectChoice().segmentOf("9:16")->clicked();
  testing::settle();
  EXPECT_EQ(page.state().aspectRatio, "9:16");
  EXPECT_TRUE(page.aspectChoice().segmentOf("9:16")->get_active());
  page.aspectChoice().segmentOf("1:1")->clicked();
  EXPECT_EQ(page.state().aspectRatio, "1:1");
  // A click on an active toggle would normally switch it off. Checked again with 1:1, because a
  // ratio the user picked must hold just as the initial one does.
  page.aspectChoice().segmentOf("1:1")->clicked();
  testing::settle();
  EXPECT_EQ(page.state().aspectRatio, "1:1");
  EXPECT_TRUE(page.aspectChoice().segmentOf("1:1")->get_active());
}

TEST_F(AiStudioUi, FrameChooserListsAssetsWithThumbnailsAndDismissKeepsTheInput) {
  auto& page = mount(Gtk::make_managed<ImageGenerationPage>(container(), projects_[0]));
  page.frameButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return message().has_value(); }));
  EXPECT_EQ(message()->text, currentTexts().projectHasNoVideoFrames());
  // The message takes the place of a chooser that would have nothing to offer.
  EXPECT_EQ(page.frameChooser(), nullptr);

  db_->run([&](DbSession& s) {
    MediaAsset framed = testing::sampleAsset("a1", "p1", 1);
    framed.title = "With frame";
    framed.thumbnailPath = picture().string();
    MediaAsset bare = testing::sampleAsset("a2", "p1", 2);
    // An asset without a thumbnail has no frame to offer, so one option remains of two assets.
    bare.thumbnailPath.reset();
    s.insert(framed);
    s.insert(bare);
  });
  page.setInputImage("/keep.png");
  page.frameButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return page.frameChooser() != nullptr; }));
  ASSERT_EQ(page.frameChooser()->optionButtons().size(), 1u);
  page.frameChooser()->dismiss();
  testing::settle();
  // Dismissing is not the same as choosing nothing: the input set before must survive it.
  EXPECT_EQ(page.state().inputImage, "/keep.png");

  page.frameButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return page.frameChooser() != nullptr; }));
  page.frameChooser()->optionButtons()[0]->clicked();
  testing::settle();
  // The thumbnail file itself becomes the input image.
  EXPECT_EQ(page.state().inputImage, picture().string());
}

TEST_F(AiStudioUi, ImageGridShowsExistingImagesNewestFirstAndCachedAnswersAddNothing) {
  addImageRow("old", 100, true);
  addImageRow("gone", 200, false);
  addImageRow("new", 300, true);
  auto& page = mount(Gtk::make_managed<ImageGenerationPage>(container(), projects_[0]));
  ASSERT_TRUE(waitUntil([&] { return page.images().size() == 2; }));
  EXPECT_EQ(page.images()[0].id, "new");
  EXPECT_EQ(page.images()[1].id, "old");
  EXPECT_EQ(page.results().get_visible_child_name(), "grid");
  ASSERT_TRUE(waitUntil([&] { return page.grid().shownTiles().size() == 2; }));
  // The tiles appear before their pictures are loaded, hence a second wait. The cast is valid
  // because the tiles in this page's grid are GeneratedImageTile objects.
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& [id, tile] : page.grid().shownTiles()) {
      if (!static_cast<GeneratedImageTile*>(tile)->picture().picture()) return false;
    }
    return true;
  }));

  // A new picture arrives through the provider, at the top.
  server_.serveStatus(kStudioImagePath, 200, imageReply("/9j/", "image/jpeg"));
  page.promptField().setText("  a cat ");
  generateOnce(page);
  ASSERT_TRUE(waitUntil([&] { return page.images().size() == 3; }));
  // The prompt is recorded without its outer blanks, while the field further down still holds them
  // as typed.
  EXPECT_EQ(page.images()[0].prompt, "a cat");
  EXPECT_EQ(fs::path(*page.images()[0].outputPath).extension(), ".jpg");
  EXPECT_EQ(page.state().prompt, "  a cat ");

  // The same prompt and ratio again: no request, no row, no card.
  generateOnce(page);
  EXPECT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(page.images().size(), 3u);
  // Four rows but three cards: the row "gone" is still stored, though its file is missing.
  EXPECT_EQ(generations().size(), 4u);
}

TEST_F(AiStudioUi, ImageEditsSendTheInputAndAFifoFailsAtOnce) {
  auto& page = mount(Gtk::make_managed<ImageGenerationPage>(container(), projects_[0]));
  server_.serveStatus(kStudioImagePath, 200, imageReply("iVBO", "image/png"));
  testing::writeFile(dir_ / "in.png", "PNGDATA");
  page.promptField().setText("remove the background");
  page.setInputImage((dir_ / "in.png").string());
  // The first run ends before the next starts: a busy page takes no run.
  generateOnce(page);
  ASSERT_TRUE(waitUntil([&] { return page.images().size() == 1; }));
  ASSERT_EQ(server_.requests().size(), 1u);
  const Json body = Json::parse(server_.requests()[0].body);
  // This is the base64 form of the seven bytes PNGDATA written above, so the file's content is
  // sent and not its path.
  EXPECT_EQ(body["contents"][0]["parts"][0]["inlineData"]["data"], "UE5HREFUQQ==");

  const fs::path fifo = dir_ / "frame.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  page.setInputImage(fifo.string());
  page.promptField().setText("another");
  // Nobody writes to the FIFO. If the run opened it and waited for data, it would not end and the
  // wait in the helper would fail.
  generateOnce(page);
  EXPECT_EQ(message(), (BarMessage{currentTexts().imageReadFailed(), true}));
  EXPECT_FALSE(page.state().busy);
  // The input and the prompt survive the failure, so the user can change one of them and try
  // again. The request count is still that of the first run: reading the file comes before
  // sending.
  EXPECT_EQ(page.state().inputImage, fifo.string());
  EXPECT_EQ(page.state().prompt, "another");
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(AiStudioUi, APromptKnownInAnotherProjectShowsACardThereWithoutARequest) {
  server_.serveStatus(kStudioImagePath, 200, imageReply("iVBO", "image/png"));
  {
    // The block ends the life of this reference, since the next mount() destroys the first page.
    auto& first = mount(Gtk::make_managed<ImageGenerationPage>(container(), projects_[0]));
    first.promptField().setText("a cat");
    first.generateButton().clicked();
    // Waiting for the card makes sure that the first project's row and file exist before the
    // second page asks for the same prompt.
    ASSERT_TRUE(waitUntil([&] { return first.images().size() == 1; }));
  }
  auto& second = mount(Gtk::make_managed<ImageGenerationPage>(container(), projects_[1]));
  second.promptField().setText("a cat");
  second.generateButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return second.images().size() == 1; }));
  EXPECT_EQ(server_.requests().size(), 1u);
  const GenerationRow& copied = second.images()[0];
  EXPECT_EQ(copied.projectId, "p2");
  // The second project gets a file under its own root, so it does not depend on the first
  // project's folder.
  EXPECT_EQ(fs::path(*copied.outputPath).parent_path(),
            fs::path(projects_[1].rootPath) / "generated");
  EXPECT_TRUE(fs::is_regular_file(*copied.outputPath));
}

// The panel and the image card.

TEST_F(AiStudioUi, PanelTabsAndTheTileAddsItsImageToAPickedReel) {
  addReels();
  const GenerationRow image = addImageRow("img", 100, true);
  // The caller supplies the function that makes the video tab; a label is enough here, so this
  // test needs no video page.
  auto& panel = mount(Gtk::make_managed<AiMediaPanel>(
      container(), "p1", [](const Project&) { return Gtk::make_managed<Gtk::Label>("video"); }));
  // The panel is given only the project's id, while the video function takes the whole project, so
  // tabs() can be null until that is loaded.
  ASSERT_TRUE(waitUntil([&] { return panel.tabs() != nullptr; }));
  Gtk::Notebook& tabs = *panel.tabs();
  ASSERT_EQ(tabs.get_n_pages(), 4);
  EXPECT_EQ(tabs.get_current_page(), 0);
  const auto& texts = currentTexts();
  const std::string titles[] = {texts.aiStudioCopywritingTab(), texts.image(),
                                texts.aiStudioBrollVideoTab(), texts.aiStudioHistoryTab()};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tabs.get_tab_label_text(*tabs.get_nth_page(i)), titles[i]);
  EXPECT_NE(dynamic_cast<PostTextPage*>(tabs.get_nth_page(0)), nullptr);
  EXPECT_NE(dynamic_cast<GenerationsHistoryTab*>(tabs.get_nth_page(3)), nullptr);

  tabs.set_current_page(1);
  auto& page = *dynamic_cast<ImageGenerationPage*>(tabs.get_nth_page(1));
  // The grid makes its tiles after the tab is shown, so the tab is switched before the wait.
  ASSERT_TRUE(waitUntil([&] { return page.grid().shownTiles().size() == 1; }));
  auto& tile = *static_cast<GeneratedImageTile*>(page.grid().shownTiles().begin()->second);
  ASSERT_TRUE(testing::waitUntilPlaced(tile));
  // The picker is a window of its own and not a child of the page, so it is looked for among all
  // toplevels. Only a visible one counts: a dialog dismissed earlier could still be in the list.
  const auto openPicker = [&]() -> OptionListDialog& {
    tile.useInReelButton().clicked();
    OptionListDialog* found = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      for (auto* window : Gtk::Window::list_toplevels()) {
        if (auto* dialog = dynamic_cast<OptionListDialog*>(window);
            dialog && dialog->get_visible()) {
          found = dialog;
        }
      }
      return found != nullptr;
    }));
    return *found;
  };

  // Dismissed: nothing changes, nothing shows.
  {
    auto& picker = openPicker();
    ASSERT_EQ(picker.optionButtons().size(), 2u);
    picker.dismiss();
  }
  testing::settle();
  EXPECT_EQ(message(), std::nullopt);
  EXPECT_EQ(ReelRepository(db_).loadComposition("r1").get(), "");
  EXPECT_EQ(ReelRepository(db_).loadComposition("r2").get(), "");

  // The reels come newest first: r1, then r2. Adding the image makes the
  // reel a draft again.
  db_->run([](DbSession& s) {
    // Set here so that the "draft" checked at the end can only come from adding the image.
    s.customStatement("UPDATE \"reels\" SET \"status\" = 'rendered' WHERE \"id\" = 'r2'");
  });
  openPicker().choose(1);
  ASSERT_TRUE(waitUntil([&] { return message().has_value(); }));
  EXPECT_EQ(message(), (BarMessage{texts.imageAddedAsBrollKenBurns(), false}));
  // r1 stays untouched: index 1 has to reach r2, not the first reel in the list.
  EXPECT_EQ(ReelRepository(db_).loadComposition("r1").get(), "");
  const ReelComposition composition =
      decodeReelComposition(ReelRepository(db_).loadComposition("r2").get());
  ASSERT_EQ(composition.images.size(), 1u);
  const ImageOverlay& added = composition.images[0];
  EXPECT_EQ(added.path, *image.outputPath);
  EXPECT_EQ(added.start, 0);
  // The image covers the first 3'000 of the 4'000 that r2's segment lasts, so it does not fill the
  // whole reel.
  EXPECT_EQ(added.end, 3'000);
  EXPECT_DOUBLE_EQ(added.x, 0.5);
  EXPECT_DOUBLE_EQ(added.y, 0.5);
  EXPECT_DOUBLE_EQ(added.width, 1.0);
  EXPECT_DOUBLE_EQ(added.opacity, 1.0);
  EXPECT_TRUE(added.kenBurns);
  // The id differs from run to run, so only its length is checked: 36 characters, as in a UUID
  // written with 32 hex digits and 4 hyphens.
  EXPECT_EQ(added.id.size(), 36u);
  EXPECT_EQ(ReelRepository(db_).loadReelRow("r2").get()->status, "draft");

  tile.showFileButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return !fileManager_.shown().empty(); }));
  EXPECT_EQ(fileManager_.shown(), std::vector<std::string>{fileUriOf(*image.outputPath)});
}

TEST_F(AiStudioUi, CopyTextRowCopiesAndNamesItsLabel) {
  auto& row = mount(Gtk::make_managed<CopyTextRow>("Caption", "Some caption"));
  row.copyButton().clicked();
  // wait_for_text() runs the main loop until the clipboard has answered, so no waitUntil() is
  // needed.
  EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "Some caption");
  EXPECT_EQ(message(), (BarMessage{currentTexts().copiedItem("Caption"), false}));
}

}  // namespace
}  // namespace tandrel
