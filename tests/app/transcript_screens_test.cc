/*
 * Drives the transcript editor, its panel, the transcribe prompt and notice, the asset screen and
 * the range-to-reel dialogs on a real database, job queue and media player. A test acts through
 * buttons, key presses or a widget's own methods and then checks the widget, the stored transcript
 * or both. Stored data returns to the widgets through the container's providers, so many checks
 * wait on the main loop instead of reading at once. The fixture answers the file chooser, and a
 * fixture program takes the place of the whisper tool.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <nlohmann/json.hpp>

#include "../core/db_test_support.h"
#include "app/reel_actions.h"
#include "app/ui/asset_screen.h"
#include "app/ui/transcript_editor.h"
#include "app/ui/transcript_panel.h"
#include "app/ui/transcript_range_to_reel.h"
#include "controls/ui/async_value_view.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/shared_dialog.h"
#include "controls/ui/text_input_dialog.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/db/schema.h"
#include "core/http_client.h"
#include "core/job.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/method_channel.h"
#include "core/reel_repository.h"
#include "core/settings_notifier.h"
#include "core/settings_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/transcript_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "preview/mpv_media_player.h"
#include "preview/preview_player.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "timeline/reel.h"
#include "timeline/reel_records.h"
#include "transcribe/transcript_store.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/ui/transcribe_prompt.h"
#include "transcribe/ui/transcription_notice.h"
#include "transcribe/whisper_model_store.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Rows of the editor carry widgets of the same name, one set for each built row, so all matches
// are returned. The result is empty if no row has such a widget.
std::vector<Gtk::Widget*> widgetsNamed(Gtk::Widget& root, const std::string& name) {
  std::vector<Gtk::Widget*> found;
  for (Gtk::Widget* w : testing::allWidgets(root)) {
    if (w->get_name() == name) found.push_back(w);
  }
  return found;
}

// Throws both when the name is missing and when the widget has another type, as the failed cast
// gives null too. Callers get a reference they need not check, and gtest reports the exception as
// a failure of the test.
template <class T>
T& named(Gtk::Widget& root, const std::string& name) {
  auto* widget = dynamic_cast<T*>(testing::findWidgetByName(root, name));
  if (!widget) throw std::runtime_error("no widget " + name);
  return *widget;
}

// `count` segments of three one-second words each, a second apart:
// segment i holds "alpha<i> beta<i> gamma<i>" from i * 4000 ms.
Transcript longTranscript(int count) {
  Transcript transcript;
  std::vector<TranscriptSegment> segments;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    // Segment 200, for example, runs from 800000 to 803000 ms and holds the words 600 to 602,
    // counted over the whole transcript. The playback test relies on these numbers.
    segments.push_back(TranscriptSegment::fromText(int64_t(i) * 4000, int64_t(i) * 4000 + 3000,
                                                   "alpha" + n + " beta" + n + " gamma" + n));
  }
  transcript.segments = std::move(segments);
  return transcript;
}

// A container over a temporary data folder with one project and one asset
// (a tiny clip made by ffmpeg), the real database and job queue, the fake
// whisper-cli, a models folder without models and a file chooser whose
// answers the test sets.
class TranscriptScreens : public ::testing::Test {
 protected:
  TranscriptScreens() {
    testing::ensureThemedGtk();
    // The window is an optional because members are constructed before the constructor's body, and
    // GTK has to be set up before a window is made.
    window_.emplace(480, 360);
    clip_ = testing::makeTestClip(dir_.path());
    ToolLocator locator;
    locator.environment = {{"PATH", "/usr/bin:/bin"}};
    locator.overrides = {{Tool::whisper, testing::fixturePath("bin/whisper-cli").string()}};
    AppPaths paths(dir_.path(), dir_ / "work");
    db_ = AppDatabase::open(dir_ / "t.sqlite");
    // The fixture plays the platform side of the chooser on the messenger that the container hands
    // to the widgets. The answer is read when the call arrives, so a test sets chooserAnswer_
    // before it triggers the chooser; null stands for a cancelled one.
    MethodChannel(messenger_, channels::kFileChooser, ChannelSide::platform)
        .setMethodCallHandler([this](const std::string& method, const nlohmann::json& args) {
          chooserCalls_.push_back({method, args});
          return chooserAnswer_;
        });
    auto client = std::make_shared<const HttpClient>();
    // The overrides are given at construction, before any provider is read. The model store gets
    // an address on the local machine, so a download would not leave it.
    container_.emplace(std::vector<ProviderOverride>{
        appPathsProvider.overrideWithValue(paths),
        databaseProvider.overrideWithValue(db_),
        messengerProvider.overrideWithValue(&messenger_),
        toolLocatorProvider.overrideWithValue(locator),
        whisperModelStoreProvider.overrideWithValue(std::make_shared<const WhisperModelStore>(
            client, paths.modelsDir(), "https://127.0.0.1:9/repo")),
    });
    // The asset starts with just its own file: no proxy, no subtitles and no frame rate. asset_ is
    // a copy of the stored row, so a test that changes it also has to upsert it for code that
    // reads the database.
    asset_ = testing::sampleAsset("a1", "p1");
    asset_.title = "Talk";
    asset_.localPath = clip_.string();
    asset_.durationMs = 600;
    asset_.fps.reset();
    asset_.proxyPath.reset();
    asset_.subtitlePath.reset();
    // The project goes in first, as the asset names it as its project.
    db_->run([&](DbSession& s) {
      s.insert(testing::sampleProject("p1"));
      s.insert(asset_);
    });
    auto clock = mainLoopTimerClock();
    // The null audio output lets the player run on machines without a sound device.
    player_ = std::make_shared<PreviewPlayer>(PreviewPlayerOptions{
        .clock = clock, .makePlayer = mpvMediaPlayers(clock, {.audioOutput = "null"})});
  }

  // Runs before any member is destroyed, so the queue is disposed while the database, the
  // messenger and the folder that jobs may use still exist.
  ~TranscriptScreens() override { container_->read(jobQueueProvider)->dispose(); }

  Container& container() { return *container_; }
  // Asks the repository rather than a widget and blocks until the answer is there. The result is
  // empty when the asset has no transcript.
  std::optional<Transcript> stored() {
    return transcriptForAsset(*container_->read(transcriptRepositoryProvider), "a1").get();
  }
  void store(const Transcript& transcript) {
    saveTranscript(*container_->read(transcriptRepositoryProvider), "a1", transcript).get();
  }
  // The file is one byte larger than the store's limit for incomplete models. The provider is
  // refreshed after the file is in place, so that widgets already shown look at the models again.
  void installModel(const std::string& name) {
    const auto file = dir_ / "models" / ("ggml-" + name + ".bin");
    fs::create_directories(file.parent_path());
    testing::writeFile(file, "");
    fs::resize_file(file, WhisperModelStore::kIncompleteModelBytes + 1);
    container_->refresh(whisperModelStoreProvider);
  }
  // The widget inside a message bar host, shown in a test window.
  template <class W>
  W& showInWindow(W* widget) {
    // Each call makes a new host, and shownMessage() reads the one made last.
    host_ = Gtk::make_managed<MessageBarHost>();
    host_->add(*widget);
    window_->show(*host_);
    return *widget;
  }
  // Needs an earlier showInWindow(), as host_ is null until then.
  std::optional<std::string> shownMessage() {
    const auto& message = host_->shownMessage();
    return message ? std::optional(message->text) : std::nullopt;
  }

  // Comes first because the clip, the database and the whisper log all lie inside it; it is
  // therefore destroyed last.
  testing::TempDir dir_;
  testing::ScopedEnv whisperLog_{"TANDREL_FAKE_WHISPER_LOG", (dir_ / "whisper.log").string()};
  fs::path clip_;
  std::shared_ptr<AppDatabase> db_;
  // Declared before the container, which keeps its address, and so destroyed after it.
  Messenger messenger_;
  std::vector<std::pair<std::string, nlohmann::json>> chooserCalls_;
  nlohmann::json chooserAnswer_ = nullptr;
  std::optional<Container> container_;
  MediaAsset asset_;
  std::shared_ptr<PreviewPlayer> player_;
  std::optional<testing::TestWindow> window_;
  MessageBarHost* host_ = nullptr;
};

TEST_F(TranscriptScreens, RowsAreBuiltWhenTheyComeIntoView) {
  auto& editor = showInWindow(
      Gtk::make_managed<TranscriptEditor>(container(), asset_, longTranscript(300), player_));
  ASSERT_TRUE(testing::waitUntil([&] { return editor.isRowBuilt(0); }));
  EXPECT_FALSE(editor.isRowBuilt(299));
  EXPECT_FALSE(editor.isRowBuilt(150));
  auto adjustment = editor.segmentList().get_vadjustment();
  // The upper bound minus the page size is the largest value a GTK adjustment takes, which is the
  // end of the list.
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  ASSERT_TRUE(testing::waitUntil([&] { return editor.isRowBuilt(299); }));
  // The jump passes over the middle of the list without building the rows there.
  EXPECT_FALSE(editor.isRowBuilt(150));
  window_->screenshot("transcript_editor_rows");
}

TEST_F(TranscriptScreens, PlaybackMovesTheHighlightAndScrollsOnlyWhileFollowing) {
  auto& editor = showInWindow(
      Gtk::make_managed<TranscriptEditor>(container(), asset_, longTranscript(300), player_));
  ASSERT_TRUE(testing::waitUntil([&] { return editor.isRowBuilt(0); }));
  auto adjustment = editor.segmentList().get_vadjustment();
  // The state is set by hand and no source is opened, so the position changes only where the test
  // sets it.
  player_->isPlaying().set(true);

  // Inside a word of the first row: highlighted, one row restyled.
  int restyles = editor.rowRestyles();
  player_->positionMs().set(1500);  // beta0
  EXPECT_EQ(editor.state().activeWord(), 1);
  EXPECT_EQ(editor.state().wordLook(1), WordLook::active);
  EXPECT_EQ(editor.rowRestyles(), restyles + 1);
  // The next word of the same row: again one restyle.
  restyles = editor.rowRestyles();
  // 2500 ms lies in gamma0. The old and the new word are both in row 0, so two changed looks cost
  // a single restyle.
  player_->positionMs().set(2500);
  EXPECT_EQ(editor.rowRestyles(), restyles + 1);

  // A word far below: its row is not built, so the list jumps there.
  player_->positionMs().set(200 * 4000 + 500);
  EXPECT_EQ(editor.state().activeWord(), 600);
  ASSERT_TRUE(testing::waitUntil([&] { return editor.isRowBuilt(200); }));
  // Kept as the reference for the rest of the test: the steps below move the position and expect
  // exactly this scroll value.
  const double followed = adjustment->get_value();
  EXPECT_GT(followed, 0);

  // A gap between words clears the highlight and leaves the list still.
  player_->positionMs().set(200 * 4000 + 3500);
  EXPECT_EQ(editor.state().activeWord(), -1);
  // There is no event to wait for when nothing is meant to happen, so the loop runs for 300 ms to
  // give a scroll the chance to show.
  testing::pumpFor(300);
  EXPECT_EQ(adjustment->get_value(), followed);

  // Follow off: the highlight still moves, the list stays.
  named<Gtk::ToggleButton>(editor, "transcript-follow").set_active(false);
  player_->positionMs().set(20 * 4000 + 500);
  EXPECT_EQ(editor.state().activeWord(), 60);
  testing::pumpFor(300);
  EXPECT_EQ(adjustment->get_value(), followed);

  // Paused: no scrolling either.
  named<Gtk::ToggleButton>(editor, "transcript-follow").set_active(true);
  player_->isPlaying().set(false);
  player_->positionMs().set(250 * 4000 + 500);
  EXPECT_EQ(editor.state().activeWord(), 750);
  testing::pumpFor(300);
  // Covers both steps: neither turning follow back on nor a new position while paused moves the
  // list.
  EXPECT_EQ(adjustment->get_value(), followed);
}

TEST_F(TranscriptScreens, SearchShowsTheCounterAndTheArrowsWrap) {
  Transcript transcript;
  transcript.segments = {TranscriptSegment::fromText(0, 3000, "Hello world! Again"),
                         TranscriptSegment::fromText(4000, 7000, "hello, World. hello")};
  auto& editor =
      showInWindow(Gtk::make_managed<TranscriptEditor>(container(), asset_, transcript, player_));
  auto& counter = named<Gtk::Label>(editor, "transcript-match-counter");
  auto& previous = named<Gtk::Button>(editor, "transcript-previous-match");
  auto& next = named<Gtk::Button>(editor, "transcript-next-match");
  EXPECT_FALSE(previous.get_sensitive());
  EXPECT_FALSE(next.get_sensitive());

  // Case and punctuation are ignored and the last word may be a mere beginning, so this finds
  // words 0 to 1 and 3 to 4. The final "hello" is word 5 and has no word after it, so it is no
  // match.
  editor.searchField().set_text("Hello, wor");
  editor.searchField().activate();
  EXPECT_EQ(counter.get_text(), "1/2");
  EXPECT_TRUE(previous.get_sensitive());
  EXPECT_EQ(editor.state().selection(), (PhraseMatch{0, 1}));
  // Word 3 belongs to the second match, which is found but not selected, so it gets the look of a
  // match only.
  EXPECT_EQ(editor.state().wordLook(3), WordLook::matched);
  previous.clicked();  // wraps to the last match
  EXPECT_EQ(counter.get_text(), "2/2");
  EXPECT_EQ(editor.state().selection(), (PhraseMatch{3, 4}));
  next.clicked();
  EXPECT_EQ(counter.get_text(), "1/2");

  // An empty search leaves the counter blank rather than at zero and disables both arrows again.
  editor.searchField().set_text("");
  editor.searchField().activate();
  EXPECT_EQ(counter.get_text(), "");
  EXPECT_FALSE(previous.get_sensitive());
  EXPECT_FALSE(next.get_sensitive());
}

TEST_F(TranscriptScreens, TappingWordsSelectsSeeksAndAddsTheRange) {
  // Opening runs in the background. Nothing waits for it here; the check of the seek below allows
  // 10 seconds.
  detach(player_->openSource(clip_.string()));
  Transcript transcript;
  // 41 characters in the first segment's words, 40 in the second's.
  transcript.segments = {
      TranscriptSegment::fromText(0, 300, "abcdefghij abcdefghij abcdefghij abcdefgh"),
      TranscriptSegment::fromText(300, 600, "abcdefghij abcdefghij abcdefghij abcdefg")};
  std::vector<std::tuple<SegmentType, int64_t, int64_t, std::string>> added;
  auto& editor = showInWindow(Gtk::make_managed<TranscriptEditor>(
      container(), asset_, transcript, player_,
      [&](SegmentType type, int64_t start, int64_t end, const std::string& label) {
        added.emplace_back(type, start, end, label);
      }));
  ASSERT_TRUE(testing::waitUntil([&] { return editor.isRowBuilt(1); }));

  // Shift without an earlier tap: the word alone.
  editor.tapWord(1, true);
  EXPECT_EQ(editor.state().selection(), (PhraseMatch{1, 1}));

  // A press on the third word of the first row hits that word.
  auto& words = *dynamic_cast<Gtk::EventBox*>(widgetsNamed(editor, "transcript-words")[0]);
  auto* label = dynamic_cast<Gtk::Label*>(words.get_child());
  int ox = 0;
  int oy = 0;
  label->get_layout_offsets(ox, oy);
  // Byte 23 of the text is the second letter of the third word, which begins at byte 22. Pango
  // gives the position in its own units, so it is divided by PANGO_SCALE and moved by the label's
  // layout offsets; the few extra pixels put the point inside the letter.
  const auto pos =
      label->get_layout()->index_to_pos(int(std::string("abcdefghij abcdefghij a").size()));
  const double x = ox + double(pos.get_x()) / PANGO_SCALE + 2;
  const double y = oy + double(pos.get_y()) / PANGO_SCALE + 4;
  testing::PointerEvents pointer(words);
  pointer.press(x, y, 10);
  pointer.release(x, y, 20);
  EXPECT_EQ(editor.state().selection(), (PhraseMatch{2, 2}));
  const int64_t thirdStart = editor.state().index().words()[2].start;
  // The player seeks in its own time and may settle beside the word's exact start, so any position
  // within 40 ms of it is accepted.
  ASSERT_TRUE(testing::waitUntil(
      [&] { return std::abs(player_->positionMs().state() - thirdStart) <= 40; }, 10000));
  EXPECT_TRUE(named<Gtk::Box>(editor, "transcript-selection-bar").get_visible());

  // Shift before the anchor: from the tapped word to the anchor.
  editor.tapWord(0, true);
  EXPECT_EQ(editor.state().selection(), (PhraseMatch{0, 2}));
  // The plain tap moves the anchor to word 3. The tap with shift then takes in words 0 to 3, the
  // whole first segment.
  editor.tapWord(3, false);
  editor.tapWord(0, true);
  named<Gtk::Button>(editor, "transcript-add-hook").clicked();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(std::get<0>(added[0]), SegmentType::hook);
  // The joined words have 41 characters, so the label is cut after the 40th and gets an ellipsis.
  // The 40 characters of the second segment below stay whole.
  EXPECT_EQ(std::get<3>(added[0]), "abcdefghij abcdefghij abcdefghij abcdefg…");
  // Handed over: the selection is cleared and the bar hidden.
  EXPECT_FALSE(editor.state().selection());
  EXPECT_FALSE(named<Gtk::Box>(editor, "transcript-selection-bar").get_visible());

  editor.tapWord(4, false);
  editor.tapWord(7, true);
  named<Gtk::Button>(editor, "transcript-add-clip").clicked();
  ASSERT_EQ(added.size(), 2u);
  // The range runs from the start of word 4 to the end of word 7, which is the end of the segment
  // at 600 ms.
  EXPECT_EQ(added[1],
            std::make_tuple(SegmentType::clip, editor.state().index().words()[4].start,
                            int64_t{600}, std::string("abcdefghij abcdefghij abcdefghij abcdefg")));
}

TEST_F(TranscriptScreens, EditingStoresOnlyAChangedText) {
  Transcript transcript;
  transcript.segments = {TranscriptSegment::fromText(0, 3000, "one two three"),
                         TranscriptSegment::fromText(4000, 7000, "four five")};
  store(transcript);
  auto& panel = showInWindow(Gtk::make_managed<TranscriptPanel>(container(), asset_, player_));
  // An edit works on a built row, so the test waits for the last row and not just for the editor.
  ASSERT_TRUE(testing::waitUntil([&] { return panel.editor() && panel.editor()->isRowBuilt(1); }));
  TranscriptEditor& editor = *panel.editor();
  // Every write of the transcript delivers the watched row once more.
  int writes = 0;
  // The first delivery is the row as it stands. The count therefore begins at 1, and the two edits
  // that change the text bring it to 2 and 3.
  auto watch = container().read(transcriptProvider("a1"));
  auto subscription = watch->listen([&](const auto&) { ++writes; });
  ASSERT_TRUE(testing::waitUntil([&] { return writes == 1; }));

  // Unchanged text (blanks around it ignored): nothing is stored.
  editor.beginSegmentEdit(0);
  auto* field = dynamic_cast<Gtk::Entry*>(widgetsNamed(editor, "transcript-edit-field").at(0));
  field->set_text("  one two three ");
  field->activate();
  ASSERT_TRUE(testing::waitUntil([&] { return !editor.state().editedSegment(); }));
  // Leaves a wrongly started write 200 ms to be delivered before the count is compared.
  testing::pumpFor(200);
  EXPECT_EQ(writes, 1);

  // The same number of words keeps their times.
  editor.beginSegmentEdit(0);
  // The field belongs to a single edit, so it is looked up again after beginSegmentEdit() and the
  // old pointer is not reused.
  field = dynamic_cast<Gtk::Entry*>(widgetsNamed(editor, "transcript-edit-field").at(0));
  field->set_text("uno dos tres");
  field->activate();
  ASSERT_TRUE(testing::waitUntil([&] { return writes == 2; }));
  const auto saved = stored();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->segments[0].text(), "uno dos tres");
  for (std::size_t w = 0; w < 3; ++w) {
    EXPECT_EQ(saved->segments[0].words[w].start, transcript.segments[0].words[w].start);
    EXPECT_EQ(saved->segments[0].words[w].end, transcript.segments[0].words[w].end);
  }
  // The panel hands the stored transcript back to the editor.
  ASSERT_TRUE(testing::waitUntil(
      [&] { return editor.state().transcript().segments[0].text() == "uno dos tres"; }));

  // Editing another segment saves the first (another number of words is
  // spread over the segment) and the stored transcript coming back keeps the
  // new edit open.
  editor.beginSegmentEdit(0);
  field = dynamic_cast<Gtk::Entry*>(widgetsNamed(editor, "transcript-edit-field").at(0));
  field->set_text("uno dos");
  editor.beginSegmentEdit(1);
  ASSERT_TRUE(testing::waitUntil([&] { return writes == 3; }));
  const auto respread = stored();
  ASSERT_EQ(respread->segments[0].words.size(), 2u);
  // The two words share the segment's 0 to 3000 ms: the first starts where the segment starts and
  // the last ends where it ends. The boundary between them is left open.
  EXPECT_EQ(respread->segments[0].words[0].start, 0);
  EXPECT_EQ(respread->segments[0].words[1].end, 3000);
  ASSERT_TRUE(testing::waitUntil(
      [&] { return editor.state().transcript().segments[0].text() == "uno dos"; }));
  EXPECT_EQ(editor.state().editedSegment(), std::optional<std::size_t>(1));
  // The field of the first row is gone, so at most one segment is edited at a time.
  EXPECT_EQ(widgetsNamed(editor, "transcript-edit-field").size(), 1u);

  // Escape ends editing without storing.
  editor.beginSegmentEdit(1);
  field = dynamic_cast<Gtk::Entry*>(widgetsNamed(editor, "transcript-edit-field").at(0));
  field->set_text("changed");
  // The key press goes to the window's focused widget, so the field has to hold the focus for
  // Escape to reach the edit.
  field->grab_focus();
  testing::tapKey(window_->window(), GDK_KEY_Escape);
  ASSERT_TRUE(testing::waitUntil([&] { return !editor.state().editedSegment(); }));
  testing::pumpFor(200);
  EXPECT_EQ(writes, 3);
  EXPECT_EQ(stored()->segments[1].text(), "four five");
}

TEST_F(TranscriptScreens, DiscardAsksAndThePanelThenOffersANewTranscript) {
  Transcript transcript;
  transcript.segments = {TranscriptSegment::fromText(0, 3000, "one two three")};
  store(transcript);
  auto& panel = showInWindow(Gtk::make_managed<TranscriptPanel>(container(), asset_, player_));
  ASSERT_TRUE(testing::waitUntil([&] { return panel.editor() != nullptr; }));
  // Skips hidden dialogs, so the one dismissed in the first round does not satisfy the wait in the
  // second.
  const auto dialog = [] {
    for (Gtk::Window* w : testing::toplevelWindows()) {
      if (auto* d = dynamic_cast<SharedDialog*>(w); d && d->get_visible()) return d;
    }
    return static_cast<SharedDialog*>(nullptr);
  };

  // The call only asks; whether the transcript is removed depends on the answer. Dismissing keeps
  // both the stored transcript and the editor.
  panel.editor()->discardTranscript();
  ASSERT_TRUE(testing::waitUntil([&] { return dialog() != nullptr; }));
  dialog()->dismiss();
  testing::pumpFor(200);
  EXPECT_TRUE(stored());
  EXPECT_TRUE(panel.editor());

  panel.editor()->discardTranscript();
  ASSERT_TRUE(testing::waitUntil([&] { return dialog() != nullptr; }));
  dialog()->accept();
  // When the prompt has taken the editor's place the store is already empty. editor() gives null
  // from here on, so an editor pointer taken earlier must not be used.
  ASSERT_TRUE(testing::waitUntil([&] { return panel.prompt() != nullptr; }));
  EXPECT_FALSE(stored());
  EXPECT_FALSE(panel.editor());
}

TEST_F(TranscriptScreens, ExportWritesThePickedFileAndSaysSo) {
  Transcript transcript;
  transcript.segments = {TranscriptSegment::fromText(0, 1000, "Hi")};
  auto& editor =
      showInWindow(Gtk::make_managed<TranscriptEditor>(container(), asset_, transcript, player_));
  // Cancelled: nothing is written, nothing is said.
  editor.exportAs(TranscriptFormat::srt);
  // The chooser is asked before exportAs() returns, so its call can be checked without waiting.
  // The suggested name joins the asset's title and the format's extension.
  ASSERT_EQ(chooserCalls_.size(), 1u);
  EXPECT_EQ(chooserCalls_[0].first, "saveFile");
  EXPECT_EQ(chooserCalls_[0].second["suggestedName"], "Talk.srt");
  testing::pumpFor(100);
  EXPECT_FALSE(shownMessage());

  chooserAnswer_ = (dir_ / "out.srt").string();
  // The popup menu is reached through its button, as it is not among the editor's own child
  // widgets.
  Gtk::Menu* menu = named<Gtk::MenuButton>(editor, "transcript-menu").get_popup();
  named<Gtk::MenuItem>(*menu, "transcript-export-srt").activate();
  ASSERT_TRUE(testing::waitUntil([&] { return shownMessage().has_value(); }));
  EXPECT_EQ(*shownMessage(), AppLocalizations::of(editor).transcriptExported());
  // One cue is its number, the times, the text and a blank line; 1000 ms is written as
  // 00:00:01,000.
  EXPECT_EQ(testing::readFile(dir_ / "out.srt"), "1\n00:00:00,000 --> 00:00:01,000\nHi\n\n");

  // A folder that is gone: the error shows, nothing is created.
  chooserAnswer_ = (dir_ / "gone" / "out.vtt").string();
  // The message about the first export may still be showing, so the wait below asks for one marked
  // as an error.
  editor.exportAs(TranscriptFormat::vtt);
  ASSERT_TRUE(
      testing::waitUntil([&] { return host_->shownMessage() && host_->shownMessage()->error; }));
  EXPECT_FALSE(fs::exists(dir_ / "gone"));
}

TEST_F(TranscriptScreens, WithoutTranscriptThePanelShowsThePromptAndImportsAFile) {
  auto& panel = showInWindow(Gtk::make_managed<TranscriptPanel>(container(), asset_, player_));
  ASSERT_TRUE(testing::waitUntil([&] { return panel.prompt() != nullptr; }));
  // No own subtitles: no card for them.
  EXPECT_FALSE(testing::findWidgetByName(panel, "prompt-use-subtitles"));

  // A file without cues: the error shows and there is still no transcript.
  testing::writeFile(dir_ / "empty.srt", "\n");
  // Opening a file is answered with an object holding path and name, while saving is answered with
  // a plain path.
  chooserAnswer_ = {{"path", (dir_ / "empty.srt").string()}, {"name", "empty.srt"}};
  named<Gtk::Button>(panel, "prompt-import-file").clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return shownMessage().has_value(); }, 10000));
  EXPECT_EQ(*shownMessage(), currentTexts().subtitleFileUnreadable());
  EXPECT_FALSE(stored());
  // Lets the calls of the second import be counted from zero.
  chooserCalls_.clear();

  testing::writeFile(dir_ / "picked.srt", "1\n00:00:00,000 --> 00:00:00,500\nPicked words\n");
  chooserAnswer_ = {{"path", (dir_ / "picked.srt").string()}, {"name", "picked.srt"}};
  named<Gtk::Button>(panel, "prompt-import-file").clicked();
  ASSERT_EQ(chooserCalls_.size(), 1u);
  EXPECT_EQ(chooserCalls_[0].first, "openFile");
  EXPECT_EQ(chooserCalls_[0].second["acceptedTypeGroups"],
            nlohmann::json::parse(R"([{"label":"Subtitle","extensions":["srt","vtt"]}])"));
  // The imported transcript is stored first and then reaches the panel, which swaps the prompt for
  // the editor; hence the longer limit.
  ASSERT_TRUE(testing::waitUntil([&] { return panel.editor() != nullptr; }, 10000));
  EXPECT_EQ(panel.editor()->state().transcript().source, TranscriptSource::imported);
  EXPECT_EQ(stored()->segments[0].text(), "Picked words");
}

TEST_F(TranscriptScreens, ThePromptFollowsTheModelStoreAndTheJobQueue) {
  auto& prompt = showInWindow(Gtk::make_managed<TranscribePrompt>(container(), asset_));
  const auto& texts = currentTexts();
  // Asks the prompt for its button at each use, so no reference is kept while the prompt changes.
  const auto start = [&]() -> Gtk::Button& { return prompt.startButton(); };
  EXPECT_FALSE(start().get_sensitive());
  EXPECT_TRUE(testing::waitUntil([&] {
    for (Gtk::Label* l : testing::findWidgets<Gtk::Label>(prompt)) {
      if (l->get_text() == texts.modelNotInstalled("Base")) return true;
    }
    return false;
  }));

  // A model arrives (as after a download in the settings): enabled at once.
  installModel("base");
  ASSERT_TRUE(testing::waitUntil([&] { return start().get_sensitive(); }));

  // Medium for this start only: the setting stays.
  installModel("medium");
  prompt.chooseModel(WhisperModel::medium);
  EXPECT_EQ(prompt.chosenModel(), WhisperModel::medium);
  // Checks the settings in memory as well as the stored values, where the key must not exist at
  // all.
  EXPECT_EQ(container().read(settingsProvider).whisperModel, WhisperModel::base);
  EXPECT_FALSE(
      container().read(settingsRepositoryProvider)->loadAll().get().contains("whisper_model"));
  EXPECT_EQ(prompt.chosenLanguage(), "auto");

  // While the asset's transcription is queued or running the button waits.
  std::atomic<bool> release{false};
  auto queue = container().read(jobQueueProvider);
  // The asset's id and the transcribe kind are what make the prompt treat this job as its own; the
  // job itself does nothing but wait for its release.
  queue->enqueue(
      [&](JobProgress&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      },
      "a1", JobKind::transcribe, "busy");
  ASSERT_TRUE(testing::waitUntil([&] { return !start().get_sensitive(); }));
  bool running = false;
  for (Gtk::Label* l : testing::findWidgets<Gtk::Label>(start())) {
    running = running || l->get_text() == texts.transcriptionRunning();
  }
  EXPECT_TRUE(running);
  release = true;
  ASSERT_TRUE(testing::waitUntil([&] { return start().get_sensitive(); }, 10000));

  // Starting uses the chosen model.
  start().clicked();
  // The finished job stays in the list, so the started one makes it two.
  ASSERT_TRUE(testing::waitUntil([&] { return queue->jobsOf("a1").size() == 2; }));
  bool medium = false;
  for (const Job& job : queue->jobsOf("a1")) {
    // The title carries the model's name, which shows that the choice made before the busy phase
    // was kept.
    medium = medium || job.title == currentTexts().transcribeJobTitle("Talk", "Medium");
  }
  EXPECT_TRUE(medium);
}

TEST_F(TranscriptScreens, OwnSubtitlesAreOfferedAndTheNoticeUsesThemWithoutAModel) {
  const auto subtitles = dir_ / "own.vtt";
  testing::writeFile(subtitles, "WEBVTT\n\n00:00:00.000 --> 00:00:00.400\nOwn words\n");
  asset_.subtitlePath = subtitles.string();
  // The fixture has already stored this asset, so its row is replaced rather than inserted. The
  // widgets below are built afterwards and see the subtitle path from the start.
  db_->run([&](DbSession& s) { s.upsert(asset_); });

  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* prompt = Gtk::make_managed<TranscribePrompt>(container(), asset_);
  auto* notice = Gtk::make_managed<TranscriptionNotice>(container(), asset_);
  box->pack_start(*notice, Gtk::PACK_SHRINK);
  box->pack_start(*prompt, Gtk::PACK_EXPAND_WIDGET);
  showInWindow(box);
  EXPECT_TRUE(testing::findWidgetByName(*prompt, "prompt-use-subtitles"));
  EXPECT_EQ(notice->text().get_text(), currentTexts().sourceSubtitlesUsable());
  ASSERT_TRUE(notice->button().get_sensitive());  // no model is needed
  notice->button().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return stored().has_value(); }, 10000));
  // The source tells subtitles that came with the asset apart from an imported file and from a
  // transcription.
  EXPECT_EQ(stored()->source, TranscriptSource::sourceSubtitle);
  EXPECT_EQ(stored()->segments[0].text(), "Own words");
  window_->screenshot("transcription_notice");
}

TEST_F(TranscriptScreens, TheNoticeNamesTheModelOrTheError) {
  // Built on the stack and not placed in a window; the notice follows the container all the same.
  // The checks after installModel() do not wait, so the refresh has to update it before it
  // returns.
  TranscriptionNotice missing(container(), asset_);
  EXPECT_EQ(missing.text().get_text(), currentTexts().sourceModelNotInstalled("Base"));
  EXPECT_FALSE(missing.button().get_sensitive());
  installModel("base");
  EXPECT_EQ(missing.text().get_text(), currentTexts().sourceTranscribeOffline("Base"));
  EXPECT_TRUE(missing.button().get_sensitive());
  // The model is installed by now, yet the text names the error: a failure given to the notice
  // comes before the model's state, and the button offers a retry.
  TranscriptionNotice failed(container(), asset_, "no speech");
  EXPECT_EQ(failed.text().get_text(), currentTexts().sourceTranscriptionFailed("no speech"));
  EXPECT_EQ(failed.button().get_label(), currentTexts().retryTranscription());
}

TEST_F(TranscriptScreens, TheAssetScreenPlaysTheProxyAndFocusesTheSearch) {
  const auto proxy = dir_ / "proxy.mp4";
  // A copy under another name is just as playable, and loadedPath() can then tell which of the two
  // files the screen chose.
  fs::copy_file(clip_, proxy);
  asset_.proxyPath = proxy.string();
  db_->run([&](DbSession& s) { s.upsert(asset_); });
  Transcript transcript;
  transcript.segments = {TranscriptSegment::fromText(0, 500, "hello there")};
  store(transcript);
  std::vector<std::string> visited;
  auto& screen = showInWindow(Gtk::make_managed<AssetScreen>(
      container(), "p1", "a1", [&](const std::string& l) { visited.push_back(l); }, player_));
  ASSERT_TRUE(
      testing::waitUntil([&] { return screen.panel() && screen.panel()->editor(); }, 10000));
  EXPECT_EQ(screen.loadedPath(), proxy.string());
  EXPECT_EQ(player_->frameRate(), 30);
  ASSERT_TRUE(testing::waitUntil([&] { return player_->durationMs().state() > 0; }, 10000));
  EXPECT_EQ(named<Gtk::Label>(screen, "asset-title").get_text(), "Talk");

  // Ctrl+F inside the screen focuses the transcript's search field.
  named<Gtk::ToggleButton>(screen, "transcript-follow").grab_focus();
  testing::tapKey(window_->window(), GDK_KEY_f, GDK_CONTROL_MASK);
  EXPECT_TRUE(screen.panel()->editor()->searchField().is_focus());

  named<Gtk::Button>(screen, "asset-back").clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return !visited.empty(); }));
  EXPECT_EQ(visited, std::vector<std::string>{"/projects/p1"});
  window_->screenshot("asset_screen");

  // The asset is deleted: the empty state.
  db_->run(
      [](DbSession& s) { s.deleteWhere(mediaAssetsTable(), "\"id\" = ?", {std::string("a1")}); });
  ASSERT_TRUE(
      testing::waitUntil([&] { return testing::findWidgetByName(screen, "asset-not-found"); }));
  EXPECT_FALSE(screen.panel());
}

// The asset screen hands the player's playback keys to its scope.
TEST_F(TranscriptScreens, TheAssetScreenPlaysWithThePlaybackKeys) {
  auto& screen = showInWindow(Gtk::make_managed<AssetScreen>(
      container(), "p1", "a1", [](const std::string&) {}, player_));
  ASSERT_TRUE(testing::waitUntil([&] { return player_->durationMs().state() > 0; }, 10000));
  EXPECT_EQ(named<Gtk::Label>(screen, "asset-title").get_text(), "Talk");
  // No widget is given the focus by hand, so the key works only if the screen takes the focus when
  // it is shown.
  testing::tapKey(window_->window(), GDK_KEY_l);
  ASSERT_TRUE(testing::waitUntil([&] { return player_->isPlaying().state(); }, 10000));
  EXPECT_EQ(player_->shuttleSpeed(), 1);
  testing::tapKey(window_->window(), GDK_KEY_k);
  ASSERT_TRUE(testing::waitUntil([&] { return !player_->isPlaying().state(); }, 10000));
  EXPECT_EQ(player_->shuttleSpeed(), 0);
  testing::tapKey(window_->window(), GDK_KEY_End);
  // End goes to 33 ms before the end, one frame at 30 frames a second (1000 / 30, rounded down). A
  // duration of 600 ms would give 567.
  const int64_t end = player_->durationMs().state() - 33;
  EXPECT_TRUE(testing::waitUntil([&] { return player_->positionMs().state() == end; }));
  testing::tapKey(window_->window(), GDK_KEY_Home);
  EXPECT_TRUE(testing::waitUntil([&] { return player_->positionMs().state() == 0; }));
}

TEST_F(TranscriptScreens, ARangeGoesToAPickedReelOrANewOne) {
  auto repository = container().read(reelRepositoryProvider);
  // The first reel of the project, which is why the default title expected further down carries
  // the number 2.
  const Reel existing = createReel(*repository, "p1", "Existing").get();
  auto* anchor = Gtk::make_managed<Gtk::Label>("context");
  showInWindow(anchor);
  const auto choiceDialog = [] {
    for (Gtk::Window* w : testing::toplevelWindows()) {
      if (auto* d = dynamic_cast<ReelChoiceDialog*>(w); d && d->get_visible()) return d;
    }
    return static_cast<ReelChoiceDialog*>(nullptr);
  };

  // The outer optional is empty until the callback has run; the inner one is empty when nothing
  // was added. Waiting on the outer one therefore works for both results.
  std::optional<std::optional<std::string>> answer;
  addTranscriptRangeToReel(*anchor, container(), "p1", "a1", SegmentType::hook, 100, 400, "Hi",
                           [&](std::optional<std::string> id) { answer = id; });
  ASSERT_TRUE(testing::waitUntil([&] { return choiceDialog() != nullptr; }));
  // Titled from the catalogue, the range above the entries, wide enough for both.
  ASSERT_TRUE(testing::waitUntilPlaced(*choiceDialog()));
  EXPECT_EQ(choiceDialog()->get_title(), currentTexts().aiImageAddToReel());
  auto* heading =
      dynamic_cast<Gtk::Label*>(testing::findWidgetByName(*choiceDialog(), "reel-choice-heading"));
  ASSERT_NE(heading, nullptr);
  EXPECT_TRUE(std::string(heading->get_text()).starts_with(currentTexts().hook()));
  EXPECT_GE(choiceDialog()->get_allocated_width(), ReelChoiceDialog::kWidth);
  choiceDialog()->choose(1);  // the existing reel
  ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, existing.id);
  const auto reel = loadReel(*repository, existing.id).get();
  ASSERT_EQ(reel->segments.size(), 1u);
  EXPECT_EQ(reel->segments[0].type, SegmentType::hook);
  EXPECT_EQ(reel->segments[0].startMs, 100);
  EXPECT_EQ(reel->segments[0].label, "Hi");
  EXPECT_EQ(*shownMessage(), currentTexts().addedTo("Existing"));

  // A new reel: named after the range text, or numbered when it has none.
  const auto nameDialog = [] {
    for (Gtk::Window* w : testing::toplevelWindows()) {
      if (auto* d = dynamic_cast<TextInputDialog*>(w); d && d->get_visible()) return d;
    }
    return static_cast<TextInputDialog*>(nullptr);
  };
  // Without the reset the next wait would end at once on the earlier answer.
  answer.reset();
  addTranscriptRangeToReel(*anchor, container(), "p1", "a1", SegmentType::clip, 200, 500, "",
                           [&](std::optional<std::string> id) { answer = id; });
  ASSERT_TRUE(testing::waitUntil([&] { return choiceDialog() != nullptr; }));
  // Entry 0 is the new reel, and the existing ones follow from entry 1.
  choiceDialog()->choose(0);
  ASSERT_TRUE(testing::waitUntil([&] { return nameDialog() != nullptr; }));
  EXPECT_EQ(nameDialog()->field().get_text(), defaultReelTitle(2));
  nameDialog()->dismiss();  // cancelling the name adds nothing
  ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, std::nullopt);

  answer.reset();
  addTranscriptRangeToReel(*anchor, container(), "p1", "a1", SegmentType::clip, 200, 500,
                           "Second part", [&](std::optional<std::string> id) { answer = id; });
  ASSERT_TRUE(testing::waitUntil([&] { return choiceDialog() != nullptr; }));
  choiceDialog()->choose(0);
  ASSERT_TRUE(testing::waitUntil([&] { return nameDialog() != nullptr; }));
  EXPECT_EQ(nameDialog()->field().get_text(), "Second part");
  nameDialog()->accept();
  ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
  ASSERT_TRUE(*answer);
  // The first star takes the callback's answer, the second the reel's id; the check above makes
  // sure that the id is there.
  const auto created = loadReel(*repository, **answer).get();
  EXPECT_EQ(created->title, "Second part");
  ASSERT_EQ(created->segments.size(), 1u);
  EXPECT_EQ(created->segments[0].type, SegmentType::clip);
  EXPECT_EQ(created->segments[0].endMs, 500);
  // No crop is passed with the range, so this is the value a new segment starts with.
  EXPECT_EQ(created->segments[0].cropX, 0.5);

  // Dismissed: nothing.
  answer.reset();
  addTranscriptRangeToReel(*anchor, container(), "p1", "a1", SegmentType::clip, 0, 100, "",
                           [&](std::optional<std::string> id) { answer = id; });
  ASSERT_TRUE(testing::waitUntil([&] { return choiceDialog() != nullptr; }));
  // GTK sends this response when the user closes the dialog's window. The callback still runs, so
  // the caller is not left waiting for an answer.
  choiceDialog()->response(Gtk::RESPONSE_DELETE_EVENT);
  ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, std::nullopt);
}

}  // namespace
}  // namespace tandrel
