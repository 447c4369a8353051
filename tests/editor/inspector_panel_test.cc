/*
 * Checks the inspector side panel and the functions behind it: which inspector a selection brings
 * up, what its rows show and commit, crop entry checks, freeze frames, the LUT row and camera
 * switching. In the fixture, open() makes the controller, plugIn() sets the hosted inspectors, and
 * showPanel() builds the panel over both. A test then selects an item or works a widget, lets the
 * main loop settle, and reads the result from the controller's composition or from the widgets.
 * The container is built once from the hosts known at that time, so plugIn() has to come before
 * showPanel(). Tests of plain functions use a bare controller without a window.
 */
#include "editor/ui/inspector/inspector_panel.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../core/db_test_support.h"
#include "captions/font_library.h"
#include "captions/font_providers.h"
#include "controls/inspector_providers.h"
#include "controls/section_expansion.h"
#include "controls/ui/choice_chips.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/inspector_header.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/toggle_row.h"
#include "controls/ui/value_entry.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/db_session.h"
#include "core/formatting.h"
#include "core/method_channel.h"
#include "core/setup_providers.h"
#include "core/tool_locator.h"
#include "editor/clip_inspector_model.h"
#include "editor/inspector_hosts.h"
#include "editor/ui/audio/audio_hosts.h"
#include "editor/ui/inspector/clip_inspector.h"
#include "editor/ui/inspector/keyframe_strip.h"
#include "editor/ui/inspector/multicam_panel.h"
#include "editor/ui/inspector/reel_inspector_panel.h"
#include "fx/crop_entry_checks.h"
#include "fx/ui/beauty_section.h"
#include "fx/ui/reverse_clip_control.h"
#include "l10n/current_texts.h"
#include "l10n/enum_labels.h"
#include "panel_test_support.h"
#include "support/manual_clock.h"
#include "support/media_fixtures.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "timeline/editor_snapshot.h"
#include "timeline/ops/freeze_frame.h"
#include "timeline/reel_composition.h"
#include "timeline/segment_cuts.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline/timeline_lut.h"
#include "timeline_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::named;
using testing::seg;

// The inspector panel over a real controller (fake store, manual clock) and
// a real database holding project p1 and the media the reel uses, in a test
// window; a file chooser whose answer the test sets.
class InspectorTest : public ::testing::Test {
 protected:
  InspectorTest() {
    testing::ensureThemedGtk();
    db_ = AppDatabase::open(dir_ / "t.sqlite");
    // The project row goes in first because the assets added later and the reel passed to open()
    // carry its id.
    db_->run([&](DbSession& s) { s.insert(testing::sampleProject("p1")); });
    // Stands in for the platform's side of the file chooser channel. It records each call and
    // returns whatever chooserAnswer_ holds at that moment, so a test must set the answer before
    // it clicks a button that opens the chooser.
    MethodChannel(messenger_, channels::kFileChooser, ChannelSide::platform)
        .setMethodCallHandler([this](const std::string& method, const nlohmann::json& args) {
          chooserCalls_.push_back({method, args});
          return chooserAnswer_;
        });
  }
  ~InspectorTest() override {
    window_.reset();  // the panels go before their controller
    testing::settle();
  }

  // A container over the database and the file chooser, with the hosted
  // inspectors given.
  Container& container() {
    // Built on first use and then kept, so a test can read or set provider state here before
    // showPanel() and the panel sees the same state. The overrides are fixed at that point: a
    // later change to hosts_ has no effect until plugIn() drops the container.
    if (!container_) {
      std::vector<ProviderOverride> overrides;
      overrides.push_back(databaseProvider.overrideWithValue(db_));
      overrides.push_back(messengerProvider.overrideWithValue(&messenger_));
      overrides.push_back(inspectorHostsProvider.overrideWithValue(hosts_));
      // The text inspector's style editor lists the font library.
      overrides.push_back(fontLibraryProvider.overrideWithValue(
          std::make_shared<FontLibrary>(dir_ / "fonts", dir_ / "assets")));
      ToolLocator locator;
      // A fixed search path keeps the lookup of tools independent of the environment the tests are
      // started in.
      locator.environment = {{"PATH", "/usr/bin:/bin"}};
      overrides.push_back(toolLocatorProvider.overrideWithValue(locator));
      container_.emplace(std::move(overrides));
    }
    return *container_;
  }
  void plugIn(InspectorHosts hosts) {
    // The window goes before the container because its panels were given a reference to that
    // container. The next call of container() builds a new one with the new hosts. The controller
    // stays, so the reel and the selection carry over.
    window_.reset();
    container_.reset();
    hosts_ = std::move(hosts);
  }

  MediaAsset addAsset(const std::string& id, int64_t width, int64_t height, bool hasAudio = true,
                      const std::string& title = "") {
    // The last character of the id is added to the base number, so ids with different endings get
    // different values: "a1" adds 49 and "a2" adds 50. The id must not be empty, since back()
    // needs a character.
    MediaAsset asset = testing::sampleAsset(id, "p1", 1'700'000'000 + int64_t(id.back()));
    asset.title = title.empty() ? "Source " + id : title;
    asset.localPath = "/m/" + id + ".mp4";
    asset.width = width;
    asset.height = height;
    asset.hasAudio = hasAudio;
    asset.durationMs = 60'000;
    // An upsert, so a second call with the same id replaces the row. A test uses this to change an
    // asset while the inspector is watching it.
    db_->run([&](DbSession& s) { s.upsert(asset); });
    return asset;
  }

  void open(Reel reel, ReelComposition composition = {}) {
    // Ties the reel to the project row made in the constructor, whatever the fixture reel carried.
    reel.projectId = "p1";
    // The panel of an earlier case listens to the old controller: it goes first.
    window_.reset();
    panel_ = nullptr;
    controller_ = std::make_unique<TimelineController>(std::make_shared<testing::FakeReelStore>(),
                                                       EditorSnapshot{reel, composition}, clock_);
  }

  InspectorPanel& showPanel(std::optional<MulticamSound> sound = MulticamSound{}) {
    // Needs a controller, so open() has to come first. Replacing the window destroys a panel shown
    // earlier, and panel_ then points to the new one. Seeks and crop requests go into vectors that
    // are not cleared between panels.
    window_.emplace(420, 900);
    panel_ = Gtk::make_managed<InspectorPanel>(
        container(), *controller_, playhead_, [this](int64_t t) { seeks_.push_back(t); },
        [this](const std::string& id) { cropRequests_.push_back(id); }, std::move(sound));
    window_->show(*panel_);
    testing::settle();
    return *panel_;
  }

  ClipInspector& clip() {
    // The lookup is done on each call, because the panel has no clip inspector while another kind
    // of item is selected. Throwing ends the test with a message where a null reference would
    // crash the whole run.
    auto* inspector = panel_->clipInspector();
    if (inspector == nullptr) throw std::runtime_error("no clip inspector");
    return *inspector;
  }
  const SegmentSettings& settingsOf(const std::string& id) {
    return controller_->composition().segmentSettings(id);
  }
  void select(SelectionKind kind, const std::string& id) {
    // Settling lets the panel follow the new selection before the caller looks at it. A test that
    // wants the state right after the change calls the controller itself.
    controller_->select(SelectedItem{kind, id});
    testing::settle();
  }
  // Scrolls the panel so the widget is in view.
  void scrollTo(Gtk::Widget& widget) {
    // A scrolled window wraps plain content in a viewport, so the content is the child of the
    // child. Coordinates relative to it do not change with the scroll position. The widget ends up
    // 100 pixels below the top edge, or less when it lies near the start of the content.
    auto* content = dynamic_cast<Gtk::Bin*>(panel_->get_child())->get_child();
    int x = 0;
    int y = 0;
    widget.translate_coordinates(*content, 0, 0, x, y);
    panel_->get_vadjustment()->set_value(std::max(0, y - 100));
    testing::settle();
  }
  // Waits until the watched asset row reached the inspector.
  // Waits until the header names the asset's title: the sections then follow
  // that asset's row. Right after another segment is chosen the header still
  // shows a range without a title, so a non-empty text proves nothing.
  void waitForAsset(const std::string& title) {
    testing::waitUntil([&] {
      // rfind with position 0 matches only at the start, so this is a prefix test: "Source a1 •"
      // followed by a time range passes. The result of the wait is not returned; if the title does
      // not come, the checks after the call show it.
      return clip().header().subtitleLabel().get_text().rfind(title + " \u2022", 0) == 0;
    });
    testing::settle();
  }

  testing::TempDir dir_;
  std::shared_ptr<AppDatabase> db_;
  Messenger messenger_;
  InspectorHosts hosts_;
  std::optional<Container> container_;
  std::shared_ptr<testing::ManualClock> clock_ = std::make_shared<testing::ManualClock>();
  std::unique_ptr<TimelineController> controller_;
  std::optional<testing::TestWindow> window_;
  InspectorPanel* panel_ = nullptr;
  int64_t playhead_ = 0;
  std::vector<int64_t> seeks_;
  std::vector<std::string> cropRequests_;
  std::vector<std::pair<std::string, nlohmann::json>> chooserCalls_;
  nlohmann::json chooserAnswer_;
};

// The visible flag belongs to the widget alone and stays set inside a hidden parent or before the
// window is up. Mapped also needs the ancestors to be shown, so both together mean the widget is
// on screen.
bool shown(Gtk::Widget& widget) { return widget.get_visible() && widget.get_mapped(); }

// The widgets of the type below root that show on the screen.
template <class T>
int shownCount(Gtk::Widget& root) {
  // findWidgets also returns widgets that are kept but hidden, such as an inspector built ahead,
  // so the count has to filter them.
  const auto found = testing::findWidgets<T>(root);
  return int(std::count_if(found.begin(), found.end(), [](T* w) { return shown(*w); }));
}

// ---- the panel's table

TEST_F(InspectorTest, ThePanelShowsOneInspectorChosenByThePrimarySelection) {
  addAsset("a1", 1080, 1920);
  Reel reel = testing::reelOf({seg("s1", 0, 4000, SegmentType::clip, "a1")});
  ReelComposition composition;
  AudioClip music;
  music.id = "m1";
  music.duration = 3000;
  composition.audioClips = std::vector<AudioClip>{music};
  open(reel, composition);
  auto& panel = showPanel();
  // Nothing selected, also right after opening: the reel's inspector.
  EXPECT_EQ(panel.shownChoice(), InspectorChoice::reel);
  ASSERT_NE(panel.reelInspector(), nullptr);

  // A segment with more items in the selection set: one clip inspector.
  controller_->setSelection(SelectedItem{SelectionKind::segment, "s1"},
                            {SelectedItem{SelectionKind::audio, "m1"}});
  // The primary item is the segment and the music clip is only part of the set, so exactly one
  // inspector is expected and it is the segment's. The reel inspector may still exist but must not
  // be on screen.
  testing::settle();
  EXPECT_EQ(panel.shownChoice(), InspectorChoice::segment);
  EXPECT_EQ(shownCount<ClipInspector>(panel), 1);
  EXPECT_EQ(shownCount<ReelInspectorPanel>(panel), 0);

  // An audio clip: nothing of the clip inspector stays; no audio clip
  // inspector is hosted here, so its hint stands in.
  select(SelectionKind::audio, "m1");
  EXPECT_EQ(panel.shownChoice(), InspectorChoice::audio);
  // The accessor reports what is shown for the selection, not what the panel has in store, so it
  // is null for an audio clip.
  EXPECT_EQ(panel.clipInspector(), nullptr);
  EXPECT_EQ(shownCount<ClipInspector>(panel), 0);
  auto* hint = dynamic_cast<InspectorHint*>(panel.shownInspector());
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->get_text(), currentTexts().featureNotAvailableYet());
}

