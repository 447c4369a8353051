/*
 * Drives the editor's library panel in GTK test windows and checks what it shows, previews and
 * inserts. Most tests add reels to the fixture, open one with show(), switch tabs with tab<T>()
 * and then act on the widgets directly. Results are read back from the reel's TimelineController
 * (preview override, undo count, composition) or from the items the panel passed to its insert
 * callback. Layout, asset listing and importing finish on the main loop, so the tests settle or
 * wait before reading them. Each opened state has to stay alive while a panel still listens to its
 * controller, which decides the order of the fixture's members and of the steps in show().
 */
#include "editor/ui/library/library_panel.h"

#include <cairomm/context.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/ui/choice_chips.h"
#include "controls/ui/inspector_header.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/library_tab_button.h"
#include "controls/ui/panel_tiles.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/virtual_tile_grid.h"
#include "core/container.h"
#include "core/db/db_session.h"
#include "core/method_channel.h"
#include "db_test_support.h"
#include "editor/editor_screen_state.h"
#include "editor/library_providers.h"
#include "editor/ui/library/asset_card.h"
#include "editor/ui/library/library_adjust_tab.h"
#include "editor/ui/library/library_media_tab.h"
#include "editor/ui/library/library_pane.h"
#include "editor/ui/library/library_tab_bar.h"
#include "editor/ui/library/library_tile.h"
#include "editor/ui/library/library_tile_list.h"
#include "editor/ui/library/lut_card.h"
#include "editor/ui/library/transition_tile.h"
#include "editor_screen_fixture.h"
#include "l10n/current_texts.h"
#include "panel_test_support.h"
#include "support/media_fixtures.h"
#include "support/ui/pointer_events.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_lut.h"
#include "transcribe/transcript.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Sends the pointer into or out of a widget.
void crossWidget(Gtk::Widget& widget, bool enter) {
  // The event goes straight to this one widget's handlers and the real pointer stays where it is.
  // The widget must be realized, because its window is read below.
  GdkEvent* event = gdk_event_new(enter ? GDK_ENTER_NOTIFY : GDK_LEAVE_NOTIFY);
  // gdk_event_free() drops one reference to the event's window, so the event needs a reference of
  // its own; without it the widget's window would lose one on every call.
  event->crossing.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
  // Nonlinear means the pointer came from or went to an unrelated window, not a child of this one,
  // so handlers that skip moves into children still see a real enter or leave.
  event->crossing.detail = GDK_NOTIFY_NONLINEAR;
  event->crossing.mode = GDK_CROSSING_NORMAL;
  event->crossing.time = GDK_CURRENT_TIME;
  gtk_widget_event(GTK_WIDGET(widget.gobj()), event);
  gdk_event_free(event);
}

// The widget's own drawing at its size.
Cairo::RefPtr<Cairo::ImageSurface> drawingOf(Gtk::Widget& widget) {
  // A new ARGB32 surface is fully transparent, so it ends up holding what the widget itself paints
  // and nothing of its parents. The widget needs an allocation first, or the surface has no useful
  // size.
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width(),
                                             widget.get_allocated_height());
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr->cobj());
  // Cairo may hold drawing back; the bytes may be read directly only after a flush.
  surface->flush();
  return surface;
}

// Returns the raw 32-bit pixel, alpha in the top byte and colours premultiplied. Rows are a stride
// apart and pixels 4 bytes: with a stride of 400, pixel (3, 2) starts at byte 2 * 400 + 3 * 4 =
// 812. There is no range check, so x and y must lie inside the surface.
uint32_t libraryPixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  return *reinterpret_cast<const uint32_t*>(surface->get_data() + y * surface->get_stride() +
                                            x * 4);
}

// Opens reels of project p1 in a bare LibraryPanel, with a time the test sets and a list that
// collects inserted items.
class LibraryPanelTest : public testing::EditorScreenFixture {
 protected:
  // GTK and its theme have to be ready before the first widget is built.
  LibraryPanelTest() { testing::ensureThemedGtk(); }

