/*
 * Checks the plain helpers behind a project list: filtering and sorting, picking media files and
 * naming a project after one, relative ages, avatar initials and colours, and backup times. The
 * tests pass values straight to a function and compare the result, without a window, a database or
 * files on disk. projectNamed and idsOf keep the sort tables short, and localTime builds moments
 * from local clock fields so that the expected dates do not depend on the machine's time zone.
 */
#include "app/project_list.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/avatar_text.h"
#include "app/project_restore.h"
#include "app/relative_age.h"
#include "core/app_failure.h"
#include "l10n/app_localizations.h"

namespace tandrel {
namespace {

Project projectNamed(std::string id, std::string name, int64_t updated = 0, int64_t created = 0) {
  Project p;
  p.id = std::move(id);
  p.name = std::move(name);
  p.updatedAt = DateTime::fromSeconds(updated);
  p.createdAt = DateTime::fromSeconds(created);
  return p;
}

std::vector<std::string> idsOf(const std::vector<Project>& projects) {
  std::vector<std::string> ids;
  for (const auto& p : projects) ids.push_back(p.id);
  return ids;
}

TEST(FilterAndSortProjects, FiltersByLowerCaseNameAndSortsWithIdTies) {
  const std::vector<Project> projects{
      projectNamed("p1", "road trip", 10, 3), projectNamed("p2", "Banana", 30, 1),
      projectNamed("p3", "apple", 20, 2),     projectNamed("p4", "Été", 20, 2),
      projectNamed("p0", "banana", 30, 1),
  };
  struct Case {
    std::string query;
    ProjectSort sort;
    std::vector<std::string> ids;
  };
  // Blank queries, also ones made of spaces and tabs, keep the whole list. Times sort newest first
  // and equal keys fall back to the id: p0 and p2 share 30, so p0 leads. By name they tie as well,
  // since case is ignored, and "Été" comes after the plain ASCII names.
  const std::vector<Case> cases{
      {"  \t ", ProjectSort::updated, {"p0", "p2", "p3", "p4", "p1"}},
      {"TRIP", ProjectSort::updated, {"p1"}},
      {"é", ProjectSort::updated, {"p4"}},
      {" É ", ProjectSort::name, {"p4"}},
      {"", ProjectSort::name, {"p3", "p0", "p2", "p1", "p4"}},
      {"", ProjectSort::created, {"p1", "p3", "p4", "p0", "p2"}},
      {"an", ProjectSort::updated, {"p0", "p2"}},
      {"zzz", ProjectSort::name, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(idsOf(filterAndSortProjects(projects, c.query, c.sort)), c.ids)
        << "query '" << c.query << "' sort " << textOf(c.sort);
  }
}

TEST(FilterAndSortProjects, SortTextForms) {
  for (const auto sort : {ProjectSort::updated, ProjectSort::name, ProjectSort::created}) {
    EXPECT_EQ(projectSortNamed(textOf(sort)), sort);
  }
  EXPECT_EQ(textOf(ProjectSort::created), "ProjectSort.created");
  // The short form has no "ProjectSort." prefix and is therefore refused.
  EXPECT_EQ(projectSortNamed("name"), std::nullopt);
}

TEST(ProjectsFromFiles, KeepsMediaByExtensionAndNamesAfterTheFirst) {
  // The folder named v.mp4 shows that the extension is taken from the last path component, and MP4
  // and Flac that its case does not matter.
  EXPECT_EQ(supportedMediaPaths({"/v/notes.txt", "/v/a.MP4", "/v/photo.png", "/v.mp4/readme",
                                 "/v/b.mov", "/v/voice.Flac"}),
            (std::vector<std::string>{"/v/a.MP4", "/v/b.mov", "/v/voice.Flac"}));
  EXPECT_EQ(projectNameFromPath("/v/a.MP4"), "a");
  // Just the last extension goes; earlier dots belong to the name.
  EXPECT_EQ(projectNameFromPath("/v/my.holiday.mov"), "my.holiday");
}

DateTime localTime(int year, int month, int day, int hour, int minute) {
  GDateTime* t = g_date_time_new_local(year, month, day, hour, minute, 0);
  const auto seconds = g_date_time_to_unix(t);
  g_date_time_unref(t);
  return DateTime::fromSeconds(seconds);
}

TEST(FormatRelativeAge, CountsWholeUnitsThenGivesTheDate) {
  const auto texts = AppLocalizations::forLocale("en");
  const DateTime t = localTime(2026, 3, 5, 12, 0);
  const auto after = [&](int64_t seconds) {
    return DateTime{t.sinceEpoch + std::chrono::seconds(seconds)};
  };
  // Units are rounded down: 3599 s is 59 minutes, and 29 days and an hour is 29 days. From 30 days
  // on the date is given, day first. A negative age, from a clock set back, reads as just now.
  const std::vector<std::pair<int64_t, std::string>> cases{
      {0, texts.justNow()},
      {59, texts.justNow()},
      {60, texts.minutesAgo(1)},
      {3599, texts.minutesAgo(59)},
      {23 * 3600 + 59 * 60, texts.hoursAgo(23)},
      {29 * 86400 + 3600, texts.daysAgo(29)},
      {30 * 86400, "5/3/2026"},
      {-3600, texts.justNow()},
  };
  for (const auto& [elapsed, text] : cases) {
    EXPECT_EQ(formatRelativeAge(texts, t, after(elapsed)), text) << elapsed << " s";
  }
}

TEST(ProjectAvatarText, InitialAndStableColour) {
  EXPECT_EQ(avatarInitial(""), "?");
  EXPECT_EQ(avatarInitial("road trip"), "R");
  EXPECT_EQ(avatarInitial("étoile"), "É");
  // A base letter with a combining mark stays one character.
  EXPECT_EQ(avatarInitial("e\xCC\x81t\xC3\xA9"), "E\xCC\x81");
  EXPECT_EQ(avatarPaletteIndex("Trip", 3), avatarPaletteIndex("Trip", 3));
  // Eight names over three colours must hit at least two of them, so an index that ignores the
  // name fails.
  std::set<std::size_t> seen;
  for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
    seen.insert(avatarPaletteIndex(name, 3));
    EXPECT_LT(avatarPaletteIndex(name, 3), 3u);
  }
  EXPECT_GT(seen.size(), 1u);
}

TEST(ProjectRestoreText, BackupTimeInLocalTimeOrEmpty) {
  EXPECT_EQ(backupTimeText(std::nullopt), "");
  EXPECT_EQ(backupTimeText(localTime(2026, 3, 5, 14, 7)), "2026-03-05 14:07");
  auto utc = localTime(2026, 3, 5, 14, 7);
  // Same instant, but flagged as UTC: the text must still be in local time.
  utc.isUtc = true;
  EXPECT_EQ(backupTimeText(utc), "2026-03-05 14:07");
}

}  // namespace
}  // namespace tandrel