TEST_F(InspectorTest, APluggedInInspectorGetsTheSelectedItem) {
  Reel reel = testing::reelOf({seg("s1", 0, 4000)});
  ReelComposition composition;
  VideoClip video;
  video.id = "v1";
  video.duration = 2000;
  composition.videos = std::vector<VideoClip>{video};
  open(reel, composition);
  std::vector<std::string> given;
  InspectorHosts hosts;
  // The hosted builder is handed a target instead of the selection. Calling editSegmentCrop from
  // inside it shows that the target carries the panel's crop callback: the id ends up in
  // cropRequests_.
  hosts.videoClip = [&](const InspectorTarget& target) -> Gtk::Widget* {
    given.push_back(target.id);
    target.editSegmentCrop(target.id);
    auto* label = Gtk::make_managed<Gtk::Label>("video");
    label->set_name("hosted-video");
    return label;
  };
  plugIn(hosts);
  auto& panel = showPanel();
  // The selection is made after the panel is shown, so the builder is expected to run once, for
  // v1, and not for the empty selection before it.
  select(SelectionKind::video, "v1");
  EXPECT_EQ(given, std::vector<std::string>{"v1"});
  EXPECT_EQ(cropRequests_, std::vector<std::string>{"v1"});
  EXPECT_TRUE(testing::mapped(panel, "hosted-video"));
}

TEST_F(InspectorTest, AnOverlayWhoseCreationIsUndoneLeavesAnEmptyBox) {
  Reel reel = testing::reelOf({seg("s1", 0, 4000)});
  open(reel);
  TextOverlay text;
  text.id = "t1";
  text.end = 2000;
  ReelComposition withText = controller_->composition();
  withText.texts = std::vector<TextOverlay>{text};
  // Adding the text by a commit makes its creation an undo step. Had it been part of the opening
  // composition, the undo below would have nothing to take back.
  controller_->commit(withText);
  auto& panel = showPanel();
  select(SelectionKind::text, "t1");
  EXPECT_EQ(panel.shownChoice(), InspectorChoice::text);

  controller_->undo();
  testing::settle();
  // Undo removes the text but leaves the selection pointing at it. The panel therefore has to
  // handle an id that is no longer in the composition, and shows a named box that takes no height.
  ASSERT_TRUE(controller_->primarySelection().has_value());
  EXPECT_EQ(panel.shownChoice(), InspectorChoice::none);
  ASSERT_NE(panel.shownInspector(), nullptr);
  EXPECT_EQ(panel.shownInspector()->get_name(), "inspector-empty");
  int minimum = -1;
  int natural = -1;
  panel.shownInspector()->get_preferred_height(minimum, natural);
  EXPECT_EQ(natural, 0);
}

// ---- crop entry checks

TEST(CropEntryChecks, RefuseWhatCannotBeReframed) {
  // The lambda is called on the spot so that the map can be filled step by step and still be
  // const. Each asset differs only in its width: set, absent, or zero.
  const MediaAssets assets = [] {
    MediaAssets map;
    MediaAsset video;
    video.id = "video";
    video.width = 1920;
    map["video"] = video;
    MediaAsset sound;
    sound.id = "sound";
    map["sound"] = sound;  // no width: audio only
    MediaAsset zero;
    zero.id = "zero";
    zero.width = 0;
    map["zero"] = zero;
    return map;
  }();
  struct Case {
    std::string name;
    std::string asset;
    bool lockMain;
    bool compound;
    bool playable;
  };
  // The first row is the case that passes; each of the others changes one thing from it, so a
  // failure names the rule that broke. The asset "gone" is simply not in the map.
  const std::vector<Case> cases{
      {"a known video", "video", false, false, true},
      {"a locked main track", "video", true, false, false},
      {"a compound clip", "video", false, true, false},
      {"a deleted asset", "gone", false, false, false},
      {"an audio-only asset", "sound", false, false, false},
      {"a width of 0", "zero", false, false, false},
  };
  for (const auto& c : cases) {
    ReelComposition composition;
    composition.mainTrack.locked = c.lockMain;
    // An empty compound clip under the segment's id is enough to refuse it: the entry's key
    // decides, not its content.
    if (c.compound) composition.compoundClips = std::map<std::string, CompoundClip>{{"s1", {}}};
    auto controller =
        testing::makeController({seg("s1", 0, 4000, SegmentType::clip, c.asset)}, composition);
    const auto found =
        findPlayableSegment(*controller, assets, SelectedItem{SelectionKind::segment, "s1"});
    EXPECT_EQ(found.has_value(), c.playable) << c.name;
  }
  auto controller = testing::makeController({seg("s1", 0, 4000, SegmentType::clip, "video")});
  // Nothing selected, the right id under the wrong kind, and the right kind under an unknown id
  // are each refused. The controller and the asset are ones that pass with a proper selection.
  EXPECT_FALSE(findPlayableSegment(*controller, assets, std::nullopt));
  EXPECT_FALSE(findPlayableSegment(*controller, assets, SelectedItem{SelectionKind::video, "s1"}));
  EXPECT_FALSE(
      findPlayableSegment(*controller, assets, SelectedItem{SelectionKind::segment, "s9"}));
}