  // Opens the reel in a new window and returns its panel. The window owns the panel, so the
  // reference, and those to its tabs and tiles, end with the next call.
  LibraryPanel& show(const std::string& reelId, int width = 420, int height = 700) {
    // The old window goes before the next state is opened, so two panels are never shown side by
    // side. Its state stays in states_, which keeps controller references from an earlier call
    // valid.
    window_.reset();
    states_.push_back(open(reelId));
    EditorScreenState& state = *states_.back();
    window_.emplace(width, height);
    // The time callback reads time_ at each call, so a test may set time_ after show() and the
    // panel sees the new value the next time it asks.
    auto* panel = Gtk::make_managed<LibraryPanel>(
        container(), state, *state.controller(), "p1", [this] { return time_; },
        [this](const LibraryDropItem& item) { inserted_.push_back(item); }, nullptr, nullptr);
    window_->show(*panel);
    return *panel;
  }

  // Switches to a tab and returns its content as T. T must be the content's real type, since the
  // cast result is dereferenced without a check.
  template <class T>
  T& tab(LibraryPanel& panel, LibraryTab which) {
    panel.showTab(which);
    // Lets the layout and pending events of the new tab finish before the test touches it.
    testing::settle();
    return *dynamic_cast<T*>(panel.tabContent(which));
  }

  // The time in milliseconds that the panel gets when it asks.
  int64_t time_ = 0;
  // Items the panel asked to insert, oldest first.
  std::vector<LibraryDropItem> inserted_;
  // The states outlive the window, whose panels listen to their controllers.
  std::vector<std::unique_ptr<EditorScreenState>> states_;
  // Declared after states_ because members are destroyed in reverse order: the window and its
  // panel go first, then the states.
  std::optional<testing::TestWindow> window_;
};

TEST_F(LibraryPanelTest, TheTabBarScrollsWithArrowsOnlyWhenTheTabsDoNotFit) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  {
    // The inner block keeps these references from being used after the next show(), which destroys
    // the wide panel.
    LibraryPanel& wide = show("r1", 1200);
    LibraryTabBar& bar = wide.tabBar();
    EXPECT_FALSE(bar.scrolling());
    EXPECT_FALSE(bar.leftArrow().get_visible());
    EXPECT_FALSE(bar.rightArrow().get_visible());
    // 56 px is the least natural width allowed for a tab, however short its label.
    for (int width : bar.naturalWidths()) EXPECT_GE(width, 56);
    // The spare width is shared: the tabs fill the bar.
    int sum = 0;
    for (LibraryTab tab : kLibraryTabs) sum += bar.tabButton(tab).get_allocated_width();
    // The tabs may fall short of the bar by at most 9 px: in a bar 1200 px wide they must cover at
    // least 1191.
    EXPECT_GE(sum, bar.get_allocated_width() - 9);
  }
  LibraryPanel& narrow = show("r1", 240);
  LibraryTabBar& bar = narrow.tabBar();
  // Whether the tabs fit is known only after the layout, and the arrows are mapped after that, so
  // both are waited for.
  ASSERT_TRUE(testing::waitUntil([&] { return bar.scrolling() && bar.leftArrow().get_mapped(); }));
  // The row starts at its left end: there is nothing to scroll back to, but there is more to the
  // right.
  EXPECT_FALSE(bar.leftArrow().get_sensitive());
  EXPECT_TRUE(bar.rightArrow().get_sensitive());
  // True scrolls to the right. The left arrow becomes usable once the row has left its start,
  // which is waited for before the offset is read.
  bar.scrollBy(true);
  ASSERT_TRUE(testing::waitUntil([&] { return bar.leftArrow().get_sensitive(); }));
  EXPECT_GT(bar.row().get_hadjustment()->get_value(), 0);
  // Choosing a tab shows it and marks it.
  bar.tabButton(LibraryTab::adjust).clicked();
  EXPECT_EQ(narrow.currentTab(), LibraryTab::adjust);
  EXPECT_TRUE(bar.tabButton(LibraryTab::adjust).selected());
  EXPECT_FALSE(bar.tabButton(LibraryTab::media).selected());
}

