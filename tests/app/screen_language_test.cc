// Every screen and dialog shows the texts of the program's language only:
// a widget that reads its texts before it has a parent, or from a fixed
// text, shows up here as another language's text for its message.

#include <gtest/gtest.h>
#include <gtkmm/dialog.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../core/db_test_support.h"
#include "account/ui/feedback_dialog.h"
#include "account/ui/schedule_post_dialog.h"
#include "ai/ui/reel_picker_dialog.h"
#include "app/reel_actions.h"
#include "app/ui/cut_mode_dialog.h"
#include "app/ui/licences_dialog.h"
#include "app/ui/project_backup_dialog.h"
#include "app/ui/project_dialogs.h"
#include "app/ui/reel_start_dialogs.h"
#include "app/ui/transcript_range_to_reel.h"
#include "app_root_fixture.h"
#include "clipper/ui/bulk_reel_dialog.h"
#include "controls/ui/app_shortcuts_scope.h"
#include "controls/ui/command_palette.h"
#include "controls/ui/confirm_dialog.h"
#include "controls/ui/shortcuts_dialog.h"
#include "controls/ui/text_input_dialog.h"
#include "core/db/db_session.h"
#include "foreign_texts.h"
#include "media/ui/import_source_dialog.h"
#include "media/ui/url_import_dialog.h"
#include "render/ui/export_dialog.h"
#include "render/ui/render_options_dialog.h"
#include "transcribe/whisper_model_facts.h"

