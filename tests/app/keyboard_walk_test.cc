// From the first start to an exported reel with the keyboard alone: Tab,
// Shift+Tab, the arrows, Enter, Escape and the shortcuts, as real key events
// on the windows. GTK must report nothing on the way.

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "../core/db_test_support.h"
#include "app/onboarding_steps.h"
#include "app/ui/asset_transcription_status.h"
#include "app/ui/cut_mode_dialog.h"
#include "app/ui/language_choice_screen.h"
#include "app/ui/onboarding_flow.h"
#include "app/ui/project_card.h"
#include "app/ui/project_reels_tab.h"
#include "app/ui/source_card.h"
#include "app/ui/welcome_view.h"
#include "app/ui_language_providers.h"
#include "app_root_fixture.h"
#include "clipper/ui/clipper_screen.h"
#include "controls/ui/command_palette.h"
#include "core/db/db_session.h"
#include "core/method_channel.h"
#include "core/tool_probes.h"
#include "editor/ui/reel_editor_screen.h"
#include "gtk_criticals.h"
#include "media/ui/tool_setup_screen.h"
#include "render/ui/export_dialog.h"
#include "support/media_fixtures.h"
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
using testing::waitUntilPlaced;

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

  // Presses Tab (or Shift+Tab) in the window until its focus satisfies the
  // test; false after a full round of the window's controls.
  static bool tabUntil(Gtk::Window& window, const std::function<bool(Gtk::Widget*)>& reached,
                       bool backwards = false) {
    for (int presses = 0; presses < 80; ++presses) {
      if (reached(window.get_focus())) return true;
      Gtk::Widget* before = window.get_focus();
      tapKey(window, backwards ? GDK_KEY_ISO_Left_Tab : GDK_KEY_Tab,
             backwards ? GDK_SHIFT_MASK : 0);
      waitUntil([&] { return window.get_focus() != before; }, 2000);
      settle();
    }
    return reached(window.get_focus());
  }
  bool tabUntil(const std::function<bool(Gtk::Widget*)>& reached, bool backwards = false) {
    return tabUntil(window(), reached, backwards);
  }
  static std::function<bool(Gtk::Widget*)> is(const Gtk::Widget& wanted) {
    return [&wanted](Gtk::Widget* w) { return w == &wanted; };
  }

  // Ctrl+K opens the command palette over the window; Escape closes it.
  void paletteOpensAndCloses(const std::string& where) {
    SCOPED_TRACE(where);
    window().present();
    settle();
    tapKey(window(), GDK_KEY_k, GDK_CONTROL_MASK);
    ASSERT_TRUE(waitUntil([] { return visibleWindow<CommandPalette>() != nullptr; }))
        << "Ctrl+K opened no palette";
    tapKey(*visibleWindow<CommandPalette>(), GDK_KEY_Escape);
    ASSERT_TRUE(waitUntil([] { return visibleWindow<CommandPalette>() == nullptr; }));
    window().present();
    settle();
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

  // The project screen has no shortcuts of its own: the app-wide ones hold,
  // with the focus gone with the list and with the focus on the screen.
  paletteOpensAndCloses("nothing focused");
  // The reel's row takes the focus; Enter opens the reel.
  ASSERT_TRUE(tabUntil([](Gtk::Widget* w) { return dynamic_cast<ReelListRow*>(w) != nullptr; }))
      << "no reel row took the focus";
  paletteOpensAndCloses("a reel row focused");
  ASSERT_TRUE(tabUntil([](Gtk::Widget* w) { return dynamic_cast<ReelListRow*>(w) != nullptr; }));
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

// The first start over an empty database: the language, the introduction,
// the programs, the welcome view's file card, the source's "Make clips",
// the whole video in the editor, Ctrl+E and Export, until the reel's video
// is written by FFmpeg.
TEST_F(KeyboardWalk, FromTheFirstStartToAnExportedReel) {
  testing::GtkCriticals criticals;
  // A second of silent video: the source needs no transcript to be cut.
  const auto source = dir_ / "walk.mp4";
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1", "-c:v",
                          "libx264", "-pix_fmt", "yuv420p", source.string()});
  int picks = 0;
  MethodChannel(messenger_, channels::kFileChooser, ChannelSide::platform)
      .setMethodCallHandler([&](const std::string&, const nlohmann::json&) {
        ++picks;
        return nlohmann::json::array({{{"path", source.string()}, {"name", "walk.mp4"}}});
      });
  testing::FakeHttpServer server;
  auto more = testing::offlineDownloads(dir_.path(), server);
  more.push_back(messengerProvider.overrideWithValue(&messenger_));
  more.push_back(systemLocaleProvider.overrideWithValue(SystemLocale{"C", "UTC"}));
  // Every program found, the encoder probe done.
  const SetupStatus ready{true, true, true, true,
                          AsyncValue<std::vector<VideoEncoder>>::data({VideoEncoder::x264})};
  auto& root = startWith({.settings = {}, .status = ready, .more = std::move(more)});
  const auto stage = [&root] { return root.gate().stage(); };
  ASSERT_EQ(stage(), StartupStage::language);
  window().present();
  settle();

  // The language: a card takes the focus and Enter chooses it; Continue.
  auto* languages = dynamic_cast<LanguageChoiceScreen*>(root.gate().stagePage());
  ASSERT_NE(languages, nullptr);
  for (const std::string code : {"es", "en"}) {
    ASSERT_TRUE(tabUntil([&](Gtk::Widget* w) {
      return w && w->get_name() == "language-card-" + code;
    })) << code;
    tapKey(window(), GDK_KEY_Return);
    ASSERT_TRUE(waitUntil([&] { return container_->read(settingsProvider).locale == code; }))
        << code;
  }
  languages = dynamic_cast<LanguageChoiceScreen*>(root.gate().stagePage());
  ASSERT_NE(languages, nullptr);
  ASSERT_TRUE(tabUntil(is(languages->continueButton())));
  tapKey(window(), GDK_KEY_Return);
  ASSERT_TRUE(waitUntil([&] { return stage() == StartupStage::intro; }));

  // The introduction: Enter and the arrow page through it; forward from the
  // last step ends it.
  auto* intro = dynamic_cast<OnboardingFlow*>(root.gate().stagePage());
  ASSERT_NE(intro, nullptr);
  ASSERT_TRUE(waitUntil([&] { return intro->has_focus(); })) << "the introduction took no focus";
  for (int step = 1; step < OnboardingSteps::kCount; ++step) {
    tapKey(window(), step % 2 ? GDK_KEY_Return : GDK_KEY_Right);
    ASSERT_TRUE(waitUntil([&] { return intro->step() == step; })) << step;
  }
  tapKey(window(), GDK_KEY_Right);
  ASSERT_TRUE(waitUntil([&] { return stage() == StartupStage::setup; }));

  // The programs are all there: Continue.
  auto* setup = dynamic_cast<ToolSetupScreen*>(root.gate().stagePage());
  ASSERT_NE(setup, nullptr);
  ASSERT_TRUE(waitUntilPlaced(setup->continueButton()));
  ASSERT_TRUE(waitUntil([&] { return setup->continueButton().get_sensitive(); }));
  ASSERT_TRUE(tabUntil(is(setup->continueButton())));
  tapKey(window(), GDK_KEY_Return);
  ASSERT_TRUE(waitUntil([&] { return stage() == StartupStage::app; }));

  // The welcome view: the file card opens the file chooser; the chosen file
  // becomes a new project, which opens.
  WelcomeView* welcome = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    const auto views = testing::findWidgets<WelcomeView>(root);
    welcome = views.empty() ? nullptr : views.front();
    return welcome && welcome->card(0).get_mapped();
  }));
  ASSERT_TRUE(tabUntil(is(welcome->card(0)))) << "the file card took no focus";
  tapKey(window(), GDK_KEY_Return);
  ASSERT_TRUE(waitUntil([&] {
    return root.location().starts_with("/projects/") && root.location().size() > 10;
  })) << root.location();
  EXPECT_EQ(picks, 1);
  const std::string project = root.location();

  // The project screen: the palette opens there too.
  paletteOpensAndCloses("the project screen");

  // Once the source is read (no sound: nothing to transcribe), its card's
  // button makes clips; the whole video goes to the editor.
  Gtk::Button* makeClips = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto footers = testing::findWidgets<AssetTranscriptionStatus>(root);
        makeClips = footers.empty() ? nullptr : footers.front()->button();
        return makeClips && makeClips->get_mapped();
      },
      60'000))
      << "no source card offered to make clips";
  ASSERT_TRUE(tabUntil(is(*makeClips))) << "Make clips took no focus";
  tapKey(window(), GDK_KEY_Return);
  CutModeDialog* modes = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (modes = visibleWindow<CutModeDialog>()) != nullptr; }));
  modes->present();
  ASSERT_TRUE(tabUntil(*modes, is(modes->optionButton(CutMode::whole))))
      << "the whole video option took no focus";
  tapKey(*modes, GDK_KEY_Return);
  ASSERT_TRUE(waitUntil([&] {
    return root.location().starts_with(project + "/reels/") && root.location().ends_with("/edit");
  })) << root.location();

  // The editor: once the reel is loaded, Ctrl+E opens the export dialog;
  // Export (the default answer) queues the render.
  ASSERT_TRUE(waitUntil([&] {
    const auto screens = testing::findWidgets<ReelEditorScreen>(root);
    return !screens.empty() && screens.front()->shortcutsScope() != nullptr;
  }));
  window().present();
  settle();
  tapKey(window(), GDK_KEY_e, GDK_CONTROL_MASK);
  ExportDialog* exportDialog = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (exportDialog = visibleWindow<ExportDialog>()) != nullptr; }))
      << "Ctrl+E opened no export dialog";
  exportDialog->present();
  ASSERT_TRUE(tabUntil(*exportDialog, is(exportDialog->confirmButton()))) << "Export took no focus";
  tapKey(*exportDialog, GDK_KEY_Return);
  ASSERT_TRUE(waitUntil([] { return visibleWindow<ExportDialog>() == nullptr; }));

  // FFmpeg writes the reel's video; the export is recorded with its file.
  std::vector<ExportRow> exports;
  ASSERT_TRUE(waitUntil(
      [&] {
        exports = container_->read(databaseProvider)->run([](DbSession& s) {
          return s.selectRows<ExportRow>();
        });
        return !exports.empty();
      },
      180'000))
      << "no export was recorded";
  ASSERT_TRUE(exports.front().localPath.has_value());
  EXPECT_GT(std::filesystem::file_size(*exports.front().localPath), 0u);
  std::vector<Job> renders;
  EXPECT_TRUE(waitUntil([&] {
    renders.clear();
    for (const auto& job : queue()->snapshots()) {
      if (job.kind == JobKind::render) renders.push_back(job);
    }
    return renders.size() == 1 && !isJobActive(renders.front());
  })) << renders.size();
  for (const auto& job : renders) {
    EXPECT_EQ(job.status, JobStatus::done) << job.error.value_or("");
  }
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