TEST(CropEntryChecks, AnOverlayVideoNeedsAnUnlockedOrMissingTrackAndAKnownVideo) {
  MediaAssets assets;
  MediaAsset video;
  video.id = "video";
  video.width = 1280;
  assets["video"] = video;
  struct Case {
    std::string name;
    std::string track;  // "" : a track the composition does not have
    bool locked;
    std::optional<std::string> asset;
    bool playable;
  };
  // A track that cannot be found does not block the clip, while a locked one does. A clip without
  // an asset, or with one that is not in the map, is refused even on an unlocked track.
  const std::vector<Case> cases{
      {"a missing track", "", false, "video", true},
      {"an unlocked track", "t1", false, "video", true},
      {"a locked track", "t1", true, "video", false},
      {"no asset", "t1", false, std::nullopt, false},
      {"an unknown asset", "t1", false, "other", false},
  };
  for (const auto& c : cases) {
    ReelComposition composition;
    Track track;
    track.id = "t1";
    track.kind = TrackKind::video;
    track.locked = c.locked;
    composition.tracks = std::vector<Track>{track};
    VideoClip clip;
    clip.id = "v1";
    // The composition has only track t1, so "gone" refers to no track at all. The empty name in
    // the table stands for that.
    clip.trackId = c.track.empty() ? "gone" : c.track;
    clip.assetId = c.asset;
    composition.videos = std::vector<VideoClip>{clip};
    auto controller = testing::makeController({seg("s1", 0, 4000)}, composition);
    EXPECT_EQ(findPlayableVideoLayer(*controller, assets, "v1").has_value(), c.playable) << c.name;
  }
}

TEST(CropEntryChecks, AnOverlaysSegmentSpansItsPlayedSourceAndReversedPiecesPlayLastFirst) {
  VideoClip clip;
  clip.id = "v1";
  clip.assetId = "a1";
  clip.sourceIn = 1000;
  clip.duration = 1001;
  clip.speed = 1.5;
  // The overlay has no segment of its own, so one is made from its source start, length and speed.
  // The length is in timeline time and has to be multiplied by the speed to reach source time. The
  // crop starts in the middle and is not marked as manual.
  const ReelSegment made = overlayReframeSegment(clip);
  EXPECT_EQ(made.id, "v1");
  EXPECT_EQ(made.assetId, "a1");
  EXPECT_EQ(made.type, SegmentType::clip);
  EXPECT_EQ(made.startMs, 1000);
  EXPECT_EQ(made.endMs, 1000 + 1502);  // 1001 × 1.5 = 1501.5, rounded
  EXPECT_EQ(made.cropX, 0.5);
  EXPECT_FALSE(made.manualCrop);

  const std::vector<ReelSegment> pieces{seg("p1", 0, 1000), seg("p2", 1000, 2000),
                                        seg("p3", 2000, 3000)};
  SegmentSettings forward;
  // A forward segment gets its pieces back unchanged. A reversed one plays its source from the
  // end, so the piece with the latest source time has to come first.
  EXPECT_EQ(orderPiecesForDirection(pieces, forward), pieces);
  SegmentSettings reversed;
  reversed.reversed = true;
  const auto ordered = orderPiecesForDirection(pieces, reversed);
  ASSERT_EQ(ordered.size(), 3u);
  EXPECT_EQ(ordered[0].id, "p3");
  EXPECT_EQ(ordered[2].id, "p1");

  // The range split of a reversed segment plays its pieces in that order.
  ReelComposition composition;
  composition =
      testing::withSettings(composition, "s1", [](SegmentSettings& s) { s.reversed = true; });
  auto controller = testing::makeController({seg("s1", 0, 6000)}, composition);
  // Cutting 2000–4000 out of 0–6000 gives three pieces. Because the segment is reversed, the one
  // from 4000 leads and the one from 0 comes last.
  const auto split = splitSegmentRange(controller->current(), "s1", ReframeSettings{}, 2000, 4000);
  ASSERT_TRUE(split);
  const auto& segments = split->first.reel.segments;
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[0].startMs, 4000);
  EXPECT_EQ(segments[2].startMs, 0);
}

// ---- the clip inspector

// Another segment moves the beauty section with the clip inspector: it
// shows the new segment's levels, and a level set then reaches it alone.
TEST_F(InspectorTest, TheBeautySectionAndTheReverseSwitchMoveToAnotherSegment) {
  addAsset("a1", 1080, 1920);
  ReelComposition composition;
  // Gives the two segments opposite states: c1 has level 10 and plays forward, c2 has level 40 and
  // is reversed. A row that failed to follow the selection would then show the wrong value in both
  // controls.
  for (const auto& [id, smooth] : {std::pair{"c1", 10}, std::pair{"c2", 40}}) {
    SegmentSettings settings;
    settings.beauty.smooth = smooth;
    settings.reversed = smooth > 10;
    composition = composition.withSegmentSettings(id, settings);
  }
  open(testing::reelOf({seg("c1", 0, 2000, SegmentType::clip, "a1"),
                        seg("c2", 2000, 4000, SegmentType::clip, "a1")}),
       composition);
  InspectorHosts hosts;
  // The clip inspector has the reverse switch only when a host supplies it, so the real builder is
  // plugged in before the panel is made.
  hosts.reverseClipControl = buildReverseClipControl;
  plugIn(hosts);
  auto& panel = showPanel();
  select(SelectionKind::segment, "c1");
  const auto sections = testing::findWidgets<BeautySection>(panel);
  ASSERT_EQ(sections.size(), 1u);
  BeautySection& beauty = *sections.front();
  EXPECT_EQ(beauty.smoothSlider().model().config().value, 10);
  const auto switches = testing::findWidgets<ReverseClipControl>(panel);
  ASSERT_EQ(switches.size(), 1u);
  EXPECT_FALSE(switches.front()->row().value());

  select(SelectionKind::segment, "c2");
  // Compares widget pointers: the section must be the same object, moved to c2, and not a new one.
  // That is also why the reference taken earlier may still be used.
  ASSERT_EQ(testing::findWidgets<BeautySection>(panel), sections);
  EXPECT_EQ(beauty.segmentId(), "c2");
  EXPECT_EQ(beauty.smoothSlider().model().config().value, 40);
  // Sets the level straight through the section's method. Reading both segments afterwards shows
  // that the write went to c2 alone and c1 kept its 10.
  beauty.setBeautyLevels('s', 55);
  EXPECT_EQ(settingsOf("c2").beauty.smooth, 55);
  EXPECT_EQ(settingsOf("c1").beauty.smooth, 10);
  ASSERT_EQ(testing::findWidgets<ReverseClipControl>(panel), switches);
  EXPECT_TRUE(switches.front()->row().value());
  // Switching the toggle in code runs its handler just as a click does. c2 started reversed, so
  // this is a real change, and c1 was already forward.
  switches.front()->row().toggle().set_active(false);
  EXPECT_FALSE(settingsOf("c2").reversed);
  EXPECT_FALSE(settingsOf("c1").reversed);
}

TEST_F(InspectorTest, TheClipInspectorIsBuiltAheadAndTheFirstSegmentSelectedShowsIt) {
  addAsset("a1", 1080, 1920);
  SegmentSettings slow;
  slow.speed = 0.75;
  open(testing::reelOf({seg("c1", 0, 2000, SegmentType::clip, "a1"),
                        seg("c2", 2000, 4000, SegmentType::clip, "a1")}),
       ReelComposition{}.withSegmentSettings("c2", slow));
  auto& panel = showPanel();
  // The inspector is prepared while the main loop runs, after the panel is up, so the test has to
  // wait for it. At this point the reel is still the shown choice and the prepared inspector must
  // not be visible.
  ASSERT_TRUE(testing::waitUntil([&] { return panel.keptClipInspector() != nullptr; }));
  ClipInspector* ahead = panel.keptClipInspector();
  EXPECT_EQ(panel.shownChoice(), InspectorChoice::reel);
  EXPECT_EQ(shownCount<ClipInspector>(panel), 0);

  select(SelectionKind::segment, "c2");
  EXPECT_EQ(panel.clipInspector(), ahead);
  // Exactly one clip inspector exists and it is the prepared one, so selecting a segment reused it
  // instead of building another. Its speed row shows 0.75, the value of c2, although it was made
  // before c2 was chosen.
  EXPECT_EQ(testing::findWidgets<ClipInspector>(panel), std::vector<ClipInspector*>{ahead});
  EXPECT_TRUE(shown(*ahead));
  EXPECT_EQ(ahead->segmentId(), "c2");
  EXPECT_DOUBLE_EQ(ahead->speedSlider().model().config().value, 0.75);
  EXPECT_TRUE(shown(ahead->transitionSection()));
  // Calls the row's change callback directly, without pointer events. Only c2 may take the 0.5,
  // which shows the callback follows the segment now shown.
  ahead->volumeSlider().model().config().onChanged(0.5);
  EXPECT_DOUBLE_EQ(settingsOf("c2").volume, 0.5);
  EXPECT_DOUBLE_EQ(settingsOf("c1").volume, 1.0);
}

