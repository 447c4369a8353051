/*
 * Checks the sticker panel against a sticker library under dir_ and an open reel. show() builds
 * the reel, a hidden library panel and the sticker panel; the tests then press tiles and buttons
 * and read the panel's lists, the files on disk and the composition. A file chooser handler
 * records requests in chooserCalls_ and replies with chooserAnswer_. Stickers that should be
 * listed from the start are put in the folder before show().
 */
#include "editor/ui/library/sticker_panel.h"

#include <cairomm/context.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "captions/sticker_library.h"
#include "core/asset_paths.h"
#include "core/method_channel.h"
#include "editor/editor_screen_state.h"
#include "editor/ui/library/library_image_tile.h"
#include "editor/ui/library/library_panel.h"
#include "editor_screen_fixture.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "preview/picture_cache.h"
#include "support/ui/widgets.h"
#include "timeline/timeline_controller.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Sets the age by hand, so that the newest-first order does not depend on how quickly the files
// were copied.
void ageFile(const fs::path& path, int secondsAgo) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

// Whether the tile draws its picture now.
bool drawsPicture(LibraryImageTile& tile) {
  // The surface takes the tile's allocated size, so the tile must be placed first. The draw comes
  // before pictureShown(), which is then asked about a tile that has just been painted.
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, tile.get_allocated_width(),
                                             tile.get_allocated_height());
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(GTK_WIDGET(tile.gobj()), cr->cobj());
  return tile.pictureShown();
}

class StickerPanelTest : public testing::EditorScreenFixture {
 protected:
  StickerPanelTest() {
    testing::ensureThemedGtk();
    stickers_ = std::make_shared<StickerLibrary>(dir_ / "stickers", assetPath("stickers"));
    stickers_->installBundledStickers();
    MethodChannel(messenger_, channels::kFileChooser, ChannelSide::platform)
        .setMethodCallHandler([this](const std::string& method, const nlohmann::json& args) {
          chooserCalls_.emplace_back(method, args);
          // Read when the call comes, so a test can change the answer between two clicks.
          return chooserAnswer_;
        });
  }

  StickerPanel& show() {
    addReel("r1", "reel", {{"a1", 0, 6000}});
    state_ = open("r1");
    window_.emplace(420, 700);
    // The panel hosting the tab: its insert and import, not shown.
    auto* library = Gtk::make_managed<LibraryPanel>(
        container(), *state_, *state_->controller(), "p1", [this] { return time_; },
        [this](const LibraryDropItem& item) { state_->addLibraryItem(item); }, nullptr, nullptr);
    auto* panel = Gtk::make_managed<StickerPanel>(*library, stickers_);
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->pack_start(*library, Gtk::PACK_SHRINK);
    box->pack_start(*panel, Gtk::PACK_EXPAND_WIDGET);
    // This keeps a later show_all on a parent from bringing the library panel back.
    library->set_no_show_all(true);
    library->hide();
    window_->show(*box);
    EXPECT_TRUE(testing::waitUntilPlaced(*panel));
    return *panel;
  }

  fs::path importedFile(const std::string& name, int secondsAgo) {
    const fs::path path = stickers_->importedDirectory() / name;
    fs::create_directories(path.parent_path());
    // copy_file fails when the target exists, so a name can be used once per test. The bytes are
    // the same PNG whatever the extension says. The copy comes before ageFile, as writing the file
    // sets a new time.
    fs::copy_file(assetPath("stickers/twemoji/1f60e.png"), path);
    ageFile(path, secondsAgo);
    return path;
  }

  std::shared_ptr<StickerLibrary> stickers_;
  // Declared before window_, so the window and its widgets are destroyed first, while the state
  // they refer to still exists.
  std::unique_ptr<EditorScreenState> state_;
  std::optional<testing::TestWindow> window_;
  // The time the library panel gets from its callback. It is separate from the playhead, so a test
  // that seeks must set it as well.
  int64_t time_ = 0;
  std::vector<std::pair<std::string, nlohmann::json>> chooserCalls_;
  nlohmann::json chooserAnswer_;
};

