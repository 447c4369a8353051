/*
 * Checks that a project can be written out as a JSON document and put back into a database and a
 * folder on disk. The fixture fills a temporary database with one project; the tests build its
 * document, in some cases edit the JSON, and pass it to restoreProjectDocument, which is given a
 * work folder and settles the project's folder in it, or to applyProjectDocument, which is given
 * the project's root itself. Outcomes are read back from the rows and from the file system. A
 * refused document has to leave both as they were.
 */
#include "core/project_document.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/app_failure.h"
#include "core/db/record_forms.h"
#include "core/json_parse.h"
#include "core/json_read.h"
#include "core/project_folders.h"
#include "db_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Every row of the tables a document touches, as text, for before/after
// comparisons.
std::vector<std::string> allRows(AppDatabase& db) {
  return db.run([](DbSession& s) {
    std::vector<std::string> out;
    // Each select is sorted by a key column. SQL promises no row order without one, so two equal
    // databases could otherwise compare as different.
    for (const auto& row : s.selectRows<Project>({}, {}, "id")) out.push_back(toText(row));
    for (const auto& row : s.selectRows<MediaAsset>({}, {}, "id")) out.push_back(toText(row));
    for (const auto& row : s.selectRows<TranscriptRow>({}, {}, "asset_id")) {
      out.push_back(toText(row));
    }
    for (const auto& row : s.selectRows<ReelRow>({}, {}, "id")) out.push_back(toText(row));
    for (const auto& row : s.selectRows<ReelSegmentRow>({}, {}, "id")) out.push_back(toText(row));
    return out;
  });
}