// However far the build ahead got when a segment comes, the
// inspector then is the one a whole build makes for that segment.
TEST_F(InspectorTest, AClipInspectorBuiltInStepsMatchesOneBuiltWhole) {
  addAsset("a1", 1080, 1920);
  // Values away from the defaults, so a row that was built but not filled for the segment would
  // show up in the comparison.
  SegmentSettings s;
  s.speed = 1.5;
  s.volume = 0.25;
  s.saturation = 1.75;
  s.transition = TransitionType::fade;
  s.transitionMs = 600;
  open(testing::reelOf({seg("c1", 0, 2000, SegmentType::clip, "a1"),
                        seg("c2", 2000, 4000, SegmentType::clip, "a1")}),
       ReelComposition{}.withSegmentSettings("c2", s));
  // What the rows show, by name, below an inspector.
  auto shownValues = [](ClipInspector& clip) {
    // The vectors keep the order in which the widgets are found, so the comparison covers the
    // order of rows and sections as well as their names and values.
    std::vector<std::pair<std::string, double>> values;
    for (LabeledSlider* slider : testing::findWidgets<LabeledSlider>(clip)) {
      values.emplace_back(slider->get_name(), slider->model().config().value);
    }
    std::vector<std::pair<std::string, bool>> sections;
    for (InspectorSection* section : testing::findWidgets<InspectorSection>(clip)) {
      // Uses the visible flag and not shown(), so that the result does not depend on whether the
      // box has mapped the new inspector yet.
      sections.emplace_back(section->get_name(), section->get_visible());
    }
    return std::pair{values, sections};
  };
  window_.emplace(420, 900);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  window_->show(*box);
  auto* whole = Gtk::make_managed<ClipInspector>(container(), *controller_, "c2", 0, nullptr,
                                                 nullptr, MulticamSound{});
  box->pack_start(*whole);
  const auto expected = shownValues(*whole);
  // Guards against two empty lists comparing equal, which would let every round below pass without
  // checking a thing.
  ASSERT_FALSE(expected.first.empty());
  // From no step at all to 20 steps, so that the segment arrives at different stages of the build.
  // The step count is printed with a failure.
  for (const int steps : {0, 1, 4, 20}) {
    auto* clip = Gtk::make_managed<ClipInspector>(
        container(), *controller_, ClipInspector::InSteps{}, 0, nullptr, nullptr, MulticamSound{});
    box->pack_start(*clip);
    // Extra steps after the build is complete must do no harm, so the loop does not ask whether
    // there is anything left to build.
    for (int i = 0; i < steps; ++i) clip->buildStep();
    // setSegment has to finish whatever is left of the build before it returns: built() and the
    // row values are checked right after it, with no settling in between.
    clip->setSegment("c2");
    EXPECT_TRUE(clip->built()) << steps;
    EXPECT_EQ(shownValues(*clip), expected) << steps;
    // The header's text depends on the asset row, which arrives later, so this one value is waited
    // for instead of compared at once.
    EXPECT_TRUE(testing::waitUntil([&] {
      return clip->header().subtitleLabel().get_text() ==
             whole->header().subtitleLabel().get_text();
    })) << steps;
  }
}

TEST_F(InspectorTest, TheTransitionSectionIsForEverySegmentButTheFirst) {
  addAsset("a1", 1080, 1920);
  struct Case {
    std::string name;
    std::vector<ReelSegment> segments;
    std::string first;
  };
  // In the first case the hook is passed second but expected to be the first segment, because
  // hooks play ahead of clips. So c1 does get a transition section there, and in the second case
  // it does not.
  const std::vector<Case> cases{
      {"with a hook",
       {seg("c1", 0, 2000, SegmentType::clip, "a1"), seg("h1", 0, 2000, SegmentType::hook, "a1"),
        seg("c2", 2000, 4000, SegmentType::clip, "a1")},
       "h1"},
      {"without hooks",
       {seg("c1", 0, 2000, SegmentType::clip, "a1"),
        seg("c2", 2000, 4000, SegmentType::clip, "a1")},
       "c1"},
  };
  for (const auto& c : cases) {
    open(testing::reelOf(c.segments));
    showPanel();
    for (const auto& s : c.segments) {
      select(SelectionKind::segment, s.id);
      EXPECT_EQ(shown(clip().transitionSection()), s.id != c.first) << c.name << " " << s.id;
    }
  }
  // Its reset sets a cut and keeps the length; choosing a type shows it.
  select(SelectionKind::segment, "c2");
  // The lambda takes a copy of the current settings, changes two fields and hands the whole back,
  // so the other fields keep their values. The reel is still the one without hooks from the last
  // round of the loop.
  controller_->updateSegmentSettings("c2", [&] {
    SegmentSettings s = settingsOf("c2");
    s.transition = TransitionType::dissolve;
    s.transitionMs = 900;
    return s;
  }());
  testing::settle();
  EXPECT_TRUE(shown(clip().transitionLengthSlider()));
  clip().transitionSection().resetButton()->clicked();
  testing::settle();
  EXPECT_EQ(settingsOf("c2").transition, TransitionType::cut);
  // The reset changes the type only. The length stays at 900 and its row is merely hidden, so
  // choosing fade below brings back "900 ms" and not a default.
  EXPECT_EQ(settingsOf("c2").transitionMs, 900);
  EXPECT_FALSE(shown(clip().transitionLengthSlider()));
  clip().transitionDropdown().combo().set_active(1);  // fade
  testing::settle();
  EXPECT_EQ(settingsOf("c2").transition, TransitionType::fade);
  EXPECT_EQ(clip().transitionLengthSlider().numberBox().get_text(), "900 ms");
}

TEST_F(InspectorTest, TypedSpeedsAreClampedToTheTypedRangeAndDoubleClicksRestoreDefaults) {
  addAsset("a1", 1080, 1920);
  open(testing::reelOf({seg("s1", 0, 4000, SegmentType::clip, "a1")}));
  showPanel();
  select(SelectionKind::segment, "s1");
  auto& window = window_->window();
  // 3 lies inside the typed range and is stored as it is. 6 is cut to the upper limit of 4, and
  // 0.1 is raised to the lower limit of 0.25.
  for (const auto& [typed, stored] :
       std::vector<std::pair<std::string, double>>{{"3", 3.0}, {"6", 4.0}, {"0.1", 0.25}}) {
    testing::typeAndEnter(window, clip().speedSlider().numberBox(), typed);
    EXPECT_DOUBLE_EQ(settingsOf("s1").speed, stored) << typed;
  }

  // Double clicks: speed, volume, brightness, contrast, saturation go back
  // to their defaults; zoom and hold have none.
  controller_->updateSegmentSettings("s1", [&] {
    SegmentSettings s = settingsOf("s1");
    s.speed = 1.7;
    s.volume = 0.4;
    s.brightness = 0.2;
    s.contrast = 1.4;
    s.saturation = 0.3;
    s.zoomStart = 1.5;
    s.holdMs = 2000;
    return s;
  }());
  testing::settle();
  struct Row {
    LabeledSlider* slider;
    std::function<double()> stored;
    // Empty for the rows that have no default to go back to; the loop then checks that the model
    // has none.
    std::optional<double> restored;
  };
  const std::vector<Row> rows{
      {&clip().speedSlider(), [&] { return settingsOf("s1").speed; }, 1.0},
      {&clip().volumeSlider(), [&] { return settingsOf("s1").volume; }, 1.0},
      {&clip().brightnessSlider(), [&] { return settingsOf("s1").brightness; }, 0.0},
      {&clip().contrastSlider(), [&] { return settingsOf("s1").contrast; }, 1.0},
      {&clip().saturationSlider(), [&] { return settingsOf("s1").saturation; }, 1.0},
      {&clip().zoomStartSlider(), [&] { return settingsOf("s1").zoomStart; }, std::nullopt},
      {&clip().holdSlider(), [&] { return double(settingsOf("s1").holdMs); }, std::nullopt},
  };
  // Event times are made up, so the speed of the test run does not matter. The two clicks on a row
  // are 150 ms apart and make a double click; the next row starts 5000 ms later, so its first
  // click cannot pair with the one before.
  guint32 time = 10'000;
  for (const auto& row : rows) {
    auto& slider = row.slider->slider();
    scrollTo(slider);
    testing::PointerEvents pointer(slider);
    const double y = slider.get_allocated_height() / 2.0;
    const double x = slider.get_allocated_width() * 0.9;
    pointer.click(x, y, time);
    pointer.click(x, y, time + 150);
    time += 5000;
    testing::settle();
    if (row.restored) {
      EXPECT_DOUBLE_EQ(row.stored(), *row.restored) << row.slider->get_name();
    } else {
      // The clicks may move these two values, so only a value above zero is asked for. What
      // matters is the next check, that the row has no default.
      EXPECT_GT(row.stored(), 0.0) << row.slider->get_name();
      EXPECT_FALSE(row.slider->model().config().defaultValue) << row.slider->get_name();
    }
  }
}