// Checks that one preview runs at a time, that the tile selection follows it, and that a tab
// switch or a press elsewhere ends it.
TEST_F(LibraryPanelTest, PreviewsFollowTheTilesAndGoWithATabSwitch) {
  addReel("r1", "reel", {{"a1", 0, 2000}, {"a2", 0, 2000}});
  LibraryPanel& panel = show("r1");
  TimelineController& controller = panel.controller();
  // Inside the first clip, which ends at 2000 ms.
  time_ = 500;

  auto& effects = tab<LibraryTileList>(panel, LibraryTab::effect);
  // The exact numbers of tiles are fixed here and below, so adding or removing an entry of these
  // tabs means changing the test as well.
  ASSERT_EQ(effects.entries().size(), 20u);
  LibraryTile* blur = effects.tileOf(EffectDropItem{EffectType::blur});
  LibraryTile* vhs = effects.tileOf(EffectDropItem{EffectType::vhs});
  // Toggling has three outcomes, checked in turn: with no preview it starts one, with another item
  // previewed it replaces that one, and with the same item it ends the preview.
  panel.togglePreview(EffectDropItem{EffectType::blur});
  EXPECT_TRUE(blur->selected());
  panel.togglePreview(EffectDropItem{EffectType::vhs});
  EXPECT_FALSE(blur->selected());
  EXPECT_TRUE(vhs->selected());
  panel.togglePreview(EffectDropItem{EffectType::vhs});
  EXPECT_EQ(controller.previewOverride(), nullptr);
  EXPECT_FALSE(vhs->selected());

  auto& filters = tab<LibraryTileList>(panel, LibraryTab::filter);
  ASSERT_EQ(filters.entries().size(), 10u);
  // No preview: the target's look is selected.
  EXPECT_TRUE(filters.tileOf(LookDropItem{FilterPreset::none})->selected());
  // While a preview runs, the previewed look is the selected tile, although the reel's own look is
  // still none.
  panel.togglePreview(LookDropItem{FilterPreset::warm});
  ASSERT_NE(controller.previewOverride(), nullptr);
  EXPECT_TRUE(filters.tileOf(LookDropItem{FilterPreset::warm})->selected());
  EXPECT_FALSE(filters.tileOf(LookDropItem{FilterPreset::none})->selected());
  // Leaving the tab ends the preview without another toggle.
  panel.showTab(LibraryTab::media);
  EXPECT_EQ(controller.previewOverride(), nullptr);

  // A press outside the previewing list (here on the tab bar) clears it.
  tab<LibraryTileList>(panel, LibraryTab::effect);
  panel.togglePreview(EffectDropItem{EffectType::glitch});
  ASSERT_NE(controller.previewOverride(), nullptr);
  testing::PointerEvents pointer(panel.tabBar());
  // The press carries a time from the display server, so it fits in with the times of other
  // events; the release follows 20 ms later.
  pointer.press(4, 4, testing::serverTime(panel));
  pointer.release(4, 4, testing::serverTime(panel) + 20);
  testing::settle();
  EXPECT_EQ(controller.previewOverride(), nullptr);

  // A transition previews on the join; the text tab has no previews and its
  // plain tile adds the literal text.
  auto& transitions = tab<LibraryTileList>(panel, LibraryTab::transition);
  EXPECT_EQ(transitions.entries().size(), 19u);
  // The reel has two clips and therefore a join for the transition to preview on.
  panel.togglePreview(TransitionDropItem{TransitionType::fade});
  EXPECT_TRUE(panel.matchesPreview(TransitionDropItem{TransitionType::fade}));
  auto& texts = tab<LibraryTileList>(panel, LibraryTab::text);
  // Showing the text tab has already ended the transition's preview.
  EXPECT_EQ(controller.previewOverride(), nullptr);
  ASSERT_EQ(texts.entries().size(), 11u);
  texts.entries().front().tile->addButton().clicked();
  ASSERT_EQ(inserted_.size(), 1u);
  // The first tile is the plain one, so its item carries no style: the second value is empty.
  EXPECT_EQ(inserted_[0], LibraryDropItem(TextDropItem{"Teks baru", std::nullopt}));
}