// A project "Trip" in <tmp>/work/Trip with a copied source (with derived
// files and a subtitle), a linked source outside, a linked source in the
// sibling folder "Trip (2)", a transcript, and one reel of two segments.
class ProjectDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = work_ / "Trip";
    // Only folders are created here. The clip, the subtitle and the derived files exist just as
    // paths in the rows, so building and restoring must work without the media being present.
    ProjectFolders(root_).ensure();
    project_ = testing::sampleProject("p1");
    project_.name = "Trip";
    project_.rootPath = root_.string();
    copy_ = testing::sampleAsset("a1", "p1", 1'700'000'001);
    copy_.localPath = (root_ / "source" / "clip.mp4").string();
    copy_.thumbnailPath = (root_ / "cache" / "a1_thumb.jpg").string();
    copy_.waveformPath = (root_ / "cache" / "a1.wave").string();
    copy_.stripPath = (root_ / "cache" / "a1_strip.jpg").string();
    copy_.proxyPath = (root_ / "cache" / "a1_proxy.mp4").string();
    copy_.subtitlePath = (root_ / "source" / "clip.srt").string();
    linked_ = testing::sampleAsset("a2", "p1", 1'700'000'002);
    linked_.linked = true;
    linked_.localPath = "/media/usb/holiday.mp4";
    sibling_ = testing::sampleAsset("a3", "p1", 1'700'000'003);
    sibling_.linked = true;
    // The text of root_ is a prefix of this path: ".../work/Trip" also starts ".../work/Trip
    // (2)/source/other.mp4". A check for "inside the project folder" that compared plain
    // characters would take this source for one of the project's own.
    sibling_.localPath = (work_ / "Trip (2)" / "source" / "other.mp4").string();
    // Parents go in before the rows that point at them: the project, then its sources, then the
    // transcript and the reel, then the segments, which name both a reel and a source.
    db_.db->run([this](DbSession& s) {
      s.insert(project_);
      s.insert(copy_);
      s.insert(linked_);
      s.insert(sibling_);
      s.insert(TranscriptRow{.assetId = "a1",
                             .source = "whisper",
                             .language = "id",
                             .data = R"({"segments":[]})",
                             .updatedAt = DateTime::fromSeconds(1'700'000'010)});
      s.insert(testing::sampleReel("r1", "p1"));
      s.insert(testing::sampleSegment("s1", "r1", "a1", 0, 0, 1000));
      s.insert(testing::sampleSegment("s2", "r1", "a2", 1, 500, 2500));
    });
  }

  Json builtMap() {
    // Goes through the JSON text and back, so that the tests see what a reader of the written
    // document would see.
    return parseJsonDocument(buildProjectDocument(db_.db, "p1").get().toJsonText());
  }
  // The built document, changed by `edit`.
  ProjectDocument edited(const std::function<void(Json&)>& edit) {
    Json map = builtMap();
    edit(map);
    return ProjectDocument(std::move(map));
  }

  // Must stay ahead of work_: members are initialized in the order of their declaration, and work_
  // is derived from db_.dir.
  testing::TestDatabase db_;
  fs::path work_ = db_.dir / "work";
  fs::path root_;
  Project project_;
  MediaAsset copy_, linked_, sibling_;
};

TEST_F(ProjectDocumentTest, WritesRecordsWithPathsRelativeToTheProjectFolder) {
  const auto text = buildProjectDocument(db_.db, "p1").get().toJsonText();
  // With a start position of 0, rfind can match only at index 0, so this is a "starts with" test.
  // It fixes the order of the first keys and the indent of two spaces.
  EXPECT_EQ(
      text.rfind("{\n  \"format\": \"tandrel-project\",\n  \"v\": 1,\n  \"project\": {\n    ", 0),
      0u);
  const Json map = parseJsonDocument(text);
  std::vector<std::string> keys;
  for (const auto& [key, value] : map.items()) keys.push_back(key);
  // The expected order is not alphabetical, so Json has to keep keys in the order they were added;
  // a sorting map would put "assets" first.
  EXPECT_EQ(keys, (std::vector<std::string>{"format", "v", "project", "assets", "transcripts",
                                            "reels", "segments"}));
  const auto& project = map["project"];
  // The five are id, name, storage_target, created_at and updated_at. The root path is not among
  // them, which lets the document be restored under another work folder.
  EXPECT_EQ(project.size(), 5u);
  EXPECT_EQ(project["storage_target"], "local");
  EXPECT_EQ(DateTime::parseIso8601(project["updated_at"].get<std::string>()),
            DateTime::fromSeconds(1'700'000'000));
  // A date such as "2024-05-01" fills indexes 0 to 9, so the T of an ISO 8601 time stands at index
  // 10.
  EXPECT_EQ(project["created_at"].get<std::string>().find('T'), 10u);

  ASSERT_EQ(map["assets"].size(), 3u);
  std::map<std::string, Json> assets;
  for (const auto& asset : map["assets"]) assets[asset["id"]] = asset;
  EXPECT_EQ(assets["a1"]["localPath"], "source/clip.mp4");
  // Unlike localPath, the subtitle path is written in full even though it lies inside the project
  // folder. That is why it is lost when the project is restored elsewhere.
  EXPECT_EQ(assets["a1"]["subtitlePath"], copy_.subtitlePath.value());
  // operator[] on a non-const JSON object adds a missing key as null, so this holds both for a key
  // written as null and for one left out.
  for (const char* key : {"thumbnailPath", "waveformPath", "stripPath", "proxyPath"}) {
    EXPECT_TRUE(assets["a1"][key].is_null()) << key;
  }
  EXPECT_EQ(assets["a2"]["localPath"], "/media/usb/holiday.mp4");
  EXPECT_EQ(assets["a3"]["localPath"], sibling_.localPath);
  // Sources carry their time as milliseconds since the epoch, 1'700'000'001 s times 1000, while
  // the project's times are ISO 8601 text.
  EXPECT_EQ(assets["a1"]["createdAt"], 1'700'000'001'000);
  EXPECT_EQ(map["transcripts"].size(), 1u);
  EXPECT_EQ(map["reels"].size(), 1u);
  EXPECT_EQ(map["segments"].size(), 2u);
}

TEST_F(ProjectDocumentTest, ProjectWithoutSourcesOrReelsHasEmptyArrays) {
  db_.db->run([](DbSession& s) {
    Project empty = testing::sampleProject("p2");
    s.insert(empty);
  });
  const Json map = parseJsonDocument(buildProjectDocument(db_.db, "p2").get().toJsonText());
  for (const char* key : {"assets", "transcripts", "reels", "segments"}) {
    EXPECT_EQ(map[key], Json::array()) << key;
  }
  // get() is inside the checked expression, so the failure counts whether the call throws it or
  // the result carries it.
  EXPECT_THROW((void)buildProjectDocument(db_.db, "missing").get(), std::runtime_error);
}

TEST_F(ProjectDocumentTest, RestoresIntoAnotherWorkFolderAndRepeatsToTheSameRows) {
  const auto text = buildProjectDocument(db_.db, "p1").get().toJsonText();
  testing::TestDatabase other;
  const auto otherWork = other.dir / "videos";
  const auto document = parseProjectDocument(text);
  EXPECT_EQ(document.projectId(), "p1");
  EXPECT_EQ(document.projectName(), "Trip");
  restoreProjectDocument(document, other.db, otherWork.string());
  const auto once = allRows(*other.db);
  // This time p1 is already in the database, so its folder has to be reused. A restore that looked
  // for a free name again would end in "Trip (2)" and change the rows.
  restoreProjectDocument(parseProjectDocument(text), other.db, otherWork.string());
  EXPECT_EQ(allRows(*other.db), once);

  const auto newRoot = otherWork / "Trip";
  // The document does not mention this folder; the restore creates it along with the project.
  EXPECT_TRUE(fs::is_directory(newRoot / "renders"));
  const auto [project, assets, reels] = other.db->run([](DbSession& s) {
    return std::tuple(s.firstRowOrNull<Project>("id = ?", {"p1"}),
                      s.selectRows<MediaAsset>({}, {}, "id"), s.selectRows<ReelSegmentRow>());
  });
  ASSERT_TRUE(project.has_value());
  EXPECT_EQ(project->rootPath, newRoot.string());
  // The time comes from the document and not from the clock, so a later restore of the same
  // document does not meet a newer local project.
  EXPECT_EQ(project->updatedAt, project_.updatedAt);
  ASSERT_EQ(assets.size(), 3u);
  // The relative "source/clip.mp4" is joined to the new root, while the linked sources below keep
  // their absolute paths.
  EXPECT_EQ(assets[0].localPath, (newRoot / "source" / "clip.mp4").string());
  EXPECT_FALSE(assets[0].thumbnailPath.has_value());
  // The old subtitle path lies outside the new folder.
  EXPECT_FALSE(assets[0].subtitlePath.has_value());
  EXPECT_EQ(assets[1].localPath, "/media/usb/holiday.mp4");
  EXPECT_EQ(assets[2].localPath, sibling_.localPath);
  EXPECT_EQ(reels.size(), 2u);

  // Over the same database and folder, the subtitle inside the folder stays.
  restoreProjectDocument(parseProjectDocument(text), db_.db, work_.string());
  const auto restored =
      db_.db->run([](DbSession& s) { return s.firstRowOrNull<MediaAsset>("id = ?", {"a1"}); });
  EXPECT_EQ(restored->subtitlePath, copy_.subtitlePath);
  EXPECT_EQ(restored->localPath, copy_.localPath);
  // The row had a proxy path before this restore. The document carries none, so the old value is
  // cleared even though the folder is the same.
  EXPECT_FALSE(restored->proxyPath.has_value());
}

TEST_F(ProjectDocumentTest, ApplyStoresNoDerivedPathsTheDocumentNames) {
  const auto document = edited([](Json& map) {
    for (auto& asset : map["assets"]) {
      asset["thumbnailPath"] = "/home/u/.bashrc";
      asset["proxyPath"] = "/home/u/Documents/thesis.odt";
      asset["subtitlePath"] = "/home/u/notes.srt";
    }
  });
  applyProjectDocument(document, db_.db, root_.string()).get();
  // Neither the paths named by the document nor those a1 held before may remain. The subtitle is
  // dropped because it lies outside root_, the derived paths wherever they point.
  for (const auto& asset : db_.db->run([](DbSession& s) { return s.selectRows<MediaAsset>(); })) {
    EXPECT_FALSE(asset.thumbnailPath || asset.proxyPath || asset.subtitlePath) << asset.id;
  }
}

TEST(ProjectDocumentParse, AcceptsOnlyTheProjectFormat) {
  // The format is what decides here: a "v" of 2 is accepted, and a document without "assets" reads
  // as one with an empty list.
  const auto document =
      parseProjectDocument(R"({"format": "tandrel-project", "v": 2, "project": {"id": "x"}})");
  EXPECT_EQ(document.projectId(), "x");
  EXPECT_TRUE(document.assets().empty());
  struct Case {
    const char* text;
    // True where the text is a JSON object with a missing or different format, which gives a
    // ValidationFailure; false where it is no JSON object at all, which gives a JsonReadError. A
    // format of the wrong type, such as 1, counts as a different format.
    bool notABackup;
  };
  for (const auto& c : std::vector<Case>{{R"({"format": "other"})", true},
                                         {R"({"v": 1})", true},
                                         {R"({"format": 1})", true},
                                         {"[1, 2]", false},
                                         {"not json", false}}) {
    SCOPED_TRACE(c.text);
    try {
      (void)parseProjectDocument(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const ValidationFailure& failure) {
      EXPECT_TRUE(c.notABackup);
      EXPECT_EQ(failure.message(), "Bukan file backup Quorvel");
    } catch (const JsonReadError&) {
      EXPECT_FALSE(c.notABackup);
    }
  }
}

TEST_F(ProjectDocumentTest, RefusesToReplaceAStrictlyNewerLocalProject) {
  const auto local = DateTime::parseIso8601("2024-05-01T18:30:05");
  db_.db->run([&](DbSession& s) {
    ProjectsCompanion values;
    values.set(&Project::updatedAt, local);
    s.update(values, "id = ?", {"p1"});
  });
  // The new name makes a restore that went through visible in the project row.
  const auto withTime = [&](const char* updatedAt) {
    return edited([&](Json& map) {
      map["project"]["updated_at"] = updatedAt;
      map["project"]["name"] = "Renamed";
    });
  };
  const auto before = allRows(*db_.db);
  try {
    // The backup is 4.99975 seconds older than the local project, so it is refused.
    restoreProjectDocument(withTime("2024-05-01T18:30:00.000250"), db_.db, work_.string());
    ADD_FAILURE() << "restored over a newer project";
  } catch (const ProjectNewerThanBackupFailure& failure) {
    // The fraction has three digits when there are only whole milliseconds, ".000", and six when
    // microseconds would be lost, ".000250".
    EXPECT_EQ(failure.message(),
              "Project lokal lebih baru (2024-05-01 18:30:05.000) daripada backup "
              "(2024-05-01 18:30:00.000250).");
  }
  EXPECT_EQ(allRows(*db_.db), before);

  const auto name = [&] {
    return db_.db->run([](DbSession& s) { return s.firstRowOrNull<Project>("id = ?", {"p1"}); })
        ->name;
  };
  // Equal times are let through; only a strictly newer local project blocks the restore.
  restoreProjectDocument(withTime("2024-05-01T18:30:05.000"), db_.db, work_.string());
  EXPECT_EQ(name(), "Renamed");
  // The local project now has the time 18:30:05 from the restore above, so this backup is half an
  // hour older and passes only because of force.
  EXPECT_NO_THROW(restoreProjectDocument(withTime("2024-05-01T18:00:00"), db_.db, work_.string(),
                                         /*force=*/true));
}

// The other project holds source "o1", reel "or1" and segment "os1".
TEST_F(ProjectDocumentTest, RefusesDocumentsThatReachOutsideTheProject) {
  // Since these rows exist, the database's foreign keys would accept a segment that names "or1" or
  // "o1". The refusal has to come from comparing the ids with the document's own reels and
  // sources.
  db_.db->run([](DbSession& s) {
    Project other = testing::sampleProject("p9");
    s.insert(other);
    s.insert(testing::sampleAsset("o1", "p9"));
    s.insert(testing::sampleReel("or1", "p9"));
    s.insert(testing::sampleSegment("os1", "or1", "o1", 0, 0, 100));
  });
  // The return type must be spelled out: without it the lambda would return a copy and the edits
  // would be lost. The path cases also need the first source to be the copied a1, because an
  // absolute path is valid for a linked one.
  const auto firstAsset = [](Json& map) -> Json& { return map["assets"][0]; };
  struct Case {
    const char* name;
    std::function<void(Json&)> edit;
  };
  const std::vector<Case> cases{
      {"absolute path of a copy",
       [&](Json& m) { firstAsset(m)["localPath"] = "/home/u/.ssh/id_ed25519"; }},
      {"copy leaving the folder", [&](Json& m) { firstAsset(m)["localPath"] = "../../.bashrc"; }},
      {"copy that is the folder", [&](Json& m) { firstAsset(m)["localPath"] = "source/.."; }},
      {"copy that is the source folder", [&](Json& m) { firstAsset(m)["localPath"] = "source"; }},
      {"copy that is the cache folder", [&](Json& m) { firstAsset(m)["localPath"] = "./cache/"; }},
      {"missing localPath", [&](Json& m) { firstAsset(m).erase("localPath"); }},
      {"source id with a slash",
       [&](Json& m) {
         firstAsset(m)["id"] = "../../../../Documents/thesis";
         // The transcript and a segment still name "a1". Left in, they would get the document
         // refused for a dangling reference and hide whether the id itself is checked. The cases
         // below empty their arrays for the same reason.
         m["transcripts"] = Json::array();
         m["segments"] = Json::array();
       }},
      {"reel id ..",
       [](Json& m) {
         m["reels"][0]["id"] = "..";
         m["segments"] = Json::array();
       }},
      {"segment id with a slash", [](Json& m) { m["segments"][0]["id"] = "a/b"; }},
      {"foreign projectId of a source", [&](Json& m) { firstAsset(m)["projectId"] = "p9"; }},
      {"foreign projectId of a reel", [](Json& m) { m["reels"][0]["projectId"] = "p9"; }},
      {"segment of an unknown reel", [](Json& m) { m["segments"][0]["reelId"] = "or1"; }},
      {"segment cutting another project's source",
       [](Json& m) { m["segments"][0]["assetId"] = "o1"; }},
      {"transcript of an unknown source", [](Json& m) { m["transcripts"][0]["assetId"] = "o1"; }},
      {"source id of another project",
       [&](Json& m) {
         // The id is well formed, but a row of p9 already has it, so storing the source under it
         // would reach into the other project.
         firstAsset(m)["id"] = "o1";
         m["transcripts"] = Json::array();
         m["segments"] = Json::array();
       }},
      {"reel id of another project",
       [](Json& m) {
         m["reels"][0]["id"] = "or1";
         m["segments"] = Json::array();
       }},
      {"segment id of another project", [](Json& m) { m["segments"][0]["id"] = "os1"; }},
      {"project without a name", [](Json& m) { m["project"].erase("name"); }},
      {"project id with a slash", [](Json& m) { m["project"]["id"] = "p1/x"; }},
  };
  // Restored as a new project, so that a refusal must also leave no folder.
  const Json base = builtMap();
  // Comes after builtMap(), since no document can be built for a project that is not in the
  // database.
  db_.db->run([](DbSession& s) { s.deleteWhere(projectsTable(), "id = ?", {"p1"}); });
  const auto before = allRows(*db_.db);
  const auto freshWork = db_.dir / "fresh";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps the edits from adding up.
    Json map = base;
    c.edit(map);
    const ProjectDocument document(std::move(map));
    EXPECT_THROW(restoreProjectDocument(document, db_.db, freshWork.string()), ValidationFailure);
    // Called directly with a root, apply has to make the same checks itself and cannot rely on
    // restore having made them.
    EXPECT_THROW(applyProjectDocument(document, db_.db, root_.string()).get(), ValidationFailure);
    EXPECT_EQ(allRows(*db_.db), before);
    // The work folder did not exist before, so the document must be checked before any folder is
    // created.
    EXPECT_FALSE(fs::exists(freshWork));
  }
  EXPECT_TRUE(fs::exists(root_ / "source"));
}

TEST_F(ProjectDocumentTest, RestoresIntoAFreeOrEmptyFolderOnly) {
  const auto text = buildProjectDocument(db_.db, "p1").get().toJsonText();
  const auto restoredRoot = [&] {
    return db_.db->run([](DbSession& s) { return s.firstRowOrNull<Project>("id = ?", {"p1"}); })
        ->rootPath;
  };
  const auto restoreAsNew = [&](const fs::path& work) {
    // Without its row p1 counts as new, so the restore has to choose a folder instead of reusing
    // the stored root.
    db_.db->run([](DbSession& s) { s.deleteWhere(projectsTable(), "id = ?", {"p1"}); });
    restoreProjectDocument(parseProjectDocument(text), db_.db, work.string());
    return restoredRoot();
  };

  // The root of another project is never shared, also where it is empty.
  db_.db->run([&](DbSession& s) {
    Project other = testing::sampleProject("p9");
    // The slash at the end makes the text differ from the path the restore would build, so roots
    // have to be compared as paths and not as strings.
    other.rootPath = (work_ / "Empty").string() + "/";
    s.insert(other);
  });
  fs::create_directories(work_ / "Empty");
  Json renamed = parseJsonDocument(text);
  // The folder is named after the project, so this name leads straight to the folder p9 already
  // owns.
  renamed["project"]["name"] = "Empty";
  db_.db->run([](DbSession& s) { s.deleteWhere(projectsTable(), "id = ?", {"p1"}); });
  restoreProjectDocument(ProjectDocument(renamed), db_.db, work_.string());
  EXPECT_EQ(restoredRoot(), (work_ / "Empty (2)").string());

  // A folder of that name holding the user's own files, or its sub-folders,
  // is not taken over; an empty folder is used.
  const auto holiday = db_.dir / "holiday";
  fs::create_directories(holiday / "Trip");
  testing::writeFile(holiday / "Trip" / "photo.jpg", "jpeg");
  fs::create_directories(holiday / "Trip (2)");
  // "Trip" holds a photo and is passed over; "Trip (2)" exists but is empty, so it is taken.
  EXPECT_EQ(restoreAsNew(holiday), (holiday / "Trip (2)").string());
  // The restore above put its sub-folders into "Trip (2)", which is therefore no longer empty, and
  // the next number is used.
  EXPECT_EQ(restoreAsNew(holiday), (holiday / "Trip (3)").string());

  // Nor a link of that name, wherever it points.
  const auto linked = db_.dir / "linked";
  fs::create_directories(linked);
  fs::create_directories(db_.dir / "elsewhere");
  // The target is an empty folder, so a check that followed the link would find "Trip" free to
  // use. The link itself has to count as taken.
  fs::create_directory_symlink(db_.dir / "elsewhere", linked / "Trip");
  EXPECT_EQ(restoreAsNew(linked), (linked / "Trip (2)").string());
  EXPECT_TRUE(fs::is_empty(db_.dir / "elsewhere"));
}

}  // namespace
}  // namespace tandrel