TEST_F(InspectorTest, SoundSectionsFollowTheAssetAndTheDetachedSound) {
  addAsset("a1", 1080, 1920, true);
  addAsset("mute", 1080, 1920, false);
  ReelComposition composition;
  composition = testing::withSettings(composition, "s1", [](SegmentSettings& s) {
    // A link id with volume 0 is how a segment looks after its sound was moved to its own clip.
    // The 0 is then not a change by the user, so offering a reset would bring the sound back
    // twice.
    s.linkId = "link";
    s.volume = 0;
  });
  open(testing::reelOf({seg("s1", 0, 4000, SegmentType::clip, "a1"),
                        seg("s2", 4000, 8000, SegmentType::clip, "mute"),
                        seg("s3", 8000, 9000, SegmentType::clip, "unknown")}),
       composition);
  showPanel();
  select(SelectionKind::segment, "s1");
  waitForAsset("Source a1");
  // Sound moved to a linked clip: the hint shows and the reset is not offered.
  EXPECT_TRUE(shown(clip().audioSection()));
  EXPECT_TRUE(shown(clip().linkedAudioHint()));
  EXPECT_FALSE(clip().audioSection().resetButton()->get_visible());

  select(SelectionKind::segment, "s2");
  waitForAsset("Source mute");
  EXPECT_FALSE(clip().audioSection().get_visible());
  EXPECT_FALSE(clip().voiceSection().get_visible());

  // The asset row changes: the sections follow in place.
  addAsset("mute", 1080, 1920, true);
  EXPECT_TRUE(testing::waitUntil([&] { return clip().audioSection().get_visible(); }));

  // Unknown media: shown.
  select(SelectionKind::segment, "s3");
  testing::settle();
  // No row exists for this asset, so whether it has sound is not known. The sections show in that
  // case; only an asset known to be without sound hides them.
  EXPECT_TRUE(shown(clip().audioSection()));
  EXPECT_TRUE(shown(clip().voiceSection()));
  // A volume off 1 without a link offers the reset.
  testing::typeAndEnter(window_->window(), clip().volumeSlider().numberBox(), "50");
  EXPECT_DOUBLE_EQ(settingsOf("s3").volume, 0.5);
  EXPECT_TRUE(clip().audioSection().resetButton()->get_visible());
}

TEST_F(InspectorTest, ASaturationDragIsOneUndoStepAndKeepsItsScale) {
  addAsset("a1", 1080, 1920);
  open(testing::reelOf({seg("s1", 0, 4000, SegmentType::clip, "a1")}));
  showPanel();
  select(SelectionKind::segment, "s1");
  auto* row = &clip().saturationSlider();
  auto& slider = row->slider();
  scrollTo(slider);
  const double width = slider.get_allocated_width();
  const double y = slider.get_allocated_height() / 2.0;
  // Presses at a fraction of the width and moves 2% of it per step. The clock and the event times
  // both go forward 100 ms a step, since the undo grouping reads the clock and the widget reads
  // the events. It returns the stored saturation after each step.
  auto drag = [&](guint32 start, int steps, double from) {
    testing::PointerEvents pointer(slider);
    pointer.press(width * from, y, start);
    std::vector<double> seen;
    for (int step = 1; step <= steps; ++step) {
      clock_->advance(100);
      pointer.drag(width * (from + step * 0.02), y, start + guint32(step * 100));
      testing::settle();
      seen.push_back(settingsOf("s1").saturation);
    }
    pointer.release(width * (from + steps * 0.02), y, start + guint32(steps * 100) + 10);
    testing::settle();
    return seen;
  };
  const std::size_t before = controller_->undoCount();
  // Two seconds of dragging, a commit each step: one undo step, and the
  // same scale follows the pointer to the end.
  const auto seen = drag(1000, 20, 0.1);
  EXPECT_EQ(controller_->undoCount(), before + 1);
  // The same row and the same slider must still be there. Had a commit rebuilt them, the pointer
  // grab would be lost in the middle of the drag.
  EXPECT_EQ(&clip().saturationSlider(), row);
  EXPECT_EQ(&row->slider(), &slider);
  // Each stored value has to be larger than the one before, so no step of the drag was dropped or
  // overwritten by an older value.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << i;

  // A pause of 900 ms is enough to end the joining, so the next drag starts a second undo step
  // though it changes the same value on the same segment.
  clock_->advance(900);
  drag(10'000, 10, 0.6);
  EXPECT_EQ(controller_->undoCount(), before + 2);
}

TEST_F(InspectorTest, FreezeFrameAddsThreeSecondsOfHold) {
  struct Case {
    std::string name;
    int64_t playheadMs;
    int presses;
    std::size_t segments;
    int64_t hold;
  };
  // With 200 ms left there is no split, and each press adds 3000 to the hold: 6000 after two. With
  // 2000 ms left the segment is cut first and the hold goes to the first half.
  const std::vector<Case> cases{
      {"200 ms before the end", 3800, 1, 1, 3000},
      {"twice", 3800, 2, 1, 6000},
      {"more than 300 ms left", 2000, 1, 2, 3000},
  };
  for (const auto& c : cases) {
    auto controller = testing::makeController({seg("s1", 0, 4000)});
    const std::size_t steps = controller->undoCount();
    for (int i = 0; i < c.presses; ++i) {
      EXPECT_TRUE(freezeFrameAtPlayhead(*controller, c.playheadMs));
    }
    EXPECT_EQ(controller->reel().segments.size(), c.segments) << c.name;
    EXPECT_EQ(controller->composition().segmentSettings("s1").holdMs, c.hold) << c.name;
    // The hold is its own step after a split.
    EXPECT_EQ(controller->undoCount(), steps + std::size_t(c.presses) + (c.segments - 1)) << c.name;
    if (c.segments == 2) {
      // The first half keeps the id and ends at the playhead.
      EXPECT_EQ(controller->layout().placementOf("s1")->playingMs(), 2000);
    }
  }
  // Without a segment under the playhead there is nothing to hold, and the function reports this
  // by returning false.
  auto empty = testing::makeController({});
  EXPECT_FALSE(freezeFrameAtPlayhead(*empty, 0));
}

TEST(UpscaleNotice, FitsTheSourceByTheReelsMode) {
  SegmentSettings plain;
  // Filling the frame takes the larger of the two ratios: 1080 / 1280 = 0.844 and 1920 / 720 =
  // 2.667. The height decides here, and the picture is enlarged.
  const auto fill = upscaleFactor(1280, 720, 1080, 1920, ReframeMode::center, plain);
  ASSERT_TRUE(fill);
  EXPECT_NEAR(*fill, 2.667, 1e-3);
  const auto text = upscaleNotice(1280, 720, fill);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, currentTexts().clipUpscaledHint("1280×720", "2.7") + " " +
                       currentTexts().clipSharpenHint());

  // Fitting inside the frame takes the smaller ratio, 0.844. The picture is shrunk, so there is no
  // notice.
  const auto fit = upscaleFactor(1280, 720, 1080, 1920, ReframeMode::fitBlack, plain);
  EXPECT_NEAR(*fit, 0.844, 1e-3);
  EXPECT_FALSE(upscaleNotice(1280, 720, fit));
  SegmentSettings zoomed;
  zoomed.scale = 1.2;
  zoomed.zoomEnd = 1.2;  // 0.844 × 1.2 × 1.2 = 1.215
  const auto raised = upscaleFactor(1280, 720, 1080, 1920, ReframeMode::fitBlack, zoomed);
  const auto notice = upscaleNotice(1280, 720, raised);
  ASSERT_TRUE(notice);
  // The same notice without the advice to sharpen: that is added at 2.667 but not at 1.215. The
  // factor is shown with one decimal.
  EXPECT_EQ(*notice, currentTexts().clipUpscaledHint("1280×720", "1.2"));
  // A width of 0 gives no ratio, so the result is empty instead of a division by zero.
  EXPECT_FALSE(upscaleFactor(0, 720, 1080, 1920, ReframeMode::center, plain));
}