// Runs the file chooser's channel with answers from the test and follows the LUT into the
// composition and back out.
TEST_F(LibraryPanelTest, TheLutCardChoosesAndRemovesTheReelLutInOneStepEach) {
  std::vector<std::string> methods;
  // The handler takes this by reference, so assigning a new value later changes the next reply.
  nlohmann::json answer = {{"path", "/luts/film.cube"}, {"name", "film.cube"}};
  // The channel object is a temporary, but the handler stays registered with messenger_ and
  // answers the card's later calls.
  MethodChannel(messenger_, channels::kFileChooser, ChannelSide::platform)
      .setMethodCallHandler([&](const std::string& method, const nlohmann::json&) {
        methods.push_back(method);
        return answer;
      });
  addReel("r1", "reel", {{"a1", 0, 2000}});
  LibraryPanel& panel = show("r1");
  tab<LibraryTileList>(panel, LibraryTab::filter);
  LutCard& card = *testing::findWidgets<LutCard>(panel).front();
  TimelineController& controller = panel.controller();
  EXPECT_EQ(card.fileName().get_text(), currentTexts().noLut());
  EXPECT_FALSE(card.removeButton().get_visible());
  // Undo steps are counted from here, so that whatever opening the reel added does not matter.
  // Choosing makes undos + 1, removing undos + 2, and cancelling leaves it there.
  const std::size_t undos = controller.undoCount();
  card.chooseButton().clicked();
  // Nothing is waited for: the reply arrives within the click, so the path, the undo step and the
  // label can be checked at once.
  EXPECT_EQ(methods, std::vector<std::string>{"openFile"});
  EXPECT_EQ(timelineLutPath(controller.composition()), "/luts/film.cube");
  EXPECT_EQ(controller.undoCount(), undos + 1);
  EXPECT_EQ(card.fileName().get_text(), "film.cube");
  EXPECT_TRUE(card.removeButton().get_visible());
  card.removeButton().clicked();
  EXPECT_EQ(timelineLutPath(controller.composition()), std::nullopt);
  EXPECT_EQ(controller.undoCount(), undos + 2);
  // A cancelled chooser changes nothing.
  answer = nullptr;
  // A null reply is how the chooser reports that no file was picked.
  card.chooseButton().clicked();
  EXPECT_EQ(controller.undoCount(), undos + 2);
}

// A transition needs two neighbouring clips. With one clip the toggle sets no override, and the
// tile must not look selected either.
TEST_F(LibraryPanelTest, ATransitionOnAOneClipReelShowsNoPreview) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  LibraryPanel& panel = show("r1");
  auto& transitions = tab<LibraryTileList>(panel, LibraryTab::transition);
  panel.togglePreview(TransitionDropItem{TransitionType::dissolve});
  EXPECT_EQ(panel.controller().previewOverride(), nullptr);
  EXPECT_FALSE(transitions.tileOf(TransitionDropItem{TransitionType::dissolve})->selected());
}

