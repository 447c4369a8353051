#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>

#include <array>
#include <chrono>
#include <cstring>
#include <regex>
#include <thread>

#include "core/logging.h"
#include "support/private_bus.h"
#include "support/test_support.h"
#include "support/ui/x11_process.h"

namespace tandrel {
namespace {

using testing::TestProcess;

const std::string kRunner = std::string(TANDREL_BUNDLE_DIR) + "/tandrel";

// Starts the bundle's runner with a private home; the data folder is then
// <home>/data/com.osterlin.tandrel.
class RunnerProcessTest : public ::testing::Test {
 protected:
  std::unique_ptr<TestProcess> start(
      std::vector<std::string> arguments, const std::string& program = kRunner,
      std::map<std::string, std::string> environment = {},
      const std::optional<std::filesystem::path>& standardOutput = std::nullopt) {
    arguments.insert(arguments.begin(), program);
    environment["HOME"] = home.path().string();
    environment["XDG_DATA_HOME"] = (home / "data").string();
    return std::make_unique<TestProcess>(arguments, environment, standardOutput);
  }
  std::string log() const {
    const auto logs = home.path() / "data" / "com.osterlin.tandrel" / "logs";
    std::string all;
    if (!std::filesystem::is_directory(logs)) return all;
    for (const auto& entry : std::filesystem::directory_iterator(logs)) {
      if (entry.path().extension() == ".log") all += testing::readFile(entry.path());
    }
    return all;
  }
  // A later start: the start-up stages passed (the flags in a settings table
  // that the runner's schema keeps) and every program and a model in place,
  // so the window shows the routed page.
  std::map<std::string, std::string> passStartupGate() const {
    const auto data = home.path() / "data" / "com.osterlin.tandrel";
    std::filesystem::create_directories(data / "models");
    testing::writeFile(data / "models" / "ggml-base.bin", "");
    std::filesystem::resize_file(data / "models" / "ggml-base.bin", 2 << 20);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open((data / "tandrel.sqlite").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE settings (key TEXT NOT NULL, value TEXT NOT NULL, "
                           "PRIMARY KEY (key));"
                           "INSERT INTO settings VALUES ('language_chosen', 'true'), "
                           "('onboarding_done', 'true'), ('setup_done', 'true');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string fakes = std::string(TANDREL_FIXTURES_DIR) + "/bin/";
    return {{"TANDREL_FFMPEG", "/usr/bin/ffmpeg"},
            {"TANDREL_FFPROBE", "/usr/bin/ffprobe"},
            {"TANDREL_WHISPER", fakes + "whisper-cli"},
            {"TANDREL_YTDLP", fakes + "yt-dlp"}};
  }
  static bool hasProperty(const std::string& window, const std::string& atom) {
    const std::string line = testing::windowProperty(window, atom);
    return line.find("not found") == std::string::npos &&
           line.find("no such atom") == std::string::npos;
  }

  testing::TempDir home;
};

TEST_F(RunnerProcessTest, ShowsThePlainTitledMainWindowAndLogsTheStart) {
  auto runner = start({}, kRunner, passStartupGate());
  const auto window = testing::waitForVisibleWindow(runner->pid());
  ASSERT_TRUE(window) << "no window was shown";

  const auto geometry = testing::windowGeometry(*window);
  EXPECT_EQ(geometry.width, 1360);
  EXPECT_EQ(geometry.height, 860);
  const auto root = testing::windowGeometry("root");
  EXPECT_EQ(geometry.x, (root.width - 1360) / 2);
  EXPECT_EQ(geometry.y, (root.height - 860) / 2);

  // No window manager runs under Xvfb: the plain title, and no header bar
  // (which would turn the system decorations off through _MOTIF_WM_HINTS).
  EXPECT_EQ(testing::windowProperty(*window, "WM_NAME"), "WM_NAME(STRING) = \"Quorvel\"");
  EXPECT_FALSE(hasProperty(*window, "_MOTIF_WM_HINTS"));
  EXPECT_TRUE(hasProperty(*window, "_NET_WM_ICON")) << "the icon beside the runner was not set";
  EXPECT_NE(testing::windowProperty(*window, "WM_NORMAL_HINTS").find("minimum size: 1100 by 700"),
            std::string::npos);

  // The theme's page background, #0E0E11, at mid-height near the right edge
  // (the start page's welcome cards fill the centre). The server holds
  // black until the first frame is drawn, and another test's short-lived
  // window may cover the point for a moment: look again until it shows.
  const auto shot = home / "window.png";
  std::array<int, 3> centreColour{};
  const auto readCentre = [&] {
    testing::screenshotWindow(*window, shot);
    GdkPixbuf* image = gdk_pixbuf_new_from_file(shot.c_str(), nullptr);
    if (image == nullptr) return false;
    EXPECT_EQ(gdk_pixbuf_get_width(image), 1360);
    const guchar* centre =
        gdk_pixbuf_get_pixels(image) +
        std::ptrdiff_t(gdk_pixbuf_get_height(image) / 2) * gdk_pixbuf_get_rowstride(image) +
        std::ptrdiff_t(gdk_pixbuf_get_width(image) - 60) * gdk_pixbuf_get_n_channels(image);
    centreColour = {centre[0], centre[1], centre[2]};
    g_object_unref(image);
    return centreColour == std::array<int, 3>{0x0E, 0x0E, 0x11};
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!readCentre() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(centreColour, (std::array<int, 3>{0x0E, 0x0E, 0x11}));

  EXPECT_EQ(runner->terminate(), 0) << "a termination request did not end the run cleanly";
  const std::string text = log();
  EXPECT_TRUE(
      std::regex_search(text, std::regex(R"(^\S+ INFO    main: Quorvel starting, data dir )" +
                                         home.path().string() + "/data/com.osterlin.tandrel\n")))
      << text;
}

// No StatusNotifier host runs under Xvfb: a hidden start would leave no way
// to the window, so it is shown, and closing it quits the session cleanly.
TEST_F(RunnerProcessTest, AHiddenStartWithoutATrayShowsTheWindowAndClosingQuits) {
  auto runner = start({"--hidden"});
  const auto window = testing::waitForVisibleWindow(runner->pid());
  ASSERT_TRUE(window) << log();
  const auto dataDir = home.path() / "data" / "com.osterlin.tandrel";
  EXPECT_TRUE(std::filesystem::exists(dataDir / "session.lock"));

  testing::requestWindowClose(*window);
  EXPECT_EQ(runner->waitForExit(60000), 0) << "closing without a tray did not quit";
  EXPECT_FALSE(std::filesystem::exists(dataDir / "session.lock"));
  EXPECT_NE(log().find(" WARNING Desktop: tray unavailable"), std::string::npos) << log();
}

// Starts on two data folders are two processes with their own windows.
TEST_F(RunnerProcessTest, StartsOnTwoDataFoldersAreTwoProcessesWithTheirOwnWindows) {
  auto first = start({});
  testing::TempDir otherHome;
  auto second = std::make_unique<TestProcess>(
      std::vector<std::string>{kRunner},
      std::map<std::string, std::string>{{"HOME", otherHome.path().string()},
                                         {"XDG_DATA_HOME", (otherHome / "data").string()}});
  const auto firstWindow = testing::waitForVisibleWindow(first->pid());
  const auto secondWindow = testing::waitForVisibleWindow(second->pid());
  ASSERT_TRUE(firstWindow && secondWindow);
  EXPECT_NE(*firstWindow, *secondWindow);
  EXPECT_FALSE(first->waitForExit(0)) << "the first process ended";
  EXPECT_FALSE(second->waitForExit(0)) << "the second process ended";
}

// A second start on the same data folder never runs beside the first: over
// a session bus it hands over to the running copy (which shows its window)
// and ends; without one, the folder's lock refuses it.
TEST_F(RunnerProcessTest, ASecondStartOnTheSameDataFolderEndsAndTheFirstKeepsRunning) {
  testing::PrivateBus bus;
  for (const bool withBus : {true, false}) {
    SCOPED_TRACE(withBus ? "session bus" : "no session bus");
    const std::string address = withBus ? bus.address() : "unix:path=/nonexistent/bus";
    auto first = start({}, kRunner, {{"DBUS_SESSION_BUS_ADDRESS", address}});
    const auto window = testing::waitForVisibleWindow(first->pid());
    ASSERT_TRUE(window) << log();
    auto second = start({}, kRunner, {{"DBUS_SESSION_BUS_ADDRESS", address}});
    EXPECT_EQ(second->waitForExit(60000), withBus ? 0 : 1);
    EXPECT_TRUE(testing::visibleWindowsOf(second->pid()).empty());
    EXPECT_FALSE(first->waitForExit(0)) << "the first process ended";
    EXPECT_EQ(testing::visibleWindowsOf(first->pid()), std::vector<std::string>{*window});
    EXPECT_EQ(first->terminate(), 0);
  }
}

// A termination signal ends the run as closing the window does: the
// session is marked closed, so the next start sees no crash. SIGKILL stays
// a crash.
TEST_F(RunnerProcessTest, TerminationSignalsQuitNormallyAndOnlyAKillLeavesACrash) {
  const auto lock = home.path() / "data" / "com.osterlin.tandrel" / "session.lock";
  const auto environment = passStartupGate();
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    auto runner = start({}, kRunner, environment);
    ASSERT_TRUE(testing::waitForVisibleWindow(runner->pid())) << log();
    ASSERT_TRUE(std::filesystem::exists(lock));
    ::kill(runner->pid(), signal);
    const auto status = runner->waitForExit(60000);
    ASSERT_TRUE(status);
    if (signal == SIGKILL) {
      EXPECT_EQ(*status, 128 + SIGKILL);
      EXPECT_TRUE(std::filesystem::exists(lock));
    } else {
      EXPECT_EQ(*status, 0);
      EXPECT_FALSE(std::filesystem::exists(lock)) << "the session was left open";
    }
  }
}

TEST_F(RunnerProcessTest, StartsNormallyWithoutAnIconFile) {
  // A copy of the bundle without data/app_icon.png.
  const auto bundle = home / "bundle";
  std::filesystem::create_directories(bundle / "data");
  std::filesystem::copy_file(kRunner, bundle / "tandrel");
  std::filesystem::create_directory_symlink(std::string(TANDREL_BUNDLE_DIR) + "/lib",
                                            bundle / "lib");
  std::filesystem::create_directory_symlink(std::string(TANDREL_BUNDLE_DIR) + "/data/assets",
                                            bundle / "data" / "assets");
  auto runner = start({}, (bundle / "tandrel").string());
  const auto window = testing::waitForVisibleWindow(runner->pid());
  ASSERT_TRUE(window);
  EXPECT_EQ(testing::windowGeometry(*window).width, 1360);
  EXPECT_FALSE(hasProperty(*window, "_NET_WM_ICON"));
}

TEST_F(RunnerProcessTest, AFailedStartShowsAnErrorAndExitsWithStatusOne) {
  testing::writeFile(home / "data", "a file where the data folder should go");
  auto runner = start({});
  const auto dialog = testing::waitForVisibleWindow(runner->pid());
  ASSERT_TRUE(dialog) << "no error was shown";
  EXPECT_EQ(testing::windowProperty(*dialog, "WM_NAME"), "WM_NAME(STRING) = \"Quorvel\"");
  EXPECT_LT(testing::windowGeometry(*dialog).width, 1360);
  EXPECT_FALSE(runner->waitForExit(200)) << "ended before the user saw the error";

  testing::requestWindowClose(*dialog);
  EXPECT_EQ(runner->waitForExit(60000), 1);
}

// The player's library is loaded while the window is prepared; when it is
// missing, the start explains what to install and ends before anything is
// created, like any failed start.
TEST_F(RunnerProcessTest, WithoutThePlayerLibraryExplainsWhatToInstallAndExitsWithStatusOne) {
  std::filesystem::create_directory(home / "empty");
  const auto output = home / "output.txt";
  auto runner =
      start({}, kRunner, {{"TANDREL_LIBMPV", (home / "empty" / "libmpv.so.2").string()}}, output);
  const auto dialog = testing::waitForVisibleWindow(runner->pid());
  ASSERT_TRUE(dialog) << "no error was shown";
  EXPECT_LT(testing::windowGeometry(*dialog).width, 1360);
  testing::requestWindowClose(*dialog);
  EXPECT_EQ(runner->waitForExit(60000), 1);

  const std::string printed = testing::readFile(output);
  EXPECT_NE(printed.find("Quorvel needs libmpv, which could not be loaded:\n" +
                         (home / "empty" / "libmpv.so.2").string()),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("\"sudo apt install libmpv2\""), std::string::npos) << printed;
  EXPECT_FALSE(std::filesystem::exists(home / "data" / "com.osterlin.tandrel"))
      << "the start went on past the player library";
}

}  // namespace
}  // namespace tandrel