TEST_F(InspectorTest, TheUpscaleNoticeShowsForTheWatchedAsset) {
  addAsset("small", 1280, 720, true, "Interview");
  // Starts past one minute so that the header's range shows minutes and seconds: 61,000 ms becomes
  // 01:01 and 65,000 ms becomes 01:05.
  Reel reel = testing::reelOf({seg("s1", 61'000, 65'000, SegmentType::clip, "small")});
  open(reel);
  showPanel();
  select(SelectionKind::segment, "s1");
  waitForAsset("Interview");
  EXPECT_EQ(clip().header().subtitleLabel().get_text(), "Interview • 01:01–01:05");
  EXPECT_TRUE(shown(clip().upscaleNotice()));
  EXPECT_NE(clip().upscaleNotice().get_text().find("1280×720"), std::string::npos);
}

TEST_F(InspectorTest, ASegmentTheReelNoLongerHasStillShowsAndCommits) {
  addAsset("small", 1280, 720);
  // The settings are stored under an id the reel does not have. The inspector still finds them by
  // id, so the rows show 1.50 and a typed value is stored, while the parts that need a segment or
  // its asset stay empty or hidden.
  ReelComposition composition = testing::withSettings(
      ReelComposition{}, "gone", [](SegmentSettings& s) { s.saturation = 1.5; });
  open(testing::reelOf({seg("s1", 0, 4000, SegmentType::hook, "small")}), composition);
  showPanel();
  select(SelectionKind::segment, "gone");
  EXPECT_EQ(clip().header().titleLabel().get_text(), currentTexts().clipMainVideoTitle());
  EXPECT_EQ(clip().header().subtitleLabel().get_text(), "");
  EXPECT_FALSE(clip().upscaleNotice().get_visible());
  EXPECT_FALSE(clip().advancedCropSection().get_visible());
  EXPECT_EQ(clip().saturationSlider().numberBox().get_text(), "1.50");
  testing::typeAndEnter(window_->window(), clip().saturationSlider().numberBox(), "0.5");
  EXPECT_DOUBLE_EQ(settingsOf("gone").saturation, 0.5);

  // Another segment: the same rows, now the hook's.
  auto* rows = &clip().saturationSlider();
  // The rows are kept and filled anew. s1 has no settings of its own, so the saturation must go to
  // 1.00 and not keep the 0.50 typed for the other id.
  select(SelectionKind::segment, "s1");
  EXPECT_EQ(&clip().saturationSlider(), rows);
  EXPECT_EQ(clip().header().titleLabel().get_text(), currentTexts().hookMainVideoTitle());
  EXPECT_EQ(clip().saturationSlider().numberBox().get_text(), "1.00");

  // Away and back: the asset's row known already shows at once, before its
  // query answers again.
  waitForAsset("Source small");
  select(SelectionKind::segment, "gone");
  EXPECT_EQ(clip().header().subtitleLabel().get_text(), "");
  // Goes to the controller directly, because the select() helper would settle and give the asset
  // query time to answer. The title has to be there from the row that was already known.
  controller_->select(SelectedItem{SelectionKind::segment, std::string("s1")});
  EXPECT_EQ(clip().header().subtitleLabel().get_text().rfind("Source small \u2022", 0), 0U);
}

TEST_F(InspectorTest, TheAdvancedCropAndTheResetsFollowTheSegmentsState) {
  addAsset("a1", 1920, 1080);
  ReelComposition composition =
      testing::withSettings(ReelComposition{}, "s2", [](SegmentSettings& s) {
        // Gives s2 a value in each of the three sections under test and leaves s1 without any, so
        // that moving between them has to show and hide the crop section and the resets.
        ReframeSettings crop;
        crop.mode = ReframeMode::manual;
        s.reframe = crop;
        s.canvasBackground = testing::background(CanvasFill::blur);
        s.voiceEffect.preset = VoicePreset::robot;
      });
  open(testing::reelOf({seg("s1", 0, 4000, SegmentType::clip, "a1"),
                        seg("s2", 4000, 8000, SegmentType::clip, "a1")}),
       composition);
  showPanel();
  select(SelectionKind::segment, "s1");
  EXPECT_FALSE(clip().advancedCropSection().get_visible());
  EXPECT_FALSE(clip().canvasSection().resetButton()->get_visible());
  EXPECT_FALSE(clip().voiceSection().resetButton()->get_visible());

  select(SelectionKind::segment, "s2");
  EXPECT_TRUE(clip().advancedCropSection().get_visible());
  EXPECT_TRUE(clip().canvasSection().resetButton()->get_visible());
  EXPECT_TRUE(clip().voiceSection().resetButton()->get_visible());
  // A reset shown later shows its icon too.
  EXPECT_TRUE(shown(*testing::findWidgets<MaterialIcon>(*clip().canvasSection().resetButton())[0]));
  auto strips = testing::findWidgets<KeyframeStrip>(clip().advancedCropSection());
  ASSERT_EQ(strips.size(), 1u);
  // The button sits in the keyframe strip inside the crop section. The request has to name s2, the
  // segment shown now, and not s1, which was shown first.
  strips[0]->cropEditorButton().clicked();
  EXPECT_EQ(cropRequests_, std::vector<std::string>{"s2"});

  clip().voiceSection().resetButton()->clicked();
  clip().canvasSection().resetButton()->clicked();
  // Clearing the crop also removes the condition for showing its section, so the section
  // disappears together with its own reset button.
  clip().advancedCropSection().resetButton()->clicked();
  testing::settle();
  EXPECT_EQ(settingsOf("s2").voiceEffect, VoiceEffect{});
  EXPECT_FALSE(settingsOf("s2").canvasBackground);
  EXPECT_FALSE(settingsOf("s2").reframe);
  EXPECT_FALSE(clip().advancedCropSection().get_visible());
  EXPECT_FALSE(clip().canvasSection().resetButton()->get_visible());
  EXPECT_FALSE(clip().voiceSection().resetButton()->get_visible());
}

TEST(ClipInspectorChoices, EveryCurveAndTransitionHasALocalizedLabel) {
  // Looks the label up by the enum's name, so a value that was added to the list without a
  // translation fails here and its name is printed.
  for (const auto& [curve, label] : speedCurveOptions()) {
    EXPECT_TRUE(localizedEnumLabel("SpeedCurve", nameOf(curve))) << nameOf(curve);
    EXPECT_FALSE(label.empty());
  }
  // The counts are fixed on purpose: a new or removed option has to be entered here as well. The
  // same goes for the 20 transitions below.
  EXPECT_EQ(speedCurveOptions().size(), 6u);
  for (const auto& [type, label] : transitionTypeOptions()) {
    EXPECT_TRUE(localizedEnumLabel("TransitionType", nameOf(type))) << nameOf(type);
  }
  EXPECT_EQ(transitionTypeOptions().size(), 20u);
  EXPECT_EQ(formatPercentValue(0.755), "76%");
  // 1.25 and 0.125 are exact in binary, so they lie precisely between two results, and the even
  // last digit is taken: 1.2 and 0.12, not 1.3 and 0.13.
  EXPECT_EQ(formatFactorValue(1.25), "1.2×");
  EXPECT_EQ(formatSecondsValue(1.25), "1.2 s");
  EXPECT_EQ(formatMillisValue(400.4), "400 ms");
  EXPECT_EQ(formatPlainValue(0.125), "0.12");
}