// Covers two rules of the media tab: the chosen kind is kept outside the panel, and an asset
// waiting for removal is hidden only when the open reel does not use it.
TEST_F(LibraryPanelTest, TheKindFilterOutlivesThePanelAndPendingRemovalsStillUsedStayListed) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  addReel("r2", "reel", {{"a2", 0, 2000}});
  {
    LibraryPanel& panel = show("r1");
    auto& media = tab<LibraryMediaTab>(panel, LibraryTab::media);
    // The asset list arrives later than the tab. Both reels' assets belong to the project, so two
    // are listed whichever reel is open.
    ASSERT_TRUE(testing::waitUntil([&] { return media.listed().size() == 2; }));
    media.kindChips().chipOf(MediaKind::audio)->clicked();
    // Neither asset is audio, so the chosen kind has nothing to show and the tab reports its empty
    // group.
    EXPECT_EQ(media.emptyState(), "group");
  }
  LibraryPanel& other = show("r2");
  auto& media = tab<LibraryMediaTab>(other, LibraryTab::media);
  // The list still reaches two although the audio choice is in force, so listed() counts assets
  // before the kind filter is applied.
  ASSERT_TRUE(testing::waitUntil([&] { return media.listed().size() == 2; }));
  // The inner optional is the chip's value, where empty stands for the chip of all kinds; the
  // outer one says whether there is a selection. Hence the nested type.
  EXPECT_EQ(media.kindChips().selected(),
            std::optional<std::optional<MediaKind>>(MediaKind::audio));
  media.kindChips().chipOf(std::nullopt)->clicked();
  EXPECT_EQ(media.emptyState(), "");

  // a2 is used by the reel, a1 is not: only a1 is hidden once both wait
  // for their removal.
  TimelineController& controller = other.controller();
  // Writing to the map tells nobody. The panel looks at the entries again only when the controller
  // reports a change, which the marks below bring about.
  controller.pendingMediaRemovals()["a1"] = testing::assetPath("a1");
  controller.pendingMediaRemovals()["a2"] = testing::assetPath("a2");
  controller.setMarks(100, std::nullopt);  // any change tells the panel
  ASSERT_EQ(media.listed().size(), 1u);
  EXPECT_EQ(media.listed()[0].id, "a2");
}

// Drops three real clips as file URIs and follows them to the message and the media list.
TEST_F(LibraryPanelTest, FilesDroppedFromTheDesktopAreImportedAndTheVeilLeaves) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  LibraryPanel& panel = show("r1");
  std::vector<std::string> uris;
  for (const std::string name : {"one", "two", "three"}) {
    // Each clip is made in a folder of its own and then renamed, so the three files have different
    // paths and names.
    const fs::path folder = dir_ / name;
    fs::create_directories(folder);
    const fs::path clip = testing::makeTestClip(folder);
    const fs::path named = folder / (name + ".mp4");
    fs::rename(clip, named);
    uris.push_back(Glib::filename_to_uri(named.string()));
  }
  // Puts the panel in the state of a drag hovering over it, without a real drag.
  panel.setDragOver(true);
  EXPECT_TRUE(panel.dropVeil().get_visible());
  panel.dropUris(uris);
  // The drop ends the drag state at once; the import itself is still running.
  EXPECT_FALSE(panel.dragOver());
  EXPECT_FALSE(panel.dropVeil().get_visible());
  // Importing works on the files in the background, so up to 20 seconds are allowed for its
  // message.
  ASSERT_TRUE(waitFor([&] { return !recorded_.messages.empty(); }, 20000));
  // One message covers the whole drop and gives the number of files.
  EXPECT_EQ(recorded_.messages.back(), std::make_pair(currentTexts().filesImported(3), false));
  auto& media = tab<LibraryMediaTab>(panel, LibraryTab::media);
  // The two assets that are there from the start plus the three imported ones make 5.
  ASSERT_TRUE(testing::waitUntil([&] { return media.listed().size() == 5; }));
}

