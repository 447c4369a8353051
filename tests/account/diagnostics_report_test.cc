/*
 * Checks the text that buildDiagnosticsReport makes from a folder and a GTK version: two header
 * lines, then a log section and an error section, each present only if its file exists. Expected
 * texts are joined from header(), kLog and kError and compared whole in the table, so line breaks
 * count as well. The files of each case go into a fresh temporary folder.
 */
#include "account/diagnostics_report.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

std::string numbered(int from, int to, const std::string& end = "\n") {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + end;
  return text;
}

// Has no line end of its own, because kLog and kError bring the breaks that separate them from
// what comes before.
std::string header() {
  return std::string("Quorvel 1.0.4 ") + operatingSystemText() + "\nGTK 3.24.0";
}

const std::string kLog = "\n--- log (last 100 lines) ---\n";
const std::string kError = "\n\n--- last error (full stack trace) ---\n";

TEST(DiagnosticsReport, TakesTheNewestLogsTailAndTheLastError) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string expected;
  };
  // Of 250 lines the last 100 are 151 to 250. The final line end is removed because the report
  // drops it.
  const std::string last100 = [] {
    std::string t = numbered(151, 250);
    t.pop_back();
    return t;
  }();
  const std::vector<Case> cases = {
      {"newest by name",
       {{"tandrel-2026-01-01.log", "january\n"}, {"tandrel-2026-03-15.log", "march\n"}},
       header() + kLog + "march"},
      {"250 lines give 151-250",
       {{"tandrel-2026-03-15.log", numbered(1, 250)}},
       header() + kLog + last100},
      {"CR LF and CR end lines too",
       {{"tandrel-2026-03-15.log", numbered(1, 250, "\r\n")}},
       header() + kLog + last100},
      {"40 lines whole",
       {{"tandrel-2026-03-15.log", numbered(1, 40)}},
       header() + kLog +
           [] {
             std::string t = numbered(1, 40);
             t.pop_back();
             return t;
           }()},
      {"empty newest log", {{"tandrel-2026-03-15.log", ""}}, header() + kLog},
      {"other files are never the log",
       {{"other.log", "x"}, {"last_error.txt", "boom\n  at main"}},
       header() + kError + "boom\n  at main"},
      {"invalid UTF-8 repaired",
       {{"tandrel-2026-03-15.log", "run: caf\xE9.mp4\n"}},
       header() + kLog + "run: caf\xEF\xBF\xBD.mp4"},
      {"log and error",
       {{"tandrel-1.log", "a\n\nb"}, {"last_error.txt", "e"}},
       header() + kLog + "a\n\nb" + kError + "e"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    for (const auto& [name, text] : c.files) testing::writeFile(dir / name, text);
    EXPECT_EQ(buildDiagnosticsReport(dir.path(), "GTK 3.24.0"), c.expected) << c.name;
  }
}

TEST(DiagnosticsReport, LongLogIsReadFromItsEnd) {
  testing::TempDir dir;
  // Long lines over several read blocks, a CR LF pair split by a block edge.
  std::string text;
  const auto letter = [](int i) { return static_cast<char>('a' + i % 26); };
  // Makes about 917,000 bytes. The letter changes from line to line, so wrongly joined blocks
  // would show in the text.
  for (int i = 1; i <= 3000; ++i) {
    text += std::string(300, letter(i)) + std::to_string(i) + "\r\n";
  }
  testing::writeFile(dir / "tandrel-2026-03-15.log", text);
  const std::string report = buildDiagnosticsReport(dir.path(), "GTK 3.24.0");
  const auto log = report.substr(report.find(kLog) + kLog.size());
  // 100 lines have 99 breaks between them, and the first one kept is 3000 - 99 = 2901. Ending in
  // "3000" also shows that no CR is left over.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 99);
  EXPECT_TRUE(log.starts_with(std::string(300, letter(2901)) + "2901"));
  EXPECT_TRUE(log.ends_with("3000"));
}

TEST(DiagnosticsReport, NoFolderGivesTheTwoFirstLines) {
  // No folder given and a folder that does not exist must both give the bare header, without an
  // exception.
  EXPECT_EQ(buildDiagnosticsReport(std::nullopt, "GTK 3.24.0"), header());
  testing::TempDir dir;
  EXPECT_EQ(buildDiagnosticsReport(dir / "missing", "GTK 3.24.0"), header());
  EXPECT_TRUE(header().starts_with("Quorvel 1.0.4 linux "));
}

}  // namespace
}  // namespace tandrel