// ---- the reel inspector's LUT row

TEST_F(InspectorTest, TheLutRowChangesTheLutWhereTheCompositionKeepsIt) {
  auto lutNode = [](const std::string& id, std::optional<std::string> path, double strength) {
    GradeNode node;
    node.id = id;
    node.op = LutGrade{path, strength};
    return node;
  };
  auto primary = [](const std::string& id) {
    GradeNode node;
    node.id = id;
    return node;
  };
  struct Case {
    std::string name;
    std::optional<GradeGraph> graph;
    // The node ids after choosing "/luts/new.cube", and the chosen node.
    std::vector<std::string> idsAfter;
    std::string lutId;
    double strength;
  };
  GradeGraph middle;
  middle.nodes =
      std::vector<GradeNode>{primary("p"), lutNode("lut1", "/luts/old.cube", 0.4), primary("c")};
  // Here a node that holds no LUT already has the id the new node would get first, so the new one
  // has to take the next free id.
  GradeGraph taken;
  taken.nodes = std::vector<GradeNode>{primary("p"), primary("lut1")};
  // Without a graph the path is kept in the composition itself. With a LUT node, that node gets
  // the new path and keeps its place and its strength of 0.4. With a graph but no LUT node, a new
  // one is put in front with strength 1.
  const std::vector<Case> cases{
      {"without a graph", std::nullopt, {}, "", 1},
      {"a LUT node in the middle", middle, {"p", "lut1", "c"}, "lut1", 0.4},
      {"lut1 taken", taken, {"lut2", "p", "lut1"}, "lut2", 1},
  };
  for (const auto& c : cases) {
    ReelComposition composition;
    composition.gradeGraph = c.graph;
    open(testing::reelOf({seg("s1", 0, 4000)}), composition);
    showPanel();
    auto* reel = panel_->reelInspector();
    ASSERT_NE(reel, nullptr) << c.name;
    if (!c.graph) {
      EXPECT_EQ(reel->lutName().get_text(), currentTexts().noLut());
      EXPECT_FALSE(reel->removeLutButton().get_visible());
    }
    // Set before the click, since the chooser's handler returns it at once. The name in the answer
    // is the file name the row is expected to show.
    chooserAnswer_ = {{"path", "/luts/new.cube"}, {"name", "new.cube"}};
    const std::size_t steps = controller_->undoCount();
    reel->chooseLutButton().clicked();
    testing::settle();
    EXPECT_EQ(controller_->undoCount(), steps + 1) << c.name;
    ASSERT_FALSE(chooserCalls_.empty());
    // The recorded calls pile up over the cases, so the last one is the call made by this click.
    EXPECT_EQ(chooserCalls_.back().first, "openFile");
    EXPECT_EQ(chooserCalls_.back().second["acceptedTypeGroups"],
              nlohmann::json::parse(R"([{"label":"LUT","extensions":["cube"]}])"));
    EXPECT_EQ(reel->lutName().get_text(), "new.cube") << c.name;
    EXPECT_TRUE(reel->removeLutButton().get_visible());
    const ReelComposition& now = controller_->composition();
    if (!c.graph) {
      EXPECT_EQ(now.lutPath, "/luts/new.cube");
      EXPECT_FALSE(now.gradeGraph);
      reel->removeLutButton().clicked();
      testing::settle();
      EXPECT_FALSE(controller_->composition().lutPath);
      EXPECT_FALSE(controller_->composition().gradeGraph);
      EXPECT_EQ(reel->lutName().get_text(), currentTexts().noLut());
      // The rest of the loop reads the graph's nodes, and this case must not have gained a graph,
      // neither by choosing a LUT nor by removing it.
      continue;
    }
    std::vector<std::string> ids;
    for (const auto& node : now.gradeGraph->nodes) ids.push_back(node.id);
    EXPECT_EQ(ids, c.idsAfter) << c.name;
    for (const auto& node : now.gradeGraph->nodes) {
      // Only the LUT node is looked at. That it exists is certain from the comparison of ids
      // above, which would have failed without it.
      if (node.id != c.lutId) continue;
      const auto* lut = std::get_if<LutGrade>(&node.op);
      ASSERT_NE(lut, nullptr) << c.name;
      EXPECT_EQ(lut->path, "/luts/new.cube") << c.name;
      EXPECT_DOUBLE_EQ(lut->strength, c.strength) << c.name;
    }
  }
}

TEST_F(InspectorTest, TheLutRowShowsTheNodeItsButtonsChange) {
  // The first LUT node has no file; a later one has. The row shows the later
  // node, and its buttons change that node, not the empty one.
  GradeGraph graph;
  GradeNode empty;
  empty.id = "lut1";
  empty.op = LutGrade{std::nullopt, 0.7};
  GradeNode later;
  later.id = "lut2";
  later.op = LutGrade{std::string("/luts/later.cube"), 1};
  graph.nodes = std::vector<GradeNode>{empty, later};
  ReelComposition composition;
  composition.gradeGraph = graph;
  open(testing::reelOf({seg("s1", 0, 4000)}), composition);
  showPanel();
  auto* reel = panel_->reelInspector();
  ASSERT_NE(reel, nullptr);
  EXPECT_EQ(reel->lutName().get_text(), "later.cube");
  reel->setLut("/luts/new.cube");
  testing::settle();
  EXPECT_EQ(reel->lutName().get_text(), "new.cube");
  const auto& nodes = controller_->composition().gradeGraph->nodes;
  // The empty node must stay as it was. Writing to the first LUT node instead of the one shown
  // would change the wrong node and leave the visible name as it is.
  EXPECT_EQ(std::get<LutGrade>(nodes[0].op).path, std::nullopt);
  EXPECT_EQ(std::get<LutGrade>(nodes[1].op).path, "/luts/new.cube");
  EXPECT_DOUBLE_EQ(std::get<LutGrade>(nodes[1].op).strength, 1);
  reel->removeLutButton().clicked();
  testing::settle();
  // Removing takes the whole node out of the graph. What is left is the LUT node without a file,
  // and a row with no file to name shows the text for no LUT.
  ASSERT_EQ(controller_->composition().gradeGraph->nodes.size(), 1u);
  EXPECT_EQ(controller_->composition().gradeGraph->nodes[0].id, "lut1");
  EXPECT_EQ(reel->lutName().get_text(), currentTexts().noLut());
}

TEST_F(InspectorTest, TheReelInspectorsAutoZoomWaitsForItsAction) {
  open(testing::reelOf({seg("s1", 0, 4000)}));
  showPanel();
  // No host has been plugged in yet, so there is no action to run and the button is disabled.
  EXPECT_FALSE(panel_->reelInspector()->autoZoomButton().get_sensitive());

  int runs = 0;
  InspectorHosts hosts;
  hosts.runAutoZoom = [&](Gtk::Widget&, Container&, TimelineController& c) {
    // The action must be given the panel's own controller. plugIn() keeps the controller, so the
    // address can be compared.
    EXPECT_EQ(&c, controller_.get());
    ++runs;
  };
  plugIn(hosts);
  // A new panel over a new container: the hosts are read when the container is built, and the
  // first panel would not see the action.
  showPanel();
  auto& button = panel_->reelInspector()->autoZoomButton();
  EXPECT_TRUE(button.get_sensitive());
  button.clicked();
  EXPECT_EQ(runs, 1);
}

// ---- multicam