namespace tandrel {
namespace {

using testing::findWidgetByName;
using testing::findWidgets;
using testing::foreignTexts;
using testing::sampleAsset;
using testing::sampleProject;
using testing::sampleReel;
using testing::sampleSegment;
using testing::saveScreenshot;
using testing::settle;
using testing::toplevelWindows;
using testing::waitUntil;

// A project with two analysed sources and a reel of one segment; names that
// are no catalogue text.
std::filesystem::path languageWalkDatabase(const std::filesystem::path& folder) {
  // The data is written to a file before the program starts; only the path is returned, and the
  // test passes it to startWith as the database to open.
  const auto path = folder / "walk.sqlite";
  auto db = AppDatabase::open(path);
  db->run([](DbSession& s) {
    Project project = sampleProject("p1");
    project.name = "Harbour walk 7";
    s.insert(project);
    for (const char* id : {"a1", "a2"}) {
      MediaAsset asset = sampleAsset(id, "p1");
      asset.title = std::string("Pier take ") + id;
      asset.localPath = std::string("/m/") + id + ".mp4";
      asset.durationMs = 10'000;
      asset.proxyPath.reset();
      s.insert(asset);
    }
    ReelRow reel = sampleReel("r1", "p1");
    reel.title = "Ferry cut 3";
    s.insert(reel);
    // Inserted last because it refers to r1 and a1, which must exist by then. Its range of 1'000
    // to 4'000 lies inside the asset's 10'000 ms.
    s.insert(sampleSegment("s1", "r1", "a1", 0, 1'000, 4'000));
  });
  return path;
}

// A language and the window size the screens are looked at.
struct LanguageAndSize {
  const char* language;
  int width;
  int height;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LanguageAndSize. A failure then names its parameter as "ar at 1100x700" and not as raw bytes.
void PrintTo(const LanguageAndSize& value, std::ostream* out) {
  *out << value.language << " at " << value.width << "x" << value.height;
}

// The quick clip example shows the format's own keywords ("Hook", "Clip 1"),
// which read the same in every language.
const std::vector<std::string> kFormatClasses{"quick-clip-hint"};

// The speech models' names ("Medium") are names, not words of the catalogue.
std::vector<std::string> modelNames() {
  std::vector<std::string> names;
  for (const auto model : {WhisperModel::base, WhisperModel::small, WhisperModel::medium}) {
    names.emplace_back(whisperModelFacts(model).label);
  }
  return names;
}

// Joins the fixture that starts the whole program with a language and size parameter. The same
// parameter sets the program's locale and the texts it is checked against, so the two can't drift
// apart.
class ScreenLanguageTest : public testing::AppRootTest,
                           public ::testing::WithParamInterface<LanguageAndSize> {
 protected:
  // The texts of every window the action opened, then those windows closed;
  // each is saved as a screenshot with the name first.
  std::vector<std::string> problemsOfOpenedWindows(const std::string& name,
                                                   const std::function<void()>& open) {
    // Windows already visible, the main window among them, are remembered so that they are neither
    // checked nor closed as if the action had opened them.
    std::set<Gtk::Window*> before;
    for (auto* window : toplevelWindows()) {
      if (window->get_visible()) before.insert(window);
    }
    open();
    std::vector<Gtk::Window*> opened;
    // The list is rebuilt on each poll, so a window that vanished between two polls leaves no
    // stale pointer behind. Being visible is not enough: the window must also be mapped before its
    // content is looked at and drawn.
    waitUntil([&] {
      opened.clear();
      for (auto* window : toplevelWindows()) {
        if (window->get_visible() && !before.count(window) && window->get_mapped()) {
          opened.push_back(window);
        }
      }
      return !opened.empty();
    });
    settle();
    std::vector<std::string> problems;
    // Reported as a problem of its own, because an opener that shows nothing would otherwise have
    // no foreign texts and pass.
    if (opened.empty()) return {"no window opened"};
    // The first window's screenshot carries the plain name and later ones get their index:
    // "dialog_en_1100_export.png", then "dialog_en_1100_export_1.png".
    for (std::size_t i = 0; i < opened.size(); ++i) {
      for (auto& p : foreignTexts(*opened[i], texts(), kFormatClasses, modelNames())) {
        problems.push_back(std::move(p));
      }
      saveScreenshot(*opened[i], std::filesystem::current_path() / "artifacts" /
                                     (name + (i ? "_" + std::to_string(i) : "") + ".png"));
    }
    for (auto* window : opened) {
      // A dialog gets the response that closing it from its title bar would send, so its own
      // response handling runs. Other windows have no such response and are just hidden.
      if (auto* dialog = dynamic_cast<Gtk::Dialog*>(window)) {
        dialog->response(Gtk::RESPONSE_DELETE_EVENT);
      } else {
        window->hide();
      }
    }
    // Lets the closing finish before the next call takes its set of visible windows; one still
    // visible then would count as an old window.
    settle();
    return problems;
  }

  // Made from the test parameter and not from the running program, so a program that ignored its
  // locale setting would be caught.
  AppLocalizations texts() const { return AppLocalizations::forLocale(GetParam().language); }
};

// Starts the program once, walks through the screens, then opens the dialogs over the project
// screen. Text and layout problems are added as non-fatal failures so one run lists them all; a
// screen that never appears ends the test at once.
TEST_P(ScreenLanguageTest, EveryScreenAndDialogShowsOnlyItsLanguage) {
  const char* language = GetParam().language;
  const int width = GetParam().width;
  const int height = GetParam().height;
  std::vector<ProviderOverride> more;
  more.push_back(messengerProvider.overrideWithValue(&messenger_));
  auto& root = startWith(
      {.settings = {{"locale", language}, {"onboarding_done", "true"}, {"setup_done", "true"}},
       .more = std::move(more),
       .database = languageWalkDatabase(dir_.path())});
  // Navigation has to wait for this stage. The two "done" settings stored above are there so that
  // startup gets to the app without stopping at the first-run steps.
  testing::waitForStartup([&] { return root.gate().stage() == StartupStage::app; },
                          "the app stage");
  window_.window().resize(width, height);

  struct Screen {
    std::string location;
    std::string pageName;
  };
  const Screen screens[] = {
      {"/projects", "project-list-screen"},
      {"/projects/p1", "project-screen"},
      {"/projects/p1/assets/a1", "asset-screen"},
      {"/projects/p1/reels/r1?asset=a1", "source-a1"},
      {"/projects/p1/reels/r1/edit", "editor-scope"},
      {"/jobs", "jobs-screen"},
      {"/exports", "exports-screen"},
      {"/schedule", "schedule-screen"},
      {"/settings", "settings-screen"},
      {"/account", "account-page"},
      {"/news", "news-page"},
      {"/about", "about-page"},
  };
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.location);
    root.go(screen.location);
    // The result is kept rather than asserted at once, so that a missing screen can first leave a
    // screenshot and name the editor state that is showing in its place.
    const bool shown =
        waitUntil([&] { return findWidgetByName(root, screen.pageName) != nullptr; });
    if (!shown) {
      window_.screenshot(std::string("screen_missing_") + language + "_" + screen.pageName);
      for (const char* other : {"editor-load-error", "editor-not-found", "editor-loading"}) {
        if (auto* w = findWidgetByName(root, other); w && w->get_mapped()) ADD_FAILURE() << other;
      }
    }
    ASSERT_TRUE(shown);
    settle();
    for (const auto& problem :
         foreignTexts(window_.window(), texts(), kFormatClasses, modelNames())) {
      ADD_FAILURE() << problem;
    }
    // A screen's natural size never grows the window, and the screen fits
    // its place without scrolling sideways.
    EXPECT_LE(window_.window().get_allocated_width(), width) << "the screen widened the window";
    if (auto* frame = dynamic_cast<Gtk::ScrolledWindow*>(findWidgetByName(root, "page-frame"))) {
      // The upper value is the width of the content and the page size is the part in view. Content
      // of 1'150 in a view of 1'100 would leave 50 to scroll and fail.
      const auto sideways = frame->get_hadjustment();
      EXPECT_LE(sideways->get_upper(), sideways->get_page_size())
          << "the screen scrolls sideways in " << frame->get_allocated_width() << " px";
    } else {
      ADD_FAILURE() << "no page frame";
    }
    // The width is part of the name because each language runs at two sizes, and the second run
    // would otherwise write over the first one's picture.
    window_.screenshot(std::string("screen_") + language + "_" + std::to_string(width) + "_" +
                       screen.pageName);
  }

