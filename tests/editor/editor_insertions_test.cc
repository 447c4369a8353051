/*
 * Drives the reel editor through its public calls and checks what lands on the timeline and what
 * the user is told. Nearly every test follows one path: add a reel to the project, open an
 * EditorScreenState on it, call an action such as a drop, a library item, captions, a template or
 * a colour pick, then read the TimelineController and recorded_.messages. Drops, transcriptions,
 * template dialogs and picks finish after the call returns, so those tests pump the main loop or
 * wait on a condition before they compare. Waits of the drop code run on clock_, which the tests
 * advance by hand. The last tests show the real window and reach the same actions through its
 * widgets.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "color/color_math.h"
#include "core/app_providers.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "core/transcript_repository.h"
#include "editor/editor_imports.h"
#include "editor/editor_screen_state.h"
#include "editor/overlay_template_functions.h"
#include "editor/ui/editor_preview_column.h"
#include "editor/ui/reel_editor_screen.h"
#include "editor/ui/timeline/timeline_view.h"
#include "editor_screen_window.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/grade_fixtures.h"
#include "support/media_fixtures.h"
#include "support/ui/widgets.h"
#include "timeline/color_studio_controller.h"
#include "timeline/item_lookup.h"
#include "timeline/ops/library_items.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "transcribe/transcript.h"
#include "transcribe/transcript_store.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"
#include "ui_harness.h"

namespace tandrel {
namespace editor_insertions_test {

namespace fs = std::filesystem;
using Message = std::pair<std::string, bool>;

// A placed overlay item or a segment of the main sequence.
struct Placed {
  // One of the words used by the tests: placed() writes "image", "video", "audio", "other" or
  // "segment", while the library item test also uses "music", "sfx" and "transition".
  std::string kind;
  int64_t start = 0;
  // An end time in what placed() returns, but a length in the library item test, so values from
  // the two must not be mixed.
  int64_t end = 0;
};

// Holds the media makers and the readers of the timeline shared by the tests below. Templates and
// Eyedropper derive from it to add their own dialogs or colour studio.
class Insertions : public testing::EditorScreenFixture {
 protected:
  // Expected messages are built from currentTexts(), so the language is fixed before a test body
  // runs.
  Insertions() { setCurrentTexts(AppLocalizations::forLocale("en")); }

  // Media the drops bring, made by ffmpeg in the test's folder.
  fs::path clip(const std::string& name) {
    // The clip is made in a folder of its own and then renamed, which gives it exactly the asked
    // name without touching other clips in dir_.
    const fs::path folder = dir_ / ("in-" + name);
    fs::create_directories(folder);
    fs::rename(testing::makeTestClip(folder), folder / name);
    return folder / name;
  }
  // One second of sound without a picture, so it can only land as audio.
  fs::path tone(const std::string& name) {
    const fs::path file = dir_ / name;
    testing::makeMedia({"-f", "lavfi", "-i", "sine=frequency=300:duration=1"}, file);
    return file;
  }
  // The default content is text whatever the extension says. A ".png" made here still lands as an
  // image, while a ".mp4" made here has no duration to be found.
  fs::path plainFile(const std::string& name, const std::string& content = "no media here") {
    const fs::path file = dir_ / name;
    std::ofstream(file) << content;
    return file;
  }
  // A two-second clip of one colour, as a source of the project.
  void colourSource(const std::string& id, const std::string& colour) {
    // The id names both the file and the asset, so ids must differ within a test.
    const fs::path file = dir_ / (id + ".mp4");
    testing::makeMedia({"-f", "lavfi", "-i", "color=c=" + colour + ":size=160x90:rate=25:d=2",
                        "-c:v", "libx264", "-pix_fmt", "yuv420p"},
                       file);
    // The 2000 ms given here must match the d=2 of the ffmpeg source above.
    addAsset(id, 2000, file.string());
  }
  // Stores one segment that runs from 0 to 1500 ms. The get() blocks until the transcript is
  // saved, so a state opened afterwards can find it.
  void transcribe(const std::string& assetId, const std::string& text) {
    Transcript transcript;
    transcript.segments = {TranscriptSegment::fromText(0, 1500, text)};
    saveTranscript(*container().read(transcriptRepositoryProvider), assetId, transcript).get();
  }
  // Leaves out the sources "a1" and "a2" by id, so a test that added none itself gets just what
  // the editor imported.
  std::vector<MediaAsset> newAssets() {
    std::vector<MediaAsset> added;
    for (auto& asset : container().read(projectRepositoryProvider)->listAssets("p1").get()) {
      if (asset.id != "a1" && asset.id != "a2") added.push_back(asset);
    }
    return added;
  }
  // The overlay items and the segments not in the reel at first, by start.
  static std::vector<Placed> placed(const TimelineController& controller,
                                    const std::vector<std::string>& oldSegments = {}) {
    // Overlay items are collected first and segments second. That order matters for the stable
    // sort below, which keeps an item ahead of a segment with the same start.
    std::vector<Placed> out;
    for (const ItemRef& item : allItems(controller.composition())) {
      const SelectionKind kind = selectionKindOf(item);
      out.push_back({kind == SelectionKind::image   ? "image"
                     : kind == SelectionKind::video ? "video"
                     : kind == SelectionKind::audio ? "audio"
                                                    : "other",
                     itemStart(item), itemEnd(item)});
    }
    for (const PlacedSegment& p : controller.layout().placements) {
      // Segments are told apart by id and not by time, since an insertion may move the ones that
      // were there before. With no old ids given, the whole main sequence is listed.
      if (std::find(oldSegments.begin(), oldSegments.end(), p.segment.id) == oldSegments.end()) {
        out.push_back({"segment", p.startMs, p.endMs()});
      }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Placed& a, const Placed& b) { return a.start < b.start; });
    return out;
  }
  // Compares text and flag together, so the right words with the wrong flag do not count as shown.
  bool shown(const Message& message) const {
    return std::find(recorded_.messages.begin(), recorded_.messages.end(), message) !=
           recorded_.messages.end();
  }
  // Waits until the playhead has reached the time, because later steps read the clip under it. It
  // returns void since ASSERT_TRUE can't be used in a function that returns a value.
  void seek(EditorScreenState& state, int64_t ms) {
    state.seekPreview(ms);
    ASSERT_TRUE(waitFor([&] { return state.playheadMs() == ms; }));
  }
};

// ---- dropped files

TEST_F(Insertions, DroppedFilesFollowEachOtherFromTheDropTime) {
  // One row of the table below. The order of files matters: the check walks the landed items in
  // time and expects each to start where the one before it ended.
  struct Case {
    std::string name;
    std::vector<std::string> files;  // made by the test: .png/.JPG, .txt, .mp4 clip, .m4a tone
    int64_t atMs;
    std::optional<std::string> track;
    // Locks the main track before the drop, so that a video aimed at it is refused.
    bool lockMain;
    std::vector<std::string> kinds;  // what lands, in time order, each at the last one's end
    std::vector<Message> messages;
  };
  const std::vector<Case> cases{
      {"two images and a text file",
       {"one.png", "notes.txt", "two.JPG"},
       2000,
       std::nullopt,
       false,
       {"image", "image"},
       {{currentTexts().someFilesUnsupported(), true}}},
      {"a video and a sound",
       {"clip.mp4", "tone.m4a"},
       1000,
       std::nullopt,
       false,
       {"video", "audio"},
       {{currentTexts().preparingFilesForTimeline(2), false}}},
      // The video is refused; the sound takes its place, not the end of
      // the selected segment.
      {"a video refused by the locked main track",
       {"clip.mp4", "tone.m4a"},
       2000,
       std::string(kMainTrackId),
       true,
       {"audio"},
       {{currentTexts().preparingFilesForTimeline(2), false}}},
  };
  // Numbers the reels r1, r2 and so on. The cases share one project and one folder, so each needs
  // its own reel id, and the first segment's id follows from it, as in "r1-s0".
  int reel = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reelId = "r" + std::to_string(++reel);
    addReel(reelId, "reel", {{"a1", 0, 10'000}});
    auto state = open(reelId);
    TimelineController& controller = *state->controller();
    if (c.lockMain) {
      // The composition is copied, changed and committed as a whole; the controller's own one is
      // not edited in place.
      ReelComposition locked = controller.composition();
      locked.mainTrack.locked = true;
      controller.commit(std::move(locked));
    }
    // The selected segment ends at 10000, so a placement that followed the selection would start
    // there and not at the drop time.
    controller.select(SelectedItem{SelectionKind::segment, reelId + "-s0"});
    recorded_.messages.clear();
    std::vector<std::string> paths;
    for (const auto& name : c.files) {
      const std::string ext = fs::path(name).extension().string();
      // The reel id in front keeps "clip.mp4" of the second case and that of the third from being
      // the same file.
      paths.push_back((ext == ".mp4"   ? clip(reelId + name)
                       : ext == ".m4a" ? tone(reelId + name)
                                       : plainFile(reelId + name))
                          .string());
    }
    // Returns before the files are on the timeline. Videos and sounds must first be analysed,
    // hence the long wait that follows.
    state->insertDroppedFiles(paths, c.atMs, c.track);
    const std::vector<std::string> oldSegments{reelId + "-s0"};
    ASSERT_TRUE(
        waitFor([&] { return placed(controller, oldSegments).size() == c.kinds.size(); }, 60'000));
    // Gives an item too many the time to appear, which the second count would then catch.
    pump(200);
    const auto items = placed(controller, oldSegments);
    ASSERT_EQ(items.size(), c.kinds.size());
    // The expected start moves along with the items. For the video and the sound, the video must
    // start at 1000 and the sound at whatever end the video got, so clip lengths need not be known
    // here.
    int64_t at = c.atMs;
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].kind, c.kinds[i]) << i;
      EXPECT_EQ(items[i].start, at) << i;
      at = items[i].end;
    }
    // Compares the whole list, so a further message or another order fails too. A refused video
    // adds no message of its own.
    EXPECT_EQ(recorded_.messages, c.messages);
    state->close();
  }
}

// The file has a video's name but holds text, so no duration is ever found. The editor waits for
// kDroppedSourceWait on the test's clock, reports the file by its name without extension, and
// keeps it among the project's sources.
TEST_F(Insertions, ADroppedFileWithoutDurationIsReportedAfterTheWaitAndStaysASource) {
  addReel("r1", "reel", {{"a1", 0, 10'000}});
  auto state = open("r1");
  state->insertDroppedFiles({plainFile("broken.mp4").string()}, 1000, std::nullopt);
  ASSERT_TRUE(waitFor([&] { return !recorded_.messages.empty(); }, 60'000));
  EXPECT_EQ(recorded_.messages[0], Message(currentTexts().preparingFilesForTimeline(1), false));
  // Its analysis ends meanwhile without a duration; the wait goes on.
  pump(2000);
  const Message reported{currentTexts().fileCannotBeRead("broken"), true};
  EXPECT_FALSE(shown(reported));
  // The clock stands still until this call, so the message checked next comes from the wait
  // running out and not from the real time spent pumping.
  clock_->advance(kDroppedSourceWait.count());
  ASSERT_TRUE(waitFor([&] { return shown(reported); }));
  // The failed file must leave nothing on the timeline, although it is still listed as a source
  // below.
  EXPECT_TRUE(placed(*state->controller(), {"r1-s0"}).empty());
  const auto sources = newAssets();
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].title, "broken");
}

// Files are taken in the order given, so the first one holds up the second. Closing the editor in
// that state must end the drop without a message or an insertion, even once the wait is over.
TEST_F(Insertions, ADropWhoseEditorClosesStopsQuietly) {
  addReel("r1", "reel", {{"a1", 0, 10'000}});
  auto state = open("r1");
  // The unreadable file keeps the drop waiting; the clip behind it never
  // comes.
  state->insertDroppedFiles({plainFile("broken.mp4").string(), clip("late.mp4").string()}, 1000,
                            std::nullopt);
  ASSERT_TRUE(waitFor([&] { return !recorded_.messages.empty(); }, 60'000));
  state->close();
  pump(2000);
  // Twice the wait, so a drop still running after close() would have reported the broken file by
  // now.
  clock_->advance(kDroppedSourceWait.count() * 2);
  pump(500);
  const std::vector<Message> told{{currentTexts().preparingFilesForTimeline(2), false}};
  EXPECT_EQ(recorded_.messages, told);
  // The controller can still be read after close(), because the state object itself lives until
  // the end of the test.
  EXPECT_TRUE(placed(*state->controller(), {"r1-s0"}).empty());
}

// ---- library items through the editor

TEST_F(Insertions, LibraryItemsLandWhereTheEditorPutsThem) {
  // Builds a library source from "a2". A width makes it a video; without one it is handled as a
  // sound.
  const auto asset = [](int64_t durationMs, bool video) {
    AssetDropItem item{"a2", "Source a2", testing::assetPath("a2"), durationMs};
    if (video) item.width = 1080;
    return item;
  };
  // One insertion and its expected result. In the field for what was added, the last number is a
  // length and not an end.
  struct Case {
    std::string name;
    std::string kind;  // of the reel
    std::vector<std::tuple<std::string, int64_t, int64_t>> segments;
    LibraryDropItem item;
    std::optional<int64_t> atMs;  // none: at the playhead (0)
    std::optional<std::string> track;
    // What was added (its kind, start and length), or none.
    std::optional<Placed> added;
    std::vector<Message> messages;
  };
  // Some of the numbers: with clips at 0–2000, 2000–6000 and 6000–10000, a drop at 4100 is past
  // the second clip's middle at 4000 and lands at 6000. A 20 s sound at 8000 of a 10 s timeline
  // has 2000 ms left but gets 3000, the same length as on an empty timeline. A transition at 5100
  // goes to the cut at 5000, the nearer of 5000 and 9000.
  const std::vector<Case> cases{
      {"a video into a reel with clips",
       "reel",
       {{"a1", 0, 5000}},
       asset(4000, true),
       std::nullopt,
       std::nullopt,
       Placed{"video", 0, 4000},
       {}},
      // The reel's first segment is its hook: clips come after it.
      {"a video into a whole-video reel",
       "video",
       {{"a1", 0, 5000}},
       asset(4000, true),
       std::nullopt,
       std::nullopt,
       Placed{"segment", 5000, 4000},
       {}},
      {"a video past the middle of a clip of the main track",
       "reel",
       {{"a1", 0, 2000}, {"a1", 0, 4000}, {"a1", 0, 4000}},
       asset(3000, true),
       4100,
       std::string(kMainTrackId),
       Placed{"segment", 6000, 3000},
       {}},
      {"a 45 s sound: music",
       "reel",
       {{"a1", 0, 60'000}},
       asset(45'000, false),
       std::nullopt,
       std::nullopt,
       Placed{"music", 0, 45'000},
       {}},
      {"a 20 s sound: sfx, whole on a 60 s timeline at 0",
       "reel",
       {{"a1", 0, 60'000}},
       asset(20'000, false),
       std::nullopt,
       std::nullopt,
       Placed{"sfx", 0, 20'000},
       {}},
      {"a 20 s sound at 8 s of a 10 s timeline",
       "reel",
       {{"a1", 0, 10'000}},
       asset(20'000, false),
       8000,
       std::nullopt,
       Placed{"sfx", 8000, 3000},
       {}},
      {"a 20 s sound on an empty timeline",
       "reel",
       {},
       asset(20'000, false),
       std::nullopt,
       std::nullopt,
       Placed{"sfx", 0, 3000},
       {}},
      {"a transition on a one-clip reel",
       "reel",
       {{"a1", 0, 5000}},
       TransitionDropItem{TransitionType::fade},
       std::nullopt,
       std::nullopt,
       std::nullopt,
       {{currentTexts().transitionNeedsTwoClips(), false}}},
      {"a transition at 5.1 s on cuts at 5 s and 9 s",
       "reel",
       {{"a1", 0, 5000}, {"a1", 0, 4000}, {"a1", 0, 3000}},
       TransitionDropItem{TransitionType::fade},
       5100,
       std::nullopt,
       Placed{"transition", 5000, 4000},
       {}},
  };
  int reel = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reelId = "r" + std::to_string(++reel);
    addReel(reelId, c.kind, c.segments);
    auto state = open(reelId);
    TimelineController& controller = *state->controller();
    recorded_.messages.clear();
    const auto before = controller.currentSnapshot();
    // Copied before the insertion, because a transition makes clips overlap and so changes the
    // starts the expected values are given in.
    const std::vector<PlacedSegment> placementsBefore = controller.layout().placements;
    // The result is read at once without a wait: library items are already project sources, so
    // nothing has to be imported first.
    const auto selection = state->addLibraryItem(c.item, c.atMs, c.track);
    EXPECT_EQ(recorded_.messages, c.messages);
    // A refused item gives no selection and leaves the snapshot as it was, so there is nothing
    // more to look up in this case.
    if (!c.added) {
      EXPECT_FALSE(selection);
      EXPECT_EQ(controller.currentSnapshot(), before);
      state->close();
      continue;
    }
    ASSERT_TRUE(selection);
    EXPECT_EQ(controller.primarySelection(), selection);
    std::optional<Placed> got;
    // The selection names either an overlay item or a segment of the main sequence. Items are
    // looked up here, and the loop over the placements below covers segments.
    if (const auto item = findItemById(controller.composition(), *selection->id)) {
      got = Placed{selectionKindOf(*item) == SelectionKind::video ? "video" : "?", itemStart(*item),
                   itemEnd(*item) - itemStart(*item)};
      // The selection kind does not tell music from effects, so the role of the clip does. Any
      // role but music counts as "sfx".
      if (const auto* audio = std::get_if<const AudioClip*>(&*item)) {
        got->kind = (*audio)->role == AudioRole::music ? "music" : "sfx";
      }
    }
    for (const PlacedSegment& p : controller.layout().placements) {
      if (p.segment.id != *selection->id) continue;
      // A new clip has its plain cut and stays "segment". Any other transition means that the
      // insertion changed an existing segment.
      got = Placed{"segment", p.startMs, p.durationMs};
      if (p.settings.transition == TransitionType::cut) continue;
      // Where the segment was before its transition overlapped the cut.
      for (const PlacedSegment& old : placementsBefore) {
        // A transition belongs to the segment after its cut. For the drop at 5100 that is the
        // second clip, which stood at 5000 with a length of 4000.
        if (old.segment.id == p.segment.id) got = Placed{"transition", old.startMs, old.durationMs};
      }
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, c.added->kind);
    EXPECT_EQ(got->start, c.added->start);
    EXPECT_EQ(got->end, c.added->end) << "length";
    state->close();
  }
}

// ---- captions from transcripts

TEST_F(Insertions, AutoCaptionsAddLinesForNewClipsAndSayHowMany) {
  ReelComposition composition;
  // With captions on and a transcript stored, opening the reel already gives lines for "a1". The
  // test needs them, since it is about adding to lines that exist.
  composition.captions.enabled = true;
  addReel("r1", "reel", {{"a1", 0, 2000}}, composition);
  transcribe("a1", "one two three four five six");
  transcribe("a2", "seven eight nine ten eleven twelve");
  auto state = open("r1");
  TimelineController& controller = *state->controller();
  ASSERT_TRUE(controller.composition().captions.lines);
  const std::size_t before = controller.composition().captions.lines->size();
  ASSERT_GT(before, 0u);
  // The drop time is the end of the only clip, so the new one follows it on the main track and
  // brings a transcript without lines.
  state->addLibraryItem(AssetDropItem{"a2", "Source a2", testing::assetPath("a2"), 10'000, 1080},
                        2000, std::string(kMainTrackId));

  state->addAutoCaptions();
  const std::size_t after = controller.composition().captions.lines->size();
  ASSERT_GT(after, before);
  // The message counts just the new lines: with 2 before and 4 after it would say 2. Comparing the
  // full list also shows that adding the clip told the user nothing.
  const std::vector<Message> told{
      {currentTexts().captionLinesAddedForNewClips(int(after - before)), false}};
  EXPECT_EQ(recorded_.messages, told);
  EXPECT_EQ(controller.primarySelection()->kind, SelectionKind::captions);
}

TEST_F(Insertions, AutoCaptionsWithoutAnyTranscriptSaySo) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  // Without sound the clip can't be sent for transcription, so the call ends with the message. The
  // row is changed before opening, so that the editor loads it this way.
  db_->run([](DbSession& s) {
    s.customStatement("UPDATE \"media_assets\" SET \"has_audio\" = 0 WHERE \"id\" = 'a1'", {});
  });
  auto state = open("r1");
  const auto before = state->controller()->currentSnapshot();
  state->addAutoCaptions();
  const std::vector<Message> told{{currentTexts().reelVideosHaveNoTranscript(), true}};
  EXPECT_EQ(recorded_.messages, told);
  // A call that finds nothing to caption must not leave an edit behind.
  EXPECT_EQ(state->controller()->currentSnapshot(), before);
}

TEST_F(Insertions, AutoCaptionsTranscribeMissingClipsAndBuildTheirLinesWhenDone) {
  addTestClip("v1", 440);
  const auto model = dir_ / "models" / "ggml-small.bin";
  fs::create_directories(model.parent_path());
  // Creates the file, since resize_file needs one that exists. The stream is a temporary and is
  // closed at the end of the statement.
  std::ofstream(model) << "";
  // One byte over the limit makes the file count as a complete model. Its content is just zeros.
  fs::resize_file(model, WhisperModelStore::kIncompleteModelBytes + 1);
  ReelComposition composition;
  composition.captions.enabled = true;
  addReel("r1", "reel", {{"v1", 0, 2000}}, composition);
  auto state = open("r1");

  state->addAutoCaptions();
  // The clip is marked as awaited within the call itself, before any transcription has ended.
  EXPECT_TRUE(state->assetsAwaitingCaptions().contains("v1"));
  ASSERT_EQ(recorded_.messages.size(), 1u);
  EXPECT_EQ(recorded_.messages[0], Message(currentTexts().captionTranscribingClips(1), false));
  // The second message comes once the transcript has arrived and its lines are built, so the lines
  // may be read after this wait but not before.
  ASSERT_TRUE(waitFor([&] { return recorded_.messages.size() == 2; }, 60'000));
  const auto& lines = state->controller()->composition().captions.lines;
  ASSERT_TRUE(lines && !lines->empty());
  EXPECT_EQ(recorded_.messages[1],
            Message(currentTexts().captionLinesAdded(int(lines->size())), false));
  EXPECT_TRUE(state->transcriptsByAsset().contains("v1"));
  // The mark must go when the lines are there, or the clip would still count as waiting.
  EXPECT_TRUE(state->assetsAwaitingCaptions().empty());
}

// ---- templates

class Templates : public Insertions {
 protected:
  // Takes the fixture's EditorUi and replaces the template dialogs with answers from the members
  // below. The callbacks hold this, so a state using them must not outlive the test object.
  EditorUi ui() {
    EditorUi ui = EditorScreenFixture::ui();
    // Answers within the call, where a real dialog would answer later. An empty optional stands
    // for a cancelled dialog.
    ui.askTemplateName = [this](std::function<void(std::optional<std::string>)> done) {
      ++asked_;
      done(name_);
    };
    // Writes its arguments into the text, so a test can see from the stored row which id, name,
    // reel and composition were passed. Names are not escaped and must hold no quotes.
    ui.templates.templateText = [](const std::string& id, const std::string& name,
                                   const ReelComposition& composition, const Reel& reel) {
      return "{\"tpl\":1,\"id\":\"" + id + "\",\"name\":\"" + name + "\",\"reel\":\"" + reel.id +
             "\",\"texts\":" + std::to_string(composition.texts.size()) + "}";
    };
    ui.templates.chooseTemplate = [this](std::vector<TemplateRow> saved, const Reel& reel,
                                         std::function<void(std::optional<ChosenTemplate>)> done) {
      // What was offered is noted before the answer, so a cancelled dialog still shows what it was
      // given.
      offered_ = std::move(saved);
      offeredAspect_ = reel.aspectRatio;
      if (!choose_) return done(std::nullopt);
      // The choice carries a name for the message and a function that makes the new composition
      // from the current one.
      done(ChosenTemplate{"Promo", [](const ReelComposition& composition, const Reel&) {
                            ReelComposition next = composition;
                            TextOverlay title;
                            title.id = "tpl-title";
                            title.text = "Hello";
                            title.end = 2000;
                            // The shared list is copied to a vector, extended and wrapped again,
                            // which leaves the composition passed in unchanged.
                            auto texts = next.texts.toVector();
                            texts.push_back(title);
                            next.texts = SharedList<TextOverlay>(texts);
                            return next;
                          }});
    };
    return ui;
  }
  // Builds the state by hand because it needs this class's ui(). The page is checked with
  // EXPECT_TRUE, as ASSERT_TRUE can't be used in a function that returns a value.
  std::unique_ptr<EditorScreenState> openWithTemplates(const std::string& reelId) {
    auto state = std::make_unique<EditorScreenState>(
        container(), "p1", reelId, EditorRoutes{"/projects/p1", "/reel/" + reelId}, ui(),
        fakePlayers());
    state->start();
    EXPECT_TRUE(waitFor([&] { return state->page() == EditorPage::editor; }));
    return state;
  }
  // Reads the table directly, past the editor, so it shows what was really stored.
  std::vector<TemplateRow> rows() {
    return db_->run([](DbSession& s) { return s.selectRows<TemplateRow>(); });
  }

  // The answer of the name dialog; none means cancelled.
  std::optional<std::string> name_;
  int asked_ = 0;
  // When false, the template dialog is cancelled and nothing is applied.
  bool choose_ = true;
  std::vector<TemplateRow> offered_;
  // Set whenever the template dialog was reached. Tests wait on this, because offered_ is also
  // empty when no template is saved.
  std::optional<ReelAspect> offeredAspect_;
};

TEST_F(Templates, SavingStoresOneRowThatReadsBackAndANamelessSaveNothing) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  auto state = openWithTemplates("r1");
  // A cancelled dialog and an empty name are different answers, and neither may store a row.
  for (const std::optional<std::string>& answer :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    name_ = answer;
    state->templatesMenuChoice("save");
    pump(200);
  }
  // Shows that the dialog was asked both times, so nothing was stored because of the answers and
  // not because the menu did nothing.
  EXPECT_EQ(asked_, 2);
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(recorded_.messages.empty());

  name_ = "Promo";
  state->templatesMenuChoice("save");
  ASSERT_TRUE(waitFor([&] { return !recorded_.messages.empty(); }));
  EXPECT_EQ(recorded_.messages[0], Message(currentTexts().templateSaved("Promo"), false));
  const auto stored = rows();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "Promo");
  EXPECT_EQ(stored[0].id.size(), 36u);
  // The text holds the same id as its row, so the id must be chosen before the text is made. The
  // count is 0 because the reel has no texts.
  EXPECT_EQ(stored[0].data, "{\"tpl\":1,\"id\":\"" + stored[0].id +
                                "\",\"name\":\"Promo\",\"reel\":\"r1\",\"texts\":0}");

  // The dialog is offered the saved ones, newest first.
  choose_ = false;
  name_ = "Later";
  state->templatesMenuChoice("save");
  // Saving ends after the menu call, so the dialog must not be opened before the second row is
  // there.
  ASSERT_TRUE(waitFor([&] { return rows().size() == 2; }));
  state->templatesMenuChoice("apply");
  ASSERT_TRUE(waitFor([&] { return offered_.size() == 2; }));
  EXPECT_EQ(offered_[0].name, "Later");
  EXPECT_EQ(offered_[1], stored[0]);
}

TEST_F(Templates, ApplyingIsOneUndoStepAndACancelledDialogChangesNothing) {
  ReelComposition composition;
  // Captions are on but "a1" has no transcript yet, so the reel opens without lines for the
  // template to find.
  composition.captions.enabled = true;
  addReel("r1", "reel", {{"a1", 0, 2000}}, composition);
  auto state = openWithTemplates("r1");
  TimelineController& controller = *state->controller();
  const auto before = controller.currentSnapshot();
  const auto undo = controller.undoCount();

  choose_ = false;
  // Called directly here and through the menu further down, so both ways in are covered.
  state->applyTemplate();
  ASSERT_TRUE(waitFor([&] { return offeredAspect_.has_value(); }));
  pump(100);
  EXPECT_EQ(controller.currentSnapshot(), before);
  EXPECT_TRUE(recorded_.messages.empty());

  choose_ = true;
  // Its transcript arrived meanwhile: the empty caption track gets lines.
  transcribe("a1", "one two three four five six");
  // The editor picks up the new transcript by itself. Applying before that would leave the
  // captions empty.
  ASSERT_TRUE(waitFor([&] { return state->transcriptsByAsset().contains("a1"); }));
  state->templatesMenuChoice("apply");
  ASSERT_TRUE(waitFor([&] { return !recorded_.messages.empty(); }));
  EXPECT_EQ(recorded_.messages[0], Message(currentTexts().templateApplied("Promo"), false));
  // The template's text and the new caption lines must be one step together, so that a single undo
  // takes back both.
  EXPECT_EQ(controller.undoCount(), undo + 1);
  ASSERT_EQ(controller.composition().texts.size(), 1u);
  EXPECT_EQ(controller.composition().texts[0].id, "tpl-title");
  ASSERT_TRUE(controller.composition().captions.lines);
  EXPECT_FALSE(controller.composition().captions.lines->empty());
  controller.undo();
  EXPECT_EQ(controller.composition(), before->composition);
}

// ---- voice-over

TEST_F(Insertions, TheVoiceOverRecordsAtThePlayheadKeptForATriedOutRange) {
  addReel("r1", "reel", {{"a1", 0, 10'000}});
  std::vector<int64_t> asked;
  auto ui = EditorScreenFixture::ui();
  // The state may record only because this callback is set. The list it fills is declared before
  // the state and so outlives it.
  ui.recordVoiceOverAt = [&](int64_t atMs) { asked.push_back(atMs); };
  EditorScreenState state(container(), "p1", "r1", {"/projects/p1", "/reel/r1"}, ui, fakePlayers());
  state.start();
  ASSERT_TRUE(waitFor([&] { return state.page() == EditorPage::editor; }));
  ASSERT_TRUE(state.canRecordVoiceOver());
  seek(state, 2500);
  state.recordVoiceOver();
  EXPECT_EQ(asked, std::vector<int64_t>{2500});

  // Opened with the fixture's plain ui, which has no recorder. The call must then do nothing.
  auto other = open("r1");
  EXPECT_FALSE(other->canRecordVoiceOver());
  other->recordVoiceOver();  // nothing to call
}

// ---- the eyedropper

class Eyedropper : public Insertions {
 protected:
  // A reel of a red clip then a blue one, 2 s each, the colour studio open
  // with a clip grade of three nodes on each segment.
  void SetUp() override {
    // Two plain colours far apart in hue, so a picked hue tells which clip the frame came from:
    // red fills 0–2000 and blue 2000–4000.
    colourSource("red", "red");
    colourSource("blue", "blue");
    addReel("r1", "reel", {{"red", 0, 2000}, {"blue", 0, 2000}});
    state_ = open("r1");
    controller_ = state_->controller();
    studio_ = state_->colorStudioOf();
    // A fatal failure in SetUp keeps the test body from running, so the tests may use studio_
    // without a check.
    ASSERT_NE(studio_, nullptr);
    // The middle node gets a label, an opacity, a window and a keyframe, so a pick that rebuilt
    // the node instead of changing one field would be noticed.
    GradeNode picked = testing::gradeNode("n2", PrimaryGrade{});
    picked.label = "keep";
    picked.opacity = 0.7;
    picked.mask = NodeMask{};
    picked.mask->window = PowerWindow{};
    picked.mask->window->x = 0.3;
    picked.mask->keyframes = SharedList<WindowKeyframe>({WindowKeyframe{100, 0.4, 0.4, 0.5, 0.5}});
    graph_ = GradeGraph{{testing::gradeNode("n1", testing::brighterPrimary()), picked,
                         testing::gradeNode("n3", testing::bentCurves())}};
    // Grades go to the selected segment, so each is selected first, with a time inside it. The
    // loop leaves the blue clip selected.
    for (const auto& [segment, at] : {std::pair{"r1-s0", 500}, std::pair{"r1-s1", 2500}}) {
      controller_->select(SelectedItem{SelectionKind::segment, segment});
      studio_->setGrade(at, graph_);
    }
    studio_->selectNode("n2");
    studio_->setPickingColor(true);
  }

  // A pick has to fetch a frame first and switches picking off when it is done. A refused pick
  // leaves picking on, so this fits only picks that should succeed.
  bool pickEnded() {
    return waitFor([&] { return !studio_->pickingColor(); }, 60'000);
  }
  // Selects the segment as a side effect, so counts of undo steps and snapshots should be checked
  // before it. The time 0 serves both clips, because the selection decides whose grade is read.
  GradeNode node(const std::string& id, const std::string& segment) {
    controller_->select(SelectedItem{SelectionKind::segment, segment});
    for (const GradeNode& n : studio_->gradeFor(0).nodes) {
      if (n.id == id) return n;
    }
    // An exception, because there is no node to return; GoogleTest reports it as a failure of the
    // test.
    throw std::runtime_error("no node " + id);
  }

  std::unique_ptr<EditorScreenState> state_;
  // This and the studio pointer come from state_ and are not owned here, so they must not be used
  // once state_ is gone.
  TimelineController* controller_ = nullptr;
  ColorStudioController* studio_ = nullptr;
  GradeGraph graph_;
};

TEST_F(Eyedropper, APickSetsOnlyTheSelectedNodesQualifierAndEndsPicking) {
  // SetUp left the blue clip selected; the selection must match the clip under the playhead for
  // the pick to go on.
  controller_->select(SelectedItem{SelectionKind::segment, "r1-s0"});
  seek(*state_, 500);
  const auto undo = controller_->undoCount();
  state_->pickColorFromPreview({0.5, 0.5});
  ASSERT_TRUE(pickEnded());
  EXPECT_TRUE(recorded_.messages.empty());
  EXPECT_EQ(controller_->undoCount(), undo + 1);

  const GradeNode after = node("n2", "r1-s0");
  ASSERT_TRUE(after.mask && after.mask->qualifier);
  // Red lies where hue wraps round, so the value is turned by half a circle before comparing: 356
  // becomes 176 and 3 becomes 183, both within 8 of 180. The margin leaves room for the loss in
  // encoding.
  EXPECT_NEAR(std::fmod(after.mask->qualifier->hue + 180, 360), 180, 8);  // red
  // Starts from the node as it was set and takes over only the picked qualifier, so any other
  // difference fails.
  GradeNode expected = graph_.nodes[1];
  expected.mask->qualifier = after.mask->qualifier;
  EXPECT_EQ(after, expected);  // window, keys and the node's own fields kept
  EXPECT_EQ(node("n1", "r1-s0"), graph_.nodes[0]);
  EXPECT_EQ(node("n3", "r1-s0"), graph_.nodes[2]);
  EXPECT_EQ(node("n2", "r1-s1"), graph_.nodes[1]);  // the other clip's grade
}

TEST_F(Eyedropper, TheTimelineTargetPicksFromTheSegmentUnderThePlayhead) {
  studio_->setTarget(ColorTarget::timeline);
  // The timeline has a grade of its own, so after the change of target it needs a node, a selected
  // node and picking switched on again.
  studio_->setGrade(0, GradeGraph{{testing::gradeNode("t1", PrimaryGrade{})}});
  studio_->selectNode("t1");
  studio_->setPickingColor(true);
  controller_->select(SelectedItem{SelectionKind::segment, "r1-s0"});  // red
  // Selection and playhead disagree on purpose. A pick from the selected clip would give a hue
  // near 0, one from the playhead gives about 240.
  seek(*state_, 3000);                                                 // blue
  state_->pickColorFromPreview({0.5, 0.5});
  ASSERT_TRUE(pickEnded());
  const GradeGraph timeline = studio_->gradeFor(3000);
  ASSERT_EQ(timeline.nodes.size(), 1u);
  ASSERT_TRUE(timeline.nodes[0].mask && timeline.nodes[0].mask->qualifier);
  EXPECT_NEAR(timeline.nodes[0].mask->qualifier->hue, 240, 8);
  // The node had no mask before, so the pick must create one, and that one must hold no window.
  EXPECT_FALSE(timeline.nodes[0].mask->window);
}

TEST_F(Eyedropper, APickThatCannotGoOnChangesNothing) {
  // One reason for a pick to stop. The arrange step runs after the seek and with nothing selected,
  // and a case without messages must stop silently.
  struct Case {
    std::string name;
    std::function<void()> arrange;
    int64_t playheadMs;
    std::vector<Message> messages;
  };
  // For the gap, 700 ms before the second clip moves it from 2000 to 2700, so the playhead at 2300
  // is over no clip. In the first case the red clip is selected while 2500 lies in the blue one.
  const std::vector<Case> cases{
      {"the graded clip is not under the playhead",
       [&] {
         controller_->select(SelectedItem{SelectionKind::segment, "r1-s0"});
       },
       2500,
       {{currentTexts().eyedropperMovePlayheadHint(), true}}},
      {"no node selected", [&] { studio_->selectNode(std::nullopt); }, 500, {}},
      {"a gap",
       [&] {
         ReelComposition gapped = controller_->composition();
         gapped.gaps =
             SharedMap<std::string, int64_t>(std::map<std::string, int64_t>{{"r1-s1", 700}});
         controller_->commit(std::move(gapped));
       },
       2300,
       {}},
      {"a source the editor does not know",
       [&] {
         ReelSegment unknown = controller_->reel().segments[0];
         unknown.assetId = "gone";
         controller_->commitReel(
             controller_->reel().withSegments({unknown, controller_->reel().segments[1]}));
       },
       500,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seek(*state_, c.playheadMs);
    controller_->select(std::nullopt);
    // Counted before the arrange step, so the loop at the end undoes whatever that step committed
    // and the next case starts from the same reel.
    const auto undo = controller_->undoCount();
    c.arrange();
    // Taken after the arrange step, so the comparison covers just what the pick did.
    const auto before = controller_->currentSnapshot();
    recorded_.messages.clear();
    state_->pickColorFromPreview({0.5, 0.5});
    // Most cases give no message to wait for, so the loop is left to settle before checking that
    // nothing happened.
    testing::settle();
    EXPECT_EQ(recorded_.messages, c.messages);
    EXPECT_EQ(controller_->currentSnapshot(), before);
    EXPECT_TRUE(studio_->pickingColor());
    while (controller_->undoCount() > undo) controller_->undo();
    // One case clears the node selection, which undo is not relied on to bring back.
    studio_->selectNode("n2");
  }
}

TEST_F(Eyedropper, AFailingGrabShowsItsMessage) {
  // A source the project knows but whose file holds text, so the pick passes the checks and fails
  // when it fetches the frame.
  addAsset("text", 2000, plainFile("frame.mp4").string());
  // A copy keeps the segment's id and changes only its source.
  ReelSegment broken = controller_->reel().segments[0];
  broken.assetId = "text";
  // The editor learns the new source as the project's list changes.
  ASSERT_TRUE(waitFor([&] { return state_->assetsById().contains("text"); }));
  controller_->commitReel(controller_->reel().withSegments({broken}));
  controller_->select(SelectedItem{SelectionKind::segment, broken.id});
  studio_->setGrade(500, graph_);
  seek(*state_, 500);
  const auto before = controller_->currentSnapshot();
  state_->pickColorFromPreview({0.5, 0.5});
  ASSERT_TRUE(waitFor([&] { return !recorded_.messages.empty(); }, 60'000));
  // Only the flag and the presence of a text are checked, as the wording depends on why the frame
  // could not be read.
  EXPECT_TRUE(recorded_.messages[0].second);
  EXPECT_FALSE(recorded_.messages[0].first.empty());
  EXPECT_EQ(controller_->currentSnapshot(), before);
}

// ---- the screen: drop surfaces and the templates menu

// A "text/uri-list" selection as a drop delivers it, fetched through a
// private clipboard (GTK makes selection data only for transfers).
GtkSelectionData* uriListSelection(const std::vector<std::string>& uris) {
  // Static because GTK takes a plain function pointer, so the lambda below can't capture, and
  // because the strings must still exist when GTK asks for them.
  static std::vector<std::string> offered;
  offered = uris;
  GtkClipboard* board = gtk_clipboard_get(gdk_atom_intern_static_string("TANDREL_TEST_DROP"));
  GtkTargetEntry entry{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_clipboard_set_with_data(
      board, &entry, 1,
      [](GtkClipboard*, GtkSelectionData* data, guint, gpointer) {
        std::vector<gchar*> list;
        for (auto& uri : offered) list.push_back(uri.data());
        // GTK reads the list up to a null pointer, so it must end with one.
        list.push_back(nullptr);
        gtk_selection_data_set_uris(data, list.data());
      },
      nullptr, nullptr);
  // Runs the main loop until the callback above has filled the data. The result may be null, and
  // otherwise the caller frees it with gtk_selection_data_free.
  return gtk_clipboard_wait_for_contents(board, gdk_atom_intern_static_string("text/uri-list"));
}

template <class T>
T* named(Gtk::Widget& root, const std::string& name) {
  // Also null when the widget has the name but another type, so callers check the result before
  // use.
  return dynamic_cast<T*>(testing::findWidgetByName(root, name));
}

class EditorDrops : public testing::EditorScreenWindow {
 protected:
  EditorDrops() { setCurrentTexts(AppLocalizations::forLocale("en")); }
};

TEST_F(EditorDrops, FilesDroppedOnThePreviewGoInAtThePlayheadAndOnTheTimelineWhereDropped) {
  addReel("r1", "reel", {{"a1", 0, 10'000}});
  auto& screen = show("r1");
  EditorScreenState& state = screen.state();
  state.seekPreview(1500);
  ASSERT_TRUE(waitFor([&] { return state.playheadMs() == 1500; }));
  const fs::path image = dir_ / "photo.png";
  std::ofstream(image) << "png";
  auto frames = testing::findWidgets<EditorPreviewColumn>(screen);
  ASSERT_EQ(frames.size(), 1u);
  // Two addresses of the same path: one names another host, the other is a local file. Only the
  // local one may be inserted.
  GtkSelectionData* data = uriListSelection(
      {"file://elsewhere" + image.string(), Glib::filename_to_uri(image.string())});
  ASSERT_NE(data, nullptr);
  // Emits the signal a real drop would cause, without a drag context. The handler runs within this
  // call, so the data can be freed right after it.
  g_signal_emit_by_name(frames[0]->frame().gobj(), "drag-data-received", nullptr, 10, 10, data, 0U,
                        0U);
  gtk_selection_data_free(data);
  const auto& images = state.controller()->composition().images;
  ASSERT_EQ(images.size(), 1u);  // the other host's file is refused
  EXPECT_EQ(images[0].start, 1500);
  EXPECT_EQ(images[0].path, image.string());

  auto views = testing::findWidgets<TimelineView>(screen);
  ASSERT_EQ(views.size(), 1u);
  ASSERT_TRUE(views[0]->config().importFiles);
  // Calls what the timeline calls for a drop. The 6000 differs from the playhead at 1500, so it
  // shows which of the two times is used.
  views[0]->config().importFiles({image.string()}, 6000, std::nullopt);
  // The composition is read again here, since an edit may put a new one in the place of the one
  // read before.
  ASSERT_EQ(state.controller()->composition().images.size(), 2u);
  EXPECT_EQ(state.controller()->composition().images[1].start, 6000);
}

TEST_F(EditorDrops, TheTemplatesMenuOffersWhatTheTemplateFunctionsAllow) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  {
    // No template function is set yet, so the button is greyed out and its tooltip says why.
    auto& screen = show("r1");
    auto* button = named<Gtk::MenuButton>(screen, "editor-templates");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->get_sensitive());
    EXPECT_EQ(button->get_tooltip_text(), currentTexts().featureNotAvailableYet());
  }
  std::vector<std::string> chosen;
  // Set before the window is shown again, as the menu is expected to offer what the functions
  // allow at that point.
  templates_.chooseTemplate = [&](std::vector<TemplateRow>, const Reel&,
                                  std::function<void(std::optional<ChosenTemplate>)> done) {
    chosen.push_back("apply");
    done(std::nullopt);
  };
  auto& screen = show("r1");
  auto* button = named<Gtk::MenuButton>(screen, "editor-templates");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->get_sensitive());
  ASSERT_NE(button->get_popup(), nullptr);
  auto* save = named<Gtk::MenuItem>(*button->get_popup(), "editor-templates-save");
  auto* apply = named<Gtk::MenuItem>(*button->get_popup(), "editor-templates-apply");
  ASSERT_NE(save, nullptr);
  ASSERT_NE(apply, nullptr);
  // Saving needs templateText, which is still unset, so one entry can be off while the other
  // works.
  EXPECT_FALSE(save->get_sensitive());  // no template text yet
  EXPECT_TRUE(apply->get_sensitive());
  EXPECT_EQ(apply->get_label(), currentTexts().applyTemplate());
  apply->activate();
  // The dialog function is waited for, since the saved templates it is given have to be loaded
  // first.
  EXPECT_TRUE(waitFor([&] { return chosen.size() == 1; }));
}

}  // namespace editor_insertions_test
}  // namespace tandrel