TEST_F(InspectorTest, MulticamChipsSwitchAtThePlayheadAndRemoveClearsTheGroup) {
  addAsset("cam1", 1920, 1080, true, "cam1");
  addAsset("cam2", 1920, 1080, true, "cam2");
  ReelComposition composition;
  composition.multicam =
      MulticamSetup{.masterId = "cam1", .offsets = std::map<std::string, int64_t>{{"cam2", 500}}};
  open(testing::reelOf({seg("s1", 10'000, 20'000, SegmentType::clip, "cam1")}), composition);
  playhead_ = 2000;
  // Opens the multicam section through the state that the panel will read. It has to happen before
  // the panel is built, and it works because both use the same container.
  container().read(sectionExpansionProvider)->set(currentTexts().clipMulticam(), true);
  showPanel();
  select(SelectionKind::segment, "s1");
  auto& multicam = clip().multicamPanel();
  ASSERT_TRUE(testing::waitUntil([&] {
    // The chips depend on the asset rows, which arrive later. The label is made of the camera's
    // number and its title, so waiting for it means the row for cam2 has come in.
    auto* chips = multicam.angleChips();
    return chips && chips->chipOf("cam2") && chips->chipOf("cam2")->get_label() == "2 cam2";
  }));
  EXPECT_EQ(multicam.angleChips()->selected(), std::optional<std::string>("cam1"));
  multicam.angleChips()->chipOf("cam2")->clicked();
  testing::settle();
  const auto& segments = controller_->reel().segments;
  ASSERT_EQ(segments.size(), 2u);
  // The playhead is 2000 ms into a segment that starts at 10,000 in its source, so the cut is at
  // 12,000. The second piece plays from cam2, with the offset added: 12,000 + 500.
  EXPECT_EQ(segments[0].endMs, 12'000);
  EXPECT_EQ(segments[1].assetId, "cam2");
  EXPECT_EQ(segments[1].startMs, 12'500);

  multicam.removeButton().clicked();
  testing::settle();
  // Removing clears the group but the cut made before stays in the reel, and the section goes back
  // to offering a first camera.
  EXPECT_FALSE(controller_->composition().multicam);
  EXPECT_TRUE(shown(multicam.addCameraButton()));
  EXPECT_FALSE(shown(multicam.removeButton()));
}

TEST_F(InspectorTest, AddingACameraSyncsBySoundOnAWorker) {
  addAsset("cam1", 1920, 1080, true, "cam1");
  addAsset("cam2", 1920, 1080, true, "cam2");
  open(testing::reelOf({seg("s1", 0, 4000, SegmentType::clip, "cam1")}));
  std::vector<std::string> decoded;
  MulticamSound sound{
      .decode =
          [&](const std::string& path) {
            decoded.push_back(path);
            // A second of constant samples at 8000 per second would do; the level tells the two
            // files apart. The estimate is faked as well, so the test is about the flow and not
            // about matching sound.
            return std::vector<float>(8000, path.find("cam1") != std::string::npos ? 0.1f : 0.2f);
          },
      .estimate = [](const std::vector<float>&, const std::vector<float>&) -> int64_t {
        return 1250;
      }};
  showPanel(sound);
  select(SelectionKind::segment, "s1");
  auto& multicam = clip().multicamPanel();
  ASSERT_TRUE(testing::waitUntil([&] { return multicam.addCameraButton().get_sensitive(); }));
  multicam.addCameras({"cam2"});
  // Checked before the main loop runs again: the call returns with the work still under way. The
  // results are read only once busy() is false, when both decodes are done.
  EXPECT_TRUE(multicam.busy());
  ASSERT_TRUE(testing::waitUntil([&] { return !multicam.busy(); }));
  EXPECT_EQ(multicam.status(), currentTexts().multicamSynced("cam2 +1.25 s"));
  ASSERT_TRUE(controller_->composition().multicam);
  EXPECT_EQ(controller_->composition().multicam->masterId, "cam1");
  // The estimate for cam2 is stored as its offset, in milliseconds, and the status shows it in
  // seconds with a sign. The segment's own asset became the master.
  EXPECT_EQ(*controller_->composition().multicam->offsets.find("cam2"), 1250);
  EXPECT_EQ(decoded.size(), 2u);
  EXPECT_EQ(multicamOffsetText("cam3", 0), "cam3 +0.00 s");
  EXPECT_EQ(multicamOffsetText("cam3", -1500), "cam3 -1.50 s");

  // The sounds are kept: auto switching decodes nothing again.
  multicam.autoSwitch();
  ASSERT_TRUE(testing::waitUntil([&] { return !multicam.busy(); }));
  // Still two decodes: auto switching used the sounds kept from the sync. With a constant level in
  // each file there is no change of speaker to follow, so no cut is made.
  EXPECT_EQ(decoded.size(), 2u);
  EXPECT_EQ(multicam.status(), currentTexts().multicamAngleCutsMade(0));
}

TEST_F(InspectorTest, CamerasSyncFromTheirDecodedSound) {
  // The same four sounds at irregular times; the second camera started
  // recording 1.25 s earlier, so each sound lies 1.25 s later in its file.
  auto tones = [](double shift) {
    std::string gates;
    // The gaps between the times are all different, so just one shift lines up every burst. With
    // even gaps, a shift by one gap would match almost as well.
    for (const double at : {0.4, 1.3, 1.55, 2.9, 3.2, 4.6}) {
      if (!gates.empty()) gates += "+";
      // Each term is 1 for 0.12 s and 0 otherwise, and their sum switches the tone on and off. For
      // 0.4 with a shift of 1.25 this gives between(t,1.65,1.77). The last burst ends at 5.97 s,
      // inside the 7 s of the file.
      gates += fmt::format("between(t,{:.2f},{:.2f})", at + shift, at + shift + 0.12);
    }
    return std::vector<std::string>{"-f", "lavfi", "-i",
                                    "aevalsrc='(" + gates + ")*sin(2*PI*660*t)':s=8000:d=7"};
  };
  const auto cam1 = dir_ / "cam1.wav";
  const auto cam2 = dir_ / "cam2.wav";
  testing::makeMedia(tones(0), cam1);
  testing::makeMedia(tones(1.25), cam2);
  MediaAsset first = addAsset("cam1", 1920, 1080, true, "cam1");
  // addAsset() fills in a path that no file has, so the rows are written again with the paths of
  // the files just made.
  first.localPath = cam1.string();
  MediaAsset second = addAsset("cam2", 1920, 1080, true, "cam2");
  second.localPath = cam2.string();
  db_->run([&](DbSession& s) {
    s.upsert(first);
    s.upsert(second);
  });
  open(testing::reelOf({seg("s1", 0, 4000, SegmentType::clip, "cam1")}));
  showPanel(defaultMulticamSound(container()));
  select(SelectionKind::segment, "s1");
  auto& multicam = clip().multicamPanel();
  ASSERT_TRUE(testing::waitUntil([&] { return multicam.addCameraButton().get_sensitive(); }));
  multicam.addCameras({"cam2"});
  // The files are really decoded here, which takes longer than the faked sounds, so the wait is
  // given a limit of 20 seconds.
  ASSERT_TRUE(testing::waitUntil([&] { return !multicam.busy(); }, 20'000));
  EXPECT_EQ(multicam.status(), currentTexts().multicamSynced("cam2 +1.25 s"));
  ASSERT_TRUE(controller_->composition().multicam);
  // The measured offset may be off by up to 2 ms. The status shows hundredths of a second, so it
  // can be compared exactly.
  EXPECT_NEAR(double(*controller_->composition().multicam->offsets.find("cam2")), 1250, 2);
}

TEST_F(InspectorTest, WithoutSoundBothMulticamActionsAreDisabled) {
  addAsset("cam1", 1920, 1080, true, "cam1");
  addAsset("cam2", 1920, 1080, true, "cam2");
  ReelComposition composition;
  composition.multicam =
      MulticamSetup{.masterId = "cam1", .offsets = std::map<std::string, int64_t>{{"cam2", 0}}};
  // s1 plays the master camera, so its section offers switching. s2 plays an asset outside the
  // group, so its section offers adding a camera.
  open(testing::reelOf({seg("s1", 0, 4000, SegmentType::clip, "cam1"),
                        seg("s2", 0, 4000, SegmentType::clip, "other")}),
       composition);
  // Neither a decoder nor an estimate is given. The buttons have to be disabled beforehand, with a
  // tooltip that says so, since there would be nothing to call.
  showPanel(MulticamSound{});
  select(SelectionKind::segment, "s1");
  testing::settle();
  EXPECT_FALSE(clip().multicamPanel().autoSwitchButton().get_sensitive());
  EXPECT_EQ(clip().multicamPanel().autoSwitchButton().get_tooltip_text(),
            currentTexts().featureNotAvailableYet());
  select(SelectionKind::segment, "s2");
  // The condition can't come true, so this just runs the main loop for 200 ms. Asset rows that
  // arrive in that time must not enable the button.
  testing::waitUntil([] { return false; }, 200);
  EXPECT_FALSE(clip().multicamPanel().addCameraButton().get_sensitive());
}

}  // namespace
}  // namespace tandrel