  // The dialogs, opened over the last screen as the screens open them.
  root.go("/projects/p1");
  ASSERT_TRUE(waitUntil([&] { return findWidgetByName(root, "project-screen") != nullptr; }));
  // A reference into the screen now showing. The openers below use it as their context, so the
  // test must not navigate away until the last dialog has closed.
  Gtk::Widget& context = *findWidgetByName(root, "project-screen");
  Container& container = *container_;
  // These objects repeat the ids and names stored by languageWalkDatabase, so that a dialog given
  // an object and one reading the database speak of the same project, source and reel. The names
  // must likewise match no catalogue text.
  Project project = sampleProject("p1");
  project.name = "Harbour walk 7";
  MediaAsset asset = sampleAsset("a1", "p1");
  asset.title = "Pier take a1";
  asset.durationMs = 10'000;
  ReelRow reelRow = sampleReel("r1", "p1");
  reelRow.title = "Ferry cut 3";
  Reel reel;
  reel.id = "r1";
  reel.projectId = "p1";
  reel.title = "Ferry cut 3";
  reel =
      reel.withSegments({ReelSegment{.id = "s1", .assetId = "a1", .startMs = 0, .endMs = 3'000}});
  ReelSummary summary;
  summary.id = "r1";
  summary.title = "Ferry cut 3";
  summary.segmentCount = 1;
  const auto t = texts();

  struct Opener {
    const char* name;
    // The openers capture the locals above by reference, so they may run only inside this test
    // body, as the loop below does.
    std::function<void()> open;
  };
  // Each dialog shown as the program shows it (show_all where it does), so
  // its whole content is checked.
  const Opener dialogs[] = {
      {"confirm",
       [&] { showConfirmDialog(context, t.deleteTemplate(), t.rename(), t.deleteSchedule(), {}); }},
      {"text input", [&] { showTextInputDialog(context, t.newProject(), [](auto) {}); }},
      {"shortcuts", [&] { showShortcutsDialog(context); }},
      {"import source", [&] { chooseImportSource(context, container, project, [] {}); }},
      {"link import", [&] { openUrlImport(context, container, project); }},
      {"licences", [&] { showLicencesDialog(context, container); }},
      {"feedback", [&] { showFeedbackDialog(context, container); }},
      {"start choice", [&] { showStartChoiceDialog(context, container, asset, [](auto) {}); }},
      {"new reel", [&] { showNewReelDialog(context, "Ferry cut 4", [](auto) {}); }},
      {"delete project",
       [&] { (new DeleteProjectDialog(context, project, [](auto) {}))->show_all(); }},
      {"project backups",
       [&] {
         (new ProjectBackupDialog(context, {{"b1", "project.json", std::nullopt}}, [](auto) {
         }))->show();
       }},
      {"bulk reels",
       [&] { showBulkReelDialog(context, {asset}, 1, defaultReelTitle, [](auto) {}); }},
      {"schedule post", [&] { showSchedulePostDialog(context, container, reelRow); }},
      {"daily schedule", [&] { showDailyScheduleDialog(context, container, {reelRow}); }},
      {"export", [&] { showExportDialog(context, container, {reel}); }},
      {"render options",
       [&] {
         (new RenderOptionsDialog(context, ReelAspect::portrait9x16, RenderOptions{}, [](auto) {
         }))->show_all();
       }},
      {"reel picker", [&] { showReelPickerDialog(context, {summary}, [](auto) {}); }},
      {"reel choice",
       [&] {
         (new ReelChoiceDialog(context, t.clip() + " 0:01 – 0:04", {summary}, [](auto) {
         }))->show_all();
       }},
  };
  // The dialogs run one after another, each closed before the next opens, so a reported text
  // belongs to the dialog named in the trace.
  for (const auto& dialog : dialogs) {
    SCOPED_TRACE(dialog.name);
    std::string name =
        std::string("dialog_") + language + "_" + std::to_string(width) + "_" + dialog.name;
    // Spaces are replaced because the name becomes a file name: "start choice" in Arabic at 1100
    // gives "dialog_ar_1100_start_choice".
    std::replace(name.begin(), name.end(), ' ', '_');
    for (const auto& problem : problemsOfOpenedWindows(name, dialog.open)) {
      ADD_FAILURE() << problem;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ScreenLanguageTest,
    ::testing::Values(LanguageAndSize{"en", 1100, 700}, LanguageAndSize{"ar", 1100, 700},
                      LanguageAndSize{"zh", 1100, 700}, LanguageAndSize{"en", 1920, 1200},
                      LanguageAndSize{"ar", 1920, 1200}, LanguageAndSize{"zh", 1920, 1200}),
    [](const auto& info) {
      // Names must be unique within the suite and hold only letters, digits and underscores. The
      // language alone would repeat, as each one comes at two widths, so the width is added:
      // "en1100" and "en1920".
      return std::string(info.param.language) + std::to_string(info.param.width);
    });

}  // namespace
}  // namespace tandrel
