/*
 * Tests the desktop file that starts the program at login: its text, its place, and how it is
 * written and removed. An AutostartEntry holds the program's path, the home folder and an optional
 * configuration folder; the text comes from the first, the place from the other two. Turning it on
 * writes the text there, turning it off deletes the file. The tests that write use temporary
 * folders, so the user's own entry stays as it is.
 */
#include "account/autostart_entry.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/app_failure.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file) {
  // Binary mode keeps the bytes as they are, so two readings can be compared exactly.
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Gives the line without its line feed. A text with no "Exec=" makes substr throw.
std::string execLine(const std::string& text) {
  const auto start = text.find("Exec=");
  return text.substr(start, text.find('\n', start) - start);
}

TEST(AutostartEntry, ExecLineQuotesAndEscapesThePath) {
  struct Case {
    std::string path;
    std::string exec;
  };
  // The path is escaped twice, for the quoted argument and then for the key file, which doubles
  // each backslash. So $ becomes \$ and then \\$, and one backslash becomes two and then four. A
  // percent sign is doubled because a single one starts a field code.
  const std::vector<Case> cases = {
      {"/opt/app dir/bin$1", R"(Exec="/opt/app dir/bin\\$1" --hidden)"},
      {"/opt/100%/tandrel", R"(Exec="/opt/100%%/tandrel" --hidden)"},
      {"/opt/a\"b`c/tandrel", R"(Exec="/opt/a\\"b\\`c/tandrel" --hidden)"},
      {"/opt/back\\slash", R"(Exec="/opt/back\\\\slash" --hidden)"},
  };
  for (const auto& c : cases) {
    AutostartEntry entry{c.path, "/home/u", std::nullopt};
    EXPECT_EQ(execLine(entry.text()), c.exec) << c.path;
  }
  AutostartEntry entry{"/usr/bin/tandrel", "/home/u", std::nullopt};
  // The text is fixed as a whole, key order and closing line feed included.
  EXPECT_EQ(entry.text(),
            "[Desktop Entry]\nType=Application\nName=Quorvel\n"
            "Exec=\"/usr/bin/tandrel\" --hidden\nIcon=com.osterlin.tandrel\n"
            "Terminal=false\nX-GNOME-Autostart-enabled=true\n");
  // A line feed in the path would add lines of its own to the entry.
  AutostartEntry injected{"/opt/x\nExec=evil", "/home/u", std::nullopt};
  EXPECT_THROW((void)injected.text(), FileSystemFailure);
}

// An empty configHome counts as missing and falls back to .config under home. If home is empty
// too, the path comes out relative.
TEST(AutostartEntry, FolderFollowsXdgConfigHomeThenHome) {
  EXPECT_EQ(AutostartEntry({"/x", "/home/u", "/cfg"}).file(),
            fs::path("/cfg/autostart/com.osterlin.tandrel.desktop"));
  EXPECT_EQ(AutostartEntry({"/x", "/home/u", ""}).file(),
            fs::path("/home/u/.config/autostart/com.osterlin.tandrel.desktop"));
  EXPECT_EQ(AutostartEntry({"/x", "/home/u", std::nullopt}).file(),
            fs::path("/home/u/.config/autostart/com.osterlin.tandrel.desktop"));
  EXPECT_EQ(AutostartEntry({"/x", "", ""}).file(),
            fs::path(".config/autostart/com.osterlin.tandrel.desktop"));
}

TEST(AutostartEntry, CurrentReadsTheEnvironment) {
  // Both variables are unset here; a missing HOME reads as "", while a missing XDG_CONFIG_HOME
  // stays nullopt.
  testing::ScopedEnv home("HOME", std::nullopt);
  testing::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  const AutostartEntry entry = AutostartEntry::current();
  EXPECT_EQ(entry.home, "");
  EXPECT_FALSE(entry.configHome);
  // The program found here is the running test itself, so its file must exist.
  EXPECT_TRUE(fs::path(entry.executable).is_absolute());
  EXPECT_TRUE(fs::exists(entry.executable));
}