TEST_F(LibraryPanelTest, CardsShowTheirKindAndOnlyReadySourcesCanBeAdded) {
  // An audio file, an image with its thumbnail, and a video still analysed.
  const fs::path thumb = dir_ / "thumb.png";
  {
    // The picture has no alpha channel, so the last byte of the fill colour has no effect.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 640, 360);
    gdk_pixbuf_fill(pixbuf, 0x20C040FF);
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, thumb.c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);
  }
  // The assets are stored before the panel opens, so its first listing already has them.
  db_->run([&](DbSession& s) {
    MediaAsset audio = testing::sampleAsset("au", "p1", 1'700'000'100);
    audio.localPath = "/m/au.mp3";
    audio.durationMs = 5000;
    audio.width.reset();
    audio.height.reset();
    audio.thumbnailPath.reset();
    s.insert(audio);
    MediaAsset image = testing::sampleAsset("im", "p1", 1'700'000'101);
    image.localPath = "/m/im.png";
    image.thumbnailPath = thumb.string();
    // An image has no length. Zero does not count as unfinished here, unlike the video below,
    // whose zero length means it is still being analysed.
    image.durationMs = 0;
    s.insert(image);
    MediaAsset busy = testing::sampleAsset("bu", "p1", 1'700'000'102);
    busy.localPath = "/m/bu.mp4";
    busy.durationMs = 0;
    busy.thumbnailPath.reset();
    s.insert(busy);
  });
  addReel("r1", "reel", {{"a1", 0, 2000}});
  LibraryPanel& panel = show("r1", 700, 900);
  auto& media = tab<LibraryMediaTab>(panel, LibraryTab::media);
  // The cards appear once the listing has arrived; their pointers are null until then.
  ASSERT_TRUE(testing::waitUntil(
      [&] { return media.cardOf("au") && media.cardOf("im") && media.cardOf("bu"); }));
  AssetCard& audio = *media.cardOf("au");
  EXPECT_EQ(audio.kindIcon(), "music_note");
  // 5000 ms is 5 seconds, shown as minutes and seconds: 00:05.
  EXPECT_EQ(audio.badgeText(), "00:05");
  EXPECT_FALSE(audio.showsThumbnail());
  EXPECT_TRUE(audio.addButton().get_visible());

  AssetCard& image = *media.cardOf("im");
  // The thumbnail is loaded from its file after the card appears, so it is waited for.
  ASSERT_TRUE(testing::waitUntil([&] { return image.showsThumbnail(); }));
  EXPECT_EQ(image.kindIcon(), "image");
  EXPECT_EQ(image.badgeText(), "");
  EXPECT_EQ(image.item(), std::optional<LibraryDropItem>(ImageDropItem{"/m/im.png", false}));

  AssetCard& busy = *media.cardOf("bu");
  // A source that is not ready offers no item to add or drag and no add button, but it can still
  // be deleted.
  EXPECT_TRUE(busy.processingShown());
  EXPECT_FALSE(busy.addButton().get_visible());
  EXPECT_FALSE(busy.item().has_value());
  EXPECT_FALSE(busy.deleteButton().get_visible());
  // The delete button is offered while the pointer is over the card and taken away when it leaves.
  crossWidget(busy, true);
  EXPECT_TRUE(busy.deleteButton().get_visible());
  crossWidget(busy, false);
  EXPECT_FALSE(busy.deleteButton().get_visible());

  audio.addButton().clicked();
  ASSERT_EQ(inserted_.size(), 1u);
  // The audio card adds an asset item, whereas the image card above makes an image item.
  EXPECT_TRUE(std::holds_alternative<AssetDropItem>(inserted_[0]));
}

// Uses a card alone in a window, since the key handling belongs to the card and needs no panel.
TEST_F(LibraryPanelTest, BackspaceOnAFocusedCardAsksLikeTheDeleteButton) {
  testing::TestWindow window(300, 300);
  std::vector<std::string> asked;
  // The first action is left empty; the second one is the request to delete and records the
  // asset's id.
  auto* card = Gtk::make_managed<AssetCard>(
      AssetCard::Actions{{}, [&](const MediaAsset& asset) { asked.push_back(asset.id); }});
  MediaAsset asset;
  asset.id = "x";
  asset.durationMs = 0;
  card->show(asset, std::nullopt);
  card->set_size_request(150, 125);
  window.show(*card);
  // has_focus() is true only while the window itself has the keyboard focus, so the window is
  // activated before the card takes the focus.
  testing::activateWindow(window.window());
  card->grab_focus();
  testing::settle();
  ASSERT_TRUE(card->has_focus());
  EXPECT_TRUE(card->deleteButton().get_visible());  // focused: offered
  testing::pressKey(window.window(), GDK_KEY_BackSpace);
  testing::settle();
  card->deleteButton().clicked();
  // One request came from the key and one from the button, both for the same asset.
  EXPECT_EQ(asked, (std::vector<std::string>{"x", "x"}));
  testing::pressKey(window.window(), GDK_KEY_a);  // other keys pass
  EXPECT_EQ(asked.size(), 2u);
}

// Checks the hover animation of the transition tiles: the hovered tile plays, a left one returns
// to its rest frame, and the others paint nothing.
TEST_F(LibraryPanelTest, TransitionTilesRestAtFortyPercentAndOnlyTheHoveredOnePlays) {
  addReel("r1", "reel", {{"a1", 0, 2000}, {"a2", 0, 2000}});
  LibraryPanel& panel = show("r1", 520, 900);
  auto& transitions = tab<LibraryTileList>(panel, LibraryTab::transition);
  std::vector<TransitionTile*> tiles;
  for (const auto& entry : transitions.entries()) {
    // Every entry of this tab must be a TransitionTile; another type would leave a null pointer
    // that the next lines follow.
    tiles.push_back(dynamic_cast<TransitionTile*>(entry.tile));
  }
  // Frames are counted and compared only after the pictures have got their real size.
  ASSERT_TRUE(testing::waitUntil([&] { return tiles[0]->picture().get_allocated_width() > 20; }));
  testing::settle();
  std::vector<int> painted;
  for (auto* tile : tiles) painted.push_back(tile->picture().framesPainted());

  // Quickly across four tiles: each plays while hovered and rests after.
  for (int i = 0; i < 4; ++i) {
    crossWidget(*tiles[i], true);
    EXPECT_TRUE(tiles[i]->picture().playing());
    crossWidget(*tiles[i], false);
  }
  // Gives the frame clock time to run, so an animation that did not stop would have moved on from
  // the rest frame.
  testing::pumpFor(100);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(tiles[i]->picture().playing());
    EXPECT_DOUBLE_EQ(tiles[i]->picture().progress(), kTransitionRestProgress);
  }
  // Pixel probe: the circle tile shows its frame at 0.4.
  TransitionTile* circle = nullptr;
  for (auto* tile : tiles) {
    if (tile->type() == TransitionType::circleOpen) circle = tile;
  }
  ASSERT_NE(circle, nullptr);
  // Playing for 300 ms moves the picture away from its rest frame, so the comparison shows that it
  // came back and not just that it never moved.
  crossWidget(*circle, true);
  testing::pumpFor(300);
  crossWidget(*circle, false);
  auto& picture = circle->picture();
  const int w = picture.get_allocated_width();
  const int h = picture.get_allocated_height();
  const auto shown = drawingOf(picture);
  // The expected image is drawn by the same function at the same size with the progress fixed at
  // 0.4, so the pixels can be compared exactly.
  auto expected = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
  {
    auto cr = Cairo::Context::create(expected);
    drawTransitionPicture(cr, picture, TransitionType::circleOpen, 0.4, w, h);
  }
  expected->flush();
  // The points run from the centre outwards to 12 px inside the bottom-right corner, to sample the
  // circle's picture at several distances.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{
           {w / 2, h / 2}, {w / 4, h / 2}, {w / 2, h / 5}, {w - 12, h - 12}}) {
    EXPECT_EQ(libraryPixelAt(shown, x, y), libraryPixelAt(expected, x, y)) << x << "," << y;
  }

  // Idle tiles draw no frame of their own while another plays.
  for (std::size_t i = 0; i < tiles.size(); ++i) painted[i] = tiles[i]->picture().framesPainted();
  crossWidget(*tiles[5], true);
  testing::pumpFor(300);
  EXPECT_GT(tiles[5]->picture().framesPainted(), painted[5]);
  // The other tile's animation must not make its neighbours repaint: their counts have to equal
  // those taken just before it started.
  for (std::size_t i = 6; i < tiles.size(); ++i) {
    EXPECT_FALSE(tiles[i]->picture().playing());
    EXPECT_EQ(tiles[i]->picture().framesPainted(), painted[i]) << i;
  }
  crossWidget(*tiles[5], false);
}