TEST_F(StickerPanelTest, WithoutImportsShowsTheHintAndTheHeartGoesInAsAnInstalledSticker) {
  StickerPanel& panel = show();
  ASSERT_NE(panel.emptyHint(), nullptr);
  EXPECT_EQ(panel.emptyHint()->get_text(), currentTexts().importStickersHint());
  EXPECT_TRUE(panel.importedTiles().empty());
  ASSERT_EQ(panel.builtInTiles().size(), 62u);
  LibraryImageTile& heart = *panel.builtInTiles()[24];
  EXPECT_EQ(heart.get_tooltip_text(), "\u2764\uFE0F");
  EXPECT_EQ(heart.picturePath(), assetPath("stickers/twemoji/2764.png").string());
  EXPECT_EQ(heart.closeButton(), nullptr);
  // Five square columns, 4 px apart.
  LibraryImageTile& first = *panel.builtInTiles()[0];
  LibraryImageTile& second = *panel.builtInTiles()[1];
  EXPECT_EQ(first.get_allocated_width(), first.get_allocated_height());
  // With five columns, tile 1 sits one tile width plus 4 px to the right of tile 0, and tile 5
  // starts the second row at tile 0's x.
  EXPECT_EQ(second.get_allocation().get_x() - first.get_allocation().get_x(),
            first.get_allocated_width() + 4);
  EXPECT_EQ(panel.builtInTiles()[5]->get_allocation().get_x(), first.get_allocation().get_x());

  // Pictures arrive from the decoder and are drawn then.
  ASSERT_TRUE(testing::waitUntil([&] { return drawsPicture(heart); }));

  state_->seekPreview(1500);
  ASSERT_TRUE(waitFor([&] { return state_->playheadMs() == 1500; }));
  time_ = 1500;
  ASSERT_TRUE(testing::waitUntilPlaced(heart));
  heart.grab_focus();
  testing::tapKey(window_->window(), GDK_KEY_Return);
  const ReelComposition& composition = state_->controller()->composition();
  ASSERT_EQ(composition.images.size(), 1u);
  const ImageOverlay& sticker = composition.images[0];
  EXPECT_EQ(sticker.path, (stickers_->twemojiDirectory() / "2764.png").string());
  EXPECT_EQ(sticker.start, 1500);
  // The sticker lasts 3000 ms from the playhead: 1500 + 3000 = 4500, inside the 6000 ms reel.
  EXPECT_EQ(sticker.end, 4500);
  EXPECT_DOUBLE_EQ(sticker.width, 0.3);
  const auto track = composition.trackById(sticker.trackId);
  ASSERT_TRUE(track.has_value());
  EXPECT_EQ(track->kind, TrackKind::sticker);
}

TEST_F(StickerPanelTest, ImportedStickersListNewestFirstAndTheirCloseButtonDeletes) {
  const fs::path a = importedFile("a.PNG", 100);
  const fs::path b = importedFile("b.webp", 10);
  // This file lies in the same folder but is not a picture, so two tiles are expected, not three.
  testing::writeFile(stickers_->importedDirectory() / "notes.txt", "notes");
  StickerPanel& panel = show();
  EXPECT_EQ(panel.emptyHint(), nullptr);
  ASSERT_EQ(panel.importedTiles().size(), 2u);
  EXPECT_EQ(panel.importedTiles()[0]->itemPath(), b.string());
  EXPECT_EQ(panel.importedTiles()[1]->itemPath(), a.string());
  EXPECT_EQ(panel.importedTiles()[1]->get_tooltip_text(), "a.PNG");
  ASSERT_NE(panel.importedTiles()[0]->closeButton(), nullptr);

  panel.importedTiles()[0]->closeButton()->clicked();
  // The list is read again through the panel on each poll, since the clicked tile goes away with
  // its file.
  ASSERT_TRUE(testing::waitUntil([&] { return panel.importedTiles().size() == 1; }));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_EQ(panel.importedTiles()[0]->itemPath(), a.string());
  // A press on the close button must not also count as a press on the tile, which would insert the
  // sticker.
  EXPECT_TRUE(state_->controller()->composition().images.empty());

  panel.importedTiles()[0]->closeButton()->clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return panel.emptyHint() != nullptr; }));
  EXPECT_FALSE(fs::exists(a));
}

TEST_F(StickerPanelTest, ImportCopiesThePicturesAddsThemAndListsThem) {
  StickerPanel& panel = show();
  const fs::path source = dir_ / "Logo.PNG";
  fs::copy_file(assetPath("stickers/twemoji/2b50.png"), source);
  chooserAnswer_ = nlohmann::json::array({{{"path", source.string()}, {"name", "Logo.PNG"}}});
  panel.importButton().clicked();
  // Checked without waiting, because the request reaches the handler within clicked(). The new
  // tile may come later and is waited for.
  ASSERT_EQ(chooserCalls_.size(), 1u);
  EXPECT_EQ(chooserCalls_[0].first, "openFiles");
  EXPECT_EQ(chooserCalls_[0].second["acceptedTypeGroups"],
            (nlohmann::json{{{"label", currentTexts().image()},
                             {"extensions", {"png", "jpg", "jpeg", "webp", "gif"}}}}));
  ASSERT_TRUE(testing::waitUntil([&] { return panel.importedTiles().size() == 1; }));
  // The copy gets its extension in lower case, Logo.PNG to Logo.png. The a.PNG of the test above
  // kept its name because it was put in the folder directly.
  const std::string copy = (stickers_->importedDirectory() / "Logo.png").string();
  EXPECT_EQ(panel.importedTiles()[0]->itemPath(), copy);
  const auto& images = state_->controller()->composition().images;
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].path, copy);

  // A cancelled chooser changes nothing.
  chooserAnswer_ = nullptr;
  panel.importButton().clicked();
  // There is no change to wait for, so pending work is given time to run before the counts are
  // compared.
  testing::settle();
  EXPECT_EQ(panel.importedTiles().size(), 1u);
  EXPECT_EQ(state_->controller()->composition().images.size(), 1u);
}

}  // namespace
}  // namespace tandrel