TEST(AutostartEntry, WritesAParsableEntryAndRemovesIt) {
  testing::TempDir dir;
  // The home folder doesn't exist yet, so apply has to create the folders down to autostart.
  const AutostartEntry entry{"/opt/app dir/bin$1", (dir / "home").string(), std::nullopt};
  entry.apply(true);
  const fs::path file = dir / "home/.config/autostart/com.osterlin.tandrel.desktop";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(file.string() + ".part"));

  // The desktop reads the key file, then unquotes the Exec value: the path
  // comes back whole, blank, dollar, backslash and percent included.
  const std::string path = "/opt/a dir/b\\s$1%`\"x";
  // The path holds a backslash followed by s, which a key file reads as a blank unless the
  // backslash is escaped.
  AutostartEntry({path, entry.home, std::nullopt}).apply(true);
  GKeyFile* keys = g_key_file_new();
  GError* error = nullptr;
  ASSERT_TRUE(g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, &error));
  // This call undoes the key file's escaping, so \\$ is back to \$; the shell parser below undoes
  // the quoting.
  gchar* exec = g_key_file_get_string(keys, "Desktop Entry", "Exec", nullptr);
  ASSERT_NE(exec, nullptr);
  // Field codes: "%%" stands for "%".
  std::string command(exec);
  g_free(exec);
  g_key_file_free(keys);
  // Erases one sign of each pair and moves past the one kept, so "%%%%" becomes "%%" and not "%".
  for (std::size_t at = command.find("%%"); at != std::string::npos;
       at = command.find("%%", at + 1)) {
    command.erase(at, 1);
  }
  gchar** argv = nullptr;
  ASSERT_TRUE(g_shell_parse_argv(command.c_str(), nullptr, &argv, nullptr));
  ASSERT_NE(argv[0], nullptr);
  EXPECT_EQ(std::string(argv[0]), path);
  EXPECT_STREQ(argv[1], "--hidden");
  g_strfreev(argv);

  // Writing again replaces the entry.
  AutostartEntry({"/usr/bin/tandrel", entry.home, std::nullopt}).apply(true);
  EXPECT_NE(readAll(file).find("Exec=\"/usr/bin/tandrel\""), std::string::npos);

  // Removal goes by the file's place alone: the entry was last written for another program path,
  // and it is deleted all the same.
  entry.apply(false);
  EXPECT_FALSE(fs::exists(file));
  // Already gone (deleted by hand): turning off still succeeds.
  EXPECT_NO_THROW(entry.apply(false));
}

TEST(AutostartEntry, FailuresLeaveTheOldEntryWhole) {
  testing::TempDir dir;
  const AutostartEntry entry{"/usr/bin/tandrel", "", (dir / "cfg").string()};
  entry.apply(true);
  const std::string before = readAll(entry.file());
  // The messages compared below are English, so the language is set before any failure is raised.
  setCurrentTexts(AppLocalizations::forLocale("en"));
  auto messageOf = [](const AutostartEntry& entry, bool on) -> std::string {
    // Another kind of exception isn't caught here and fails the test.
    try {
      entry.apply(on);
    } catch (const FileSystemFailure& failure) {
      return failure.message();
    }
    return "no failure";
  };
  // The control character shows escaped, never raw.
  EXPECT_EQ(messageOf({"/opt/x\rExec=y", "", entry.configHome}, true),
            "The program's path contains a control character, so it can't start at login: "
            "/opt/x\\rExec=y");
  // The refused entry has the same configHome and so the same file, which must be left as it was.
  EXPECT_EQ(readAll(entry.file()), before);

  // A file where the folder "autostart" belongs: nothing can be written.
  testing::writeFile(dir / "blocked/autostart", "");
  const AutostartEntry blocked{"/usr/bin/tandrel", "", (dir / "blocked").string()};
  // Removal has to fail too: a file in the folder's place is reported, unlike an entry that is
  // simply gone.
  for (bool on : {true, false}) {
    const std::string message = messageOf(blocked, on);
    EXPECT_TRUE(message.starts_with("Couldn't change the login start-up entry " +
                                    (dir / "blocked/autostart").string()))
        << message;
  }
}

}  // namespace
}  // namespace tandrel
