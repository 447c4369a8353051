/*
 * Drives the selection's context menu and a library card's menu through real GTK widgets, then
 * checks the rows by widget name and the effects on the timeline. Helpers find the menus attached
 * to a widget and turn their rows into maps, and a fixture adds one reel that the editor tests
 * share. Two tests open the menu directly on a label beside an editor state, one goes through a
 * secondary click in the assembled screen, and one builds a lone card. A chosen row may take
 * effect later in the main loop, so the tests wait or settle before they read results.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "controls/ui/zoomable_preview.h"
#include "edit_fixtures.h"
#include "editor/selection_menu_hints.h"
#include "editor/ui/add_delete_menu.h"
#include "editor/ui/editor_preview_column.h"
#include "editor/ui/library/asset_card.h"
#include "editor/ui/selection_context_menu.h"
#include "editor_screen_window.h"
#include "l10n/current_texts.h"
#include "preview/ui/canvas_edit_layer.h"
#include "preview/ui/preview_compositor_view.h"
#include "support/ui/widgets.h"
#include "timeline/item_lookup.h"
#include "timeline/ops/compound_clips.h"
#include "timeline/ops/groups.h"
#include "timeline/ops/item_updates.h"
#include "timeline/ops/selection.h"
#include "timeline/timeline_controller.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::imageOn;
using testing::textOn;
using testing::trackOf;
using testing::videoOn;

SelectedItem menuPick(SelectionKind kind, const std::string& id) { return {kind, id}; }

// The menus attached to the widget.
std::vector<Gtk::Menu*> attachedMenus(Gtk::Widget& widget) {
  std::vector<Gtk::Menu*> menus;
  // GTK keeps ownership of this list, so it is read in place and not freed. A widget without menus
  // gives a null list, which leaves the result empty.
  GList* list = gtk_menu_get_for_attach_widget(widget.gobj());
  for (GList* at = list; at != nullptr; at = at->next) {
    // Wrapping an object that already has a C++ wrapper returns that same wrapper, so callers can
    // use the pointers across openings.
    menus.push_back(Glib::wrap(GTK_MENU(at->data)));
  }
  return menus;
}

// A row as the shown menu has it.
struct ShownRow {
  std::string label;
  std::string hint;
  std::string tooltip;
  // The row's own flag from get_sensitive(); an insensitive parent would not show in it.
  bool enabled = false;
};

// Searches below the row for a label of this widget name. A missing label reads as an empty
// string, so a blank hint and an absent one look the same to the tests.
std::string labelText(Gtk::Widget& item, const char* name) {
  auto* label = dynamic_cast<Gtk::Label*>(testing::findWidgetByName(item, name));
  return label ? std::string(label->get_text()) : "";
}

// The rows of the menu by name, dividers left out.
std::map<std::string, ShownRow> shownRows(Gtk::Menu& menu) {
  std::map<std::string, ShownRow> rows;
  for (Gtk::Widget* item : menu.get_children()) {
    if (dynamic_cast<Gtk::SeparatorMenuItem*>(item)) continue;
    // Rows that shared a name would overwrite each other here, so a check of the map's size also
    // catches a duplicated name.
    rows[item->get_name()] = {labelText(*item, "menu-label"), labelText(*item, "menu-hint"),
                              item->get_tooltip_text(), item->get_sensitive()};
  }
  return rows;
}

std::set<std::string> enabledRows(Gtk::Menu& menu) {
  std::set<std::string> names;
  for (const auto& [name, row] : shownRows(menu)) {
    if (row.enabled) names.insert(name);
  }
  return names;
}

// Reel "r1": the hook r1-s0 (a1) and the clips r1-s1 (a2), r1-s2 (a1) and
// r1-s3 (a2), 2 s each; an image i (with its file) at the canvas's upper left, a
// text t and an overlay video v (source a1), grouped with nothing.
class SelectionMenu : public testing::EditorScreenWindow {
 protected:
  void addMenuReel() {
    ReelComposition comp;
    comp.tracks =
        std::vector<Track>{trackOf("im", TrackKind::sticker), trackOf("tx", TrackKind::text),
                           trackOf("vid", TrackKind::video)};
    ImageOverlay image = imageOn("im", "i", 0, 5000);
    image.path = testing::assetPath("a1");
    // The canvas click test computes its press point from 0.3 in both directions; a change here
    // has to be made there too.
    image.x = 0.3;
    image.y = 0.3;
    image.width = 0.1;
    comp.images = std::vector<ImageOverlay>{image};
    comp.texts = std::vector<TextOverlay>{textOn("tx", "t", 0, 1000)};
    VideoClip video = videoOn("vid", "v", 1000, 3000);
    video.assetId = "a1";
    video.path = testing::assetPath("a1");
    comp.videos = std::vector<VideoClip>{video};
    // The hook and r1-s2 take consecutive ranges of a1, while r1-s1 and r1-s3 take the same range
    // of a2.
    addReel("r1", "reel", {{"a1", 0, 2000}, {"a2", 0, 2000}, {"a1", 2000, 4000}, {"a2", 0, 2000}},
            comp);
  }
};

// ---- the rows of the menu, on the state with fakes for other features

TEST_F(SelectionMenu, RowsFollowTheSelection) {
  addMenuReel();
  int merges = 0;
  // A copy of the fixture's actions with the other features filled in, so that their rows can be
  // enabled. Only the merge is counted; the rest just need to be set. The next test uses the
  // fixture's actions as they are.
  EditorUi withOutside = ui();
  withOutside.mergeSegmentsIntoSource = [&] { ++merges; };
  withOutside.editSegmentCrop = [](const std::string&) {};
  withOutside.runAutoZoom = [](const std::string&) {};
  withOutside.replaceSelectedMedia = [] {};
  auto state = std::make_unique<EditorScreenState>(container(), "p1", "r1",
                                                   EditorRoutes{"/projects/p1", "/reel/r1"},
                                                   withOutside, fakePlayers());
  state->start();
  // The controller is fetched only after the editor page is up, since loading goes on in the main
  // loop after start().
  ASSERT_TRUE(waitFor([&] { return state->page() == EditorPage::editor; }));
  TimelineController& c = *state->controller();
  window_.emplace(400, 300);
  auto* anchor = Gtk::make_managed<Gtk::Label>("anchor");
  window_->show(*anchor);

  // Something on the clipboard.
  c.select(menuPick(SelectionKind::text, "t"));
  state->copySelection();

  const auto& texts = currentTexts();
  // Expected in each case below. Paste counts on the clipboard having been filled just above.
  const std::set<std::string> always{"paste", "delete", "split"};
  auto with = [&](std::set<std::string> names) {
    names.insert(always.begin(), always.end());
    return names;
  };
  struct Case {
    const char* name;
    // Sets the selection and, in some cases, edits the composition as well.
    std::function<void()> select;
    // The exact set: an enabled row that is not listed fails the case just as a missing one does.
    std::set<std::string> enabled;
    std::map<std::string, std::string> labels;
  };
  // The cases share one controller and run in order, so their edits pile up: the text stays
  // disabled, the image and the video stay grouped, and r1-s2 and r1-s3 become the compound "cx".
  // The steps after the loop build on the disabled text and on the compound, so reordering or
  // dropping cases can break them.
  const std::vector<Case> cases{
      {"a segment",
       [&] { c.select(menuPick(SelectionKind::segment, "r1-s0")); },
       with({"copyAttributes", "detachAudio", "advanceCrop", "autoZoom", "showFile"}),
       {}},
      {"a text item",
       [&] { c.select(menuPick(SelectionKind::text, "t")); },
       with({"copy", "cut", "duplicate", "toggleEnabled"}),
       {{"toggleEnabled", texts.disableClip()}}},
      {"a disabled text item",
       [&] {
         c.select(menuPick(SelectionKind::text, "t"));
         // A single toggle, because the text is still enabled at this point; a second one would
         // turn it back on and bring back the other label.
         toggleItemsEnabled(c, {"t"});
       },
       with({"copy", "cut", "duplicate", "toggleEnabled"}),
       {{"toggleEnabled", texts.enableClip()}}},
      {"an overlay video",
       [&] { c.select(menuPick(SelectionKind::video, "v")); },
       with({"copy", "cut", "duplicate", "copyAttributes", "detachAudio", "advanceCrop", "replace",
             "toggleEnabled", "showFile"}),
       {}},
      {"an image and a video, grouped",
       [&] {
         // The image is the primary item here. The rows detachAudio and advanceCrop, enabled for
         // the video alone, are not expected for the pair, while replace and showFile are.
         c.setSelection(menuPick(SelectionKind::image, "i"), {menuPick(SelectionKind::video, "v")});
         groupSelected(c);
       },
       with({"copy", "cut", "duplicate", "group", "ungroup", "copyAttributes", "replace",
             "toggleEnabled", "showFile"}),
       {}},
      {"three adjacent clips",
       [&] {
         // Three clips without the hook enable the compound row. The last case selects the hook
         // with a clip and expects that row to stay disabled.
         c.setSelection(menuPick(SelectionKind::segment, "r1-s1"),
                        {menuPick(SelectionKind::segment, "r1-s2"),
                         menuPick(SelectionKind::segment, "r1-s3")});
       },
       with({"compound", "copyAttributes", "detachAudio", "advanceCrop", "autoZoom", "showFile"}),
       {}},
      {"a compound of a source the editor does not know",
       [&] {
         // 4000 is the length of the two clips, 2 s each. The case sets no selection of its own,
         // so the expected rows need the new compound to be selected by this call. With the
         // unknown source "gone", detachAudio, advanceCrop, autoZoom and showFile drop out.
         ASSERT_TRUE(makeCompoundClip(c, {"r1-s2", "r1-s3"}, "gone", 4000, "cx"));
       },
       with({"breakApart", "copyAttributes"}),
       {}},
      {"a hook and a clip",
       [&] {
         c.setSelection(menuPick(SelectionKind::segment, "r1-s0"),
                        {menuPick(SelectionKind::segment, "r1-s1")});
       },
       with({"copyAttributes", "detachAudio", "advanceCrop", "autoZoom", "showFile"}),
       {}},
  };
  // The row widgets are made at the first opening and kept: each later
  // opening updates them in place.
  std::optional<std::vector<Gtk::Widget*>> rowWidgets;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.select();
    Gtk::Menu* menu = showSelectionContextMenu(*anchor, *state, 20, 20);
    ASSERT_NE(menu, nullptr);
    // Showing the menu finishes in the main loop, so the test waits until it is mapped before it
    // looks at the rows and closes it again.
    ASSERT_TRUE(testing::waitUntil([&] { return menu->get_mapped(); }));
    EXPECT_EQ(enabledRows(*menu), k.enabled);
    const auto rows = shownRows(*menu);
    // Disabled rows count too; only dividers are left out of the map.
    EXPECT_EQ(rows.size(), 18u);
    for (const auto& [name, label] : k.labels) EXPECT_EQ(rows.at(name).label, label);
    // The first case stores the widgets, so the comparison below says something only from the
    // second case on, when it proves that the same pointers are still in the menu.
    if (!rowWidgets) rowWidgets = menu->get_children();
    EXPECT_EQ(menu->get_children(), *rowWidgets);
    menu->popdown();
  }

  // A kept row runs what the latest opening offered: the enable/disable row
  // acts on the selection it was opened for.
  auto toggleFromMenu = [&](const SelectedItem& item, const std::string& label) {
    c.select(item);
    Gtk::Menu* menu = showSelectionContextMenu(*anchor, *state, 20, 20);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(shownRows(*menu).at("toggleEnabled").label, label);
    for (Gtk::Widget* row : menu->get_children()) {
      // Activating the row from code leaves the menu open, hence the popdown after the loop.
      if (row->get_name() == "toggleEnabled") dynamic_cast<Gtk::MenuItem*>(row)->activate();
    }
    menu->popdown();
    testing::settle();
  };
  // Gives no value for an unknown id, so the checks below can tell an item that is gone from one
  // that is enabled.
  auto disabled = [&](const std::string& id) {
    const auto item = findItemById(c.composition(), id);
    if (!item) return std::optional<bool>();
    return std::optional<bool>(std::visit(
        [](const auto* it) {
          // The variant holds pointers to different item types. The test for the member is made at
          // compile time, so types without a disabled flag still compile and read as enabled.
          if constexpr (requires { it->disabled; }) {
            return it->disabled;
          } else {
            return false;
          }
        },
        *item));
  };
  // The state left by the cases above: the text was toggled once, the video not at all.
  ASSERT_EQ(disabled("t"), true);
  ASSERT_EQ(disabled("v"), false);
  toggleFromMenu(menuPick(SelectionKind::video, "v"), texts.disableClip());
  // Both items are read after each choice: a kept row still bound to an earlier selection would
  // change the wrong one.
  EXPECT_EQ(disabled("v"), true);
  EXPECT_EQ(disabled("t"), true);
  toggleFromMenu(menuPick(SelectionKind::text, "t"), texts.enableClip());
  EXPECT_EQ(disabled("t"), false);
  EXPECT_EQ(disabled("v"), true);

  // Nothing selected: no menu.
  c.select(std::nullopt);
  EXPECT_EQ(showSelectionContextMenu(*anchor, *state, 20, 20), nullptr);

  // The compound row runs the merge once the menu has closed.
  c.setSelection(menuPick(SelectionKind::segment, "r1-s1"),
                 {menuPick(SelectionKind::segment, "cx")});
  // The compound took the place of the two clips after r1-s1, so the two selected segments are
  // neighbours and can be merged.
  Gtk::Menu* menu = showSelectionContextMenu(*anchor, *state, 20, 20);
  ASSERT_NE(menu, nullptr);
  for (Gtk::Widget* item : menu->get_children()) {
    if (item->get_name() == "compound") dynamic_cast<Gtk::MenuItem*>(item)->activate();
  }
  menu->popdown();
  EXPECT_TRUE(testing::waitUntil([&] { return merges == 1; }));
  state->close();
}

TEST_F(SelectionMenu, HintsAndRowsOfMissingFeatures) {
  addMenuReel();
  auto state = open("r1");
  window_.emplace(400, 300);
  auto* anchor = Gtk::make_managed<Gtk::Label>("anchor");
  window_->show(*anchor);
  // The test above has advanceCrop and autoZoom enabled for this same segment, so here only the
  // absent actions can account for their being disabled.
  state->controller()->select(menuPick(SelectionKind::segment, "r1-s0"));

  struct Case {
    bool mac;
    std::map<std::string, std::string> hints;
  };
  const std::vector<Case> cases{
      {false,
       {{"copy", "Ctrl+C"},
        {"ungroup", "Ctrl+Shift+G"},
        {"delete", "⌫"},
        {"split", "S"},
        {"toggleEnabled", "Shift+E"},
        {"autoZoom", ""}}},
      {true, {{"copy", "⌘C"}, {"ungroup", "⌘⇧G"}, {"delete", "⌫"}, {"toggleEnabled", "⇧E"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mac);
    // The last argument picks the keyboard for the hints, so both layouts can be checked in one
    // build.
    Gtk::Menu* menu = showSelectionContextMenu(*anchor, *state, 20, 20, k.mac);
    ASSERT_NE(menu, nullptr);
    // Nothing waits for the menu to be mapped here: the rows have to be filled in by the time the
    // call returns.
    const auto rows = shownRows(*menu);
    for (const auto& [name, hint] : k.hints) EXPECT_EQ(rows.at(name).hint, hint) << name;
    menu->popdown();
  }

  // The fixture's editor has none of the other features' actions: their
  // rows are disabled and say why, even where the selection would allow
  // them.
  Gtk::Menu* menu = showSelectionContextMenu(*anchor, *state, 20, 20);
  const auto rows = shownRows(*menu);
  for (const char* name : {"compound", "advanceCrop", "autoZoom", "replace"}) {
    EXPECT_FALSE(rows.at(name).enabled) << name;
    EXPECT_EQ(rows.at(name).tooltip, currentTexts().featureNotAvailableYet()) << name;
  }
  // The test above does not expect copy to be enabled for a segment either, but that comes from
  // the selection, so no tooltip about a missing feature may appear.
  EXPECT_EQ(rows.at("copy").tooltip, "");
  menu->popdown();
  state->close();
}

// ---- the assembled editor

TEST_F(SelectionMenu, ASecondaryClickOnTheZoomedCanvasOpensTheMenuOfWhatIsUnderIt) {
  addMenuReel();
  ReelEditorScreen& screen = show("r1");
  TimelineController& c = *screen.state().controller();
  auto columns = testing::findWidgets<EditorPreviewColumn>(screen);
  ASSERT_EQ(columns.size(), 1u);
  EditorPreviewColumn& column = *columns.front();
  CanvasEditLayer& layer = column.compositorView().editLayer();
  ASSERT_TRUE(testing::waitUntilPlaced(layer));
  // Read only once the layer is placed, because the zoom's centre and the click point are both
  // computed from this size.
  const double w = layer.get_allocated_width();
  const double h = layer.get_allocated_height();
  column.zoomablePreview().zoom().zoomAbout({w / 2, h / 2}, 2);
  ASSERT_EQ(column.zoomablePreview().transform().scale, 2);

  // The menu is made ahead (hidden) once the panes are filled: the click
  // below only fills in its rows and shows it.
  ASSERT_TRUE(testing::waitUntil([&] {
    const auto menus = attachedMenus(screen);
    // Counts all children, dividers included, unlike shownRows().
    return menus.size() == 1 && menus.front()->get_children().size() == kSelectionMenuRows;
  }));
  const std::vector<Gtk::Widget*> madeAhead = attachedMenus(screen).front()->get_children();
  EXPECT_FALSE(attachedMenus(screen).front()->get_mapped());

  // The image's centre on the canvas, and where the zoomed preview shows it.
  const CanvasRect canvas = layer.editing().inputs().canvasRect;
  // The image's 0.3 is a fraction of the canvas rectangle, which may be inset in the layer, so its
  // left and top are added.
  const ZoomVector centre{canvas.left + 0.3 * canvas.width, canvas.top + 0.3 * canvas.height};
  const ZoomVector shown = column.zoomablePreview().transform().apply(centre, {w, h});
  testing::PointerEvents pointer(layer);
  // The zoom has moved the image away from its unzoomed place, so the press finds it only if the
  // zoom is taken into account.
  pointer.press(shown.x, shown.y, testing::serverTime(layer), GDK_BUTTON_SECONDARY);
  pointer.release(shown.x, shown.y, testing::serverTime(layer) + 20, GDK_BUTTON_SECONDARY);
  EXPECT_EQ(c.primarySelection(), menuPick(SelectionKind::image, "i"));
  const auto menus = attachedMenus(screen);
  // Still a single menu: the click has to use the one made ahead and not attach another.
  ASSERT_EQ(menus.size(), 1u);
  Gtk::Menu& menu = *menus.front();
  ASSERT_TRUE(testing::waitUntil([&] { return menu.get_mapped(); }));
  EXPECT_TRUE(shownRows(menu).at("replace").enabled) << "the image's rows";
  EXPECT_EQ(menu.get_children(), madeAhead);

  // Escape closes it; Down, Down, Enter runs the second enabled row (cut).
  auto* popup = dynamic_cast<Gtk::Window*>(menu.get_toplevel());
  // The keys go to the menu's own popup window and not to the editor's window.
  ASSERT_NE(popup, nullptr);
  testing::tapKey(*popup, GDK_KEY_Escape);
  ASSERT_TRUE(testing::waitUntil([&] { return !menu.get_mapped(); }));
  testing::settle();
  // Settling first gives a choice run by mistake the time to show; closing with Escape must leave
  // the image in place.
  EXPECT_EQ(c.composition().images.size(), 1u);

  pointer.press(shown.x, shown.y, testing::serverTime(layer), GDK_BUTTON_SECONDARY);
  pointer.release(shown.x, shown.y, testing::serverTime(layer) + 20, GDK_BUTTON_SECONDARY);
  ASSERT_TRUE(testing::waitUntil([&] { return menu.get_mapped(); }));
  // The popup found at the first opening still serves, because the menu is kept between openings.
  for (unsigned key : {GDK_KEY_Down, GDK_KEY_Down, GDK_KEY_Return}) testing::tapKey(*popup, key);
  ASSERT_TRUE(testing::waitUntil([&] { return c.composition().images.empty(); }));
  // The removed image together with the filled clipboard tells cut apart from delete.
  ASSERT_EQ(screen.state().clipboardItems().size(), 1u);
  EXPECT_EQ(idOf(screen.state().clipboardItems()[0]), "i");
}

// ---- the library card's menu

TEST_F(SelectionMenu, TheCardMenuOffersAddOnlyWithAnItemAndActsOnlyOnALiveCard) {
  window_.emplace(300, 200);
  std::vector<std::string> done;
  auto* box = Gtk::make_managed<Gtk::Box>();
  auto* card = Gtk::make_managed<AssetCard>(
      AssetCard::Actions{[&](const LibraryDropItem&) { done.push_back("add"); },
                         [&](const MediaAsset& asset) { done.push_back("delete " + asset.id); }});
  box->pack_start(*card);
  window_->show(*box);
  // Joins the rows of all menus attached to the widget, so a menu left over from an earlier
  // opening would show up as extra names.
  auto rowsOf = [](Gtk::Widget& anchor) {
    std::vector<std::string> names;
    for (Gtk::Menu* menu : attachedMenus(anchor)) {
      for (Gtk::Widget* item : menu->get_children()) names.push_back(item->get_name());
    }
    return names;
  };
  auto openMenu = [&] {
    testing::PointerEvents pointer(*card);
    pointer.press(8, 8, testing::serverTime(*card), GDK_BUTTON_SECONDARY);
    pointer.release(8, 8, testing::serverTime(*card) + 20, GDK_BUTTON_SECONDARY);
    const auto menus = attachedMenus(*card);
    // Null means that the click attached no menu; the callers assert on it before they use the
    // result.
    return menus.empty() ? nullptr : menus.front();
  };
  MediaAsset analysing;
  analysing.id = "m1";
  analysing.localPath = testing::assetPath("a1");

  // Still being analysed: no item, only delete; the card has the focus.
  card->show(analysing, std::nullopt);
  Gtk::Menu* menu = openMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(rowsOf(*card), std::vector<std::string>{"menu-delete"});
  EXPECT_TRUE(card->is_focus());
  menu->popdown();

  // With an item both, and a choice runs once the menu closed; a choice on
  // a card destroyed meanwhile runs nothing.
  card->show(analysing, LibraryDropItem(ImageDropItem{analysing.localPath, false}));
  auto choose = [&](const std::string& name) {
    Gtk::Menu* shown = openMenu();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(rowsOf(*card), (std::vector<std::string>{"menu-add", "menu-delete"}));
    for (Gtk::Widget* item : shown->get_children()) {
      if (item->get_name() == name) dynamic_cast<Gtk::MenuItem*>(item)->activate();
    }
    shown->popdown();
  };
  choose("menu-add");
  testing::settle();
  EXPECT_EQ(done, std::vector<std::string>{"add"});
  choose("menu-delete");
  // Deleting the managed card also takes it out of its box. No settling comes before this, so the
  // choice is still pending when the card goes.
  delete card;
  testing::settle();
  // The list still holds just the earlier "add": the pending delete was dropped.
  EXPECT_EQ(done, std::vector<std::string>{"add"});
}

}  // namespace
}  // namespace tandrel