// Checks which clip the adjust tab works on, when its edits are committed, and what it shows for a
// reel without clips.
TEST_F(LibraryPanelTest, TheAdjustTabWorksOnItsTargetAndShowsOnlyANoticeWithoutClips) {
  addReel("r1", "reel", {{"a1", 0, 1000}, {"a2", 0, 1000}});
  addReel("empty", "reel", {});
  LibraryPanel& panel = show("r1");
  // The clips cover 0 to 1000 and 1000 to 2000 ms, so 1500 is in the second one. Segment ids count
  // from 0, giving r1-s1, while the title counts from 1 and says 2.
  time_ = 1500;
  auto& adjust = tab<LibraryAdjustTab>(panel, LibraryTab::adjust);
  EXPECT_EQ(adjust.target(), std::optional<std::string>("r1-s1"));
  EXPECT_EQ(adjust.header().titleLabel().get_text(), currentTexts().clipAdjustmentsTitle(2));
  EXPECT_FALSE(adjust.notice().get_visible());
  // The stabilise control waits for its analysis in this build.
  EXPECT_FALSE(adjust.strength().get_sensitive());

  TimelineController& controller = panel.controller();
  const std::size_t undos = controller.undoCount();
  adjust.colorSlider(0).setValue(0.1);  // shown only: nothing commits
  EXPECT_EQ(controller.undoCount(), undos);
  // Applying to all clips is a single step to undo, however many clips it changes.
  adjust.applyAllButton().clicked();
  EXPECT_EQ(controller.undoCount(), undos + 1);

  // This destroys the first panel, so adjust must not be used from here on.
  LibraryPanel& empty = show("empty");
  auto& none = tab<LibraryAdjustTab>(empty, LibraryTab::adjust);
  EXPECT_FALSE(none.target().has_value());
  EXPECT_TRUE(none.notice().get_visible());
  // The notice replaces the controls; the two are not shown together.
  EXPECT_FALSE(none.content().get_visible());
}

