// From the project list to the export of a reel with the keyboard alone:
// Tab, Shift+Tab, Enter, Escape and the shortcuts, as real key events on
// the window. GTK must report nothing on the way.

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../core/db_test_support.h"
#include "app/ui/project_card.h"
#include "app/ui/project_reels_tab.h"
#include "app_root_fixture.h"
#include "clipper/ui/clipper_screen.h"
#include "controls/ui/command_palette.h"
#include "core/db/db_session.h"
#include "gtk_criticals.h"
#include "render/ui/export_dialog.h"
#include "support/ui/pointer_events.h"

namespace tandrel {
namespace {

using testing::AppRootTest;
using testing::sampleAsset;
using testing::sampleProject;
using testing::sampleReel;
using testing::sampleSegment;
using testing::settle;
using testing::tapKey;
using testing::toplevelWindows;
using testing::waitUntil;

std::filesystem::path keyboardWalkDatabase(const std::filesystem::path& folder) {
  const auto path = folder / "keys.sqlite";
  auto db = AppDatabase::open(path);
  db->run([](DbSession& s) {
    s.insert(sampleProject("p1"));
    MediaAsset asset = sampleAsset("a1", "p1");
    asset.localPath = "/m/a1.mp4";
    asset.durationMs = 10'000;
    asset.proxyPath.reset();
    s.insert(asset);
    ReelRow reel = sampleReel("r1", "p1");
    reel.title = "Keyboard reel";
    s.insert(reel);
    s.insert(sampleSegment("s1", "r1", "a1", 0, 1'000, 4'000));
  });
  return path;
}

template <class T>
T* visibleWindow() {
  for (auto* window : toplevelWindows()) {
    if (auto* found = dynamic_cast<T*>(window); found && found->get_visible()) return found;
  }
  return nullptr;
}

class KeyboardWalk : public AppRootTest {
 protected:
  Gtk::Window& window() { return window_.window(); }
  Gtk::Widget* focus() { return window().get_focus(); }

  // Presses Tab (or Shift+Tab) until the focus satisfies the test; false
  // after a full round of the window's controls.
  bool tabUntil(const std::function<bool(Gtk::Widget*)>& reached, bool backwards = false) {
    for (int presses = 0; presses < 80; ++presses) {
      if (reached(focus())) return true;
      Gtk::Widget* before = focus();
      tapKey(window(), backwards ? GDK_KEY_ISO_Left_Tab : GDK_KEY_Tab,
             backwards ? GDK_SHIFT_MASK : 0);
      waitUntil([&] { return focus() != before; }, 2000);
      settle();
    }
    return reached(focus());
  }

  template <class T>
  static bool focusInside(Gtk::Widget* widget) {
    for (Gtk::Widget* w = widget; w; w = w->get_parent()) {
      if (dynamic_cast<T*>(w)) return true;
    }
    return false;
  }

  static bool onRail(Gtk::Widget* widget) {
    for (Gtk::Widget* w = widget; w; w = w->get_parent()) {
      if (w->get_name().raw().starts_with("rail/")) return true;
    }
    return false;
  }
};

TEST_F(KeyboardWalk, FromTheProjectListToTheExportOfAReel) {
  testing::GtkCriticals criticals;
  auto& root = startWith({.database = keyboardWalkDatabase(dir_.path())});
  testing::waitForStartup([&] { return root.gate().stage() == StartupStage::app; },
                          "the app stage");
  window().present();
  settle();

  // From the rail, Ctrl+K opens the palette of the page; Escape closes it.
  ASSERT_TRUE(tabUntil(onRail, true)) << "the rail took no focus";
  tapKey(window(), GDK_KEY_k, GDK_CONTROL_MASK);
  ASSERT_TRUE(waitUntil([] { return visibleWindow<CommandPalette>() != nullptr; }))
      << "Ctrl+K on the rail opened no palette";
  tapKey(*visibleWindow<CommandPalette>(), GDK_KEY_Escape);
  ASSERT_TRUE(waitUntil([] { return visibleWindow<CommandPalette>() == nullptr; }));
  window().present();
  settle();

  // The project card takes the focus; Enter opens the project.
  ASSERT_TRUE(tabUntil([](Gtk::Widget* w) { return dynamic_cast<ProjectCard*>(w) != nullptr; }))
      << "no project card took the focus";
  tapKey(window(), GDK_KEY_Return);
  ASSERT_TRUE(waitUntil([&] { return root.location() == "/projects/p1"; })) << root.location();
  settle();

  // The reel's row takes the focus; Enter opens the reel.
  ASSERT_TRUE(tabUntil([](Gtk::Widget* w) { return dynamic_cast<ReelListRow*>(w) != nullptr; }))
      << "no reel row took the focus";
  tapKey(window(), GDK_KEY_Return);
  ASSERT_TRUE(waitUntil([&] { return root.location().starts_with("/projects/p1/reels/r1"); }))
      << root.location();

  // Once the reel is loaded, Ctrl+E exports it: the export dialog opens;
  // Escape leaves it.
  ClipperScreen* clipper = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    const auto screens = testing::findWidgets<ClipperScreen>(root);
    clipper = screens.empty() ? nullptr : screens.front();
    return clipper && clipper->model().hasSegments();
  }));
  settle();
  tapKey(window(), GDK_KEY_e, GDK_CONTROL_MASK);
  ASSERT_TRUE(waitUntil([] { return visibleWindow<ExportDialog>() != nullptr; }))
      << "Ctrl+E opened no export dialog";
  tapKey(*visibleWindow<ExportDialog>(), GDK_KEY_Escape);
  EXPECT_TRUE(waitUntil([] { return visibleWindow<ExportDialog>() == nullptr; }));

  EXPECT_EQ(criticals.messages(), std::vector<std::string>{});
}

// Clicks through the rail and into a project: GTK reports nothing.
TEST_F(KeyboardWalk, ClicksThroughTheScreensLogNoGtkCriticals) {
  testing::GtkCriticals criticals;
  auto& root = startWith({.database = keyboardWalkDatabase(dir_.path())});
  testing::waitForStartup([&] { return root.gate().stage() == StartupStage::app; },
                          "the app stage");
  const auto click = [&](Gtk::Widget& widget) {
    ASSERT_TRUE(testing::waitUntilPlaced(widget));
    testing::PointerEvents(widget).click(widget.get_allocated_width() / 2.0,
                                         widget.get_allocated_height() / 2.0,
                                         testing::serverTime(widget));
    settle();
  };
  for (const char* item : {"rail/jobs", "rail/exports", "rail/schedule", "rail/settings",
                           "rail/news", "rail/projects"}) {
    SCOPED_TRACE(item);
    auto* widget = testing::findWidgetByName(root, item);
    ASSERT_NE(widget, nullptr);
    const std::string before = root.location();
    click(*widget);
    EXPECT_TRUE(waitUntil([&] { return root.location() != before || before == "/projects"; }));
  }
  ProjectCard* card = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    const auto cards = testing::findWidgets<ProjectCard>(root);
    card = cards.empty() ? nullptr : cards.front();
    return card != nullptr;
  }));
  click(*card);
  ASSERT_TRUE(waitUntil([&] { return root.location() == "/projects/p1"; })) << root.location();
  settle();
  EXPECT_EQ(criticals.messages(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tandrel