// The pane gives the text tab's captions card the editor's action: with a
// transcript of the reel's source, one click lays out caption lines.
TEST_F(LibraryPanelTest, TheCaptionsCardOfTheEditorsPaneMakesCaptionsFromTranscripts) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  // The state is opened here and not through show(), because the pane builds its own panel from
  // it.
  states_.push_back(open("r1"));
  EditorScreenState& state = *states_.back();
  // One spoken line from 0 to 1500 ms, which lies within the clip's 2000 ms.
  Transcript spoken;
  spoken.segments = SharedList<TranscriptSegment>(
      std::vector<TranscriptSegment>{TranscriptSegment::fromText(0, 1500, "halo semua")});
  // The transcript is filed under the asset the reel uses and is there before the pane is built,
  // so the captions card can be used at once.
  state.addHostTranscript("a1", std::make_shared<const Transcript>(spoken));
  window_.emplace(420, 700);
  auto* pane = Gtk::make_managed<LibraryPane>(state);
  window_->show(*pane);
  ASSERT_NE(pane->panel(), nullptr);
  pane->panel()->showTab(LibraryTab::text);
  testing::settle();
  CaptionsLibraryCard& card = *testing::findWidgets<CaptionsLibraryCard>(*pane).front();
  EXPECT_TRUE(card.is_sensitive());
  card.button().clicked();
  const auto& lines = state.controller()->composition().captions.lines;
  // The shared list may be null as well as empty, so both are ruled out.
  ASSERT_TRUE(lines && !lines->empty());
}

}  // namespace
}  // namespace tandrel
