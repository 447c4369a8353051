/*
 * Tests exports from the request to what they leave behind: file names, side files, uploads,
 * history rows, job states and clean-up after a kill. ExportFixture joins the render and export
 * services to one queue and a temporary database, and FakeDrive takes the uploads. A test enqueues
 * reels, runs the main loop until the returned future is ready, and then reads the queue, the
 * folder and the rows. The crash test starts this same program again as a child, kills it during
 * its work and then does what the next program start would do.
 */
#include "render/export_service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "../core/db_test_support.h"
#include "core/app_failure.h"
#include "core/db/app_database.h"
#include "core/export_lookup.h"
#include "core/export_repository.h"
#include "core/ffmpeg_service.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/media_probe.h"
#include "core/project_repository.h"
#include "core/reel_repository.h"
#include "core/transcript_repository.h"
#include "core/working_file_journal.h"
#include "l10n/current_texts.h"
#include "render/render_service.h"
#include "render_test_support.h"
#include "support/child_process.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "timeline/reel.h"
#include "transcribe/transcript_store.h"

namespace tandrel {
namespace {

std::tm localTm(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so May 2024 is stored as 124 and 4.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return t;
}

TEST(ExportFileBaseName, FillsTheTokensAndMakesASafeName) {
  struct Case {
    std::string pattern;
    std::string project;
    std::string reel;
    std::string expected;
  };
  // Slashes and # signs are dropped, so a pattern cannot lead into another folder. A name that
  // ends up blank becomes Untitled, and an unknown token stays as it was typed.
  const std::vector<Case> cases{
      {"{project}/{reel} {preset}", "Trip", "Day 1", "TripDay 1 tiktok"},
      {"{reel}_{date}", "Trip", "Day 1", "Day 1_20240501-0903"},
      {"#{reel} #fyp", "Trip", "Beach", "Beach fyp"},
      {"{reel}", "Trip", "", "Untitled"},
      {"   ", "Trip", "Day 1", "Untitled"},
      {"{reel} {unknown}", "Trip", "Day 1", "Day 1 {unknown}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exportFileBaseName(c.pattern, localTm(2024, 5, 1, 9, 3), "tiktok", c.project, c.reel),
              c.expected)
        << c.pattern;
  }
}

TEST(BuildPostCaptionText, JoinsTitleCaptionAndHashtagsSkippingEmptyParts) {
  using Opt = std::optional<std::string>;
  struct Case {
    Opt caption, hashtags, title;
    std::string expected;
  };
  // Null and empty parts are skipped alike, together with their blank line. A part that is used
  // keeps its own spaces.
  const std::vector<Case> cases{
      {"caption", "#a #b", "Title", "Title\n\ncaption\n\n#a #b"},
      {std::nullopt, "#a", "Title", "Title\n\n#a"},
      {"", "", "", ""},
      {std::nullopt, std::nullopt, std::nullopt, ""},
      {" caption ", std::nullopt, std::nullopt, " caption "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(buildPostCaptionText(c.caption, c.hashtags, c.title), c.expected);
  }
}

TEST(FreeExportBaseName, SkipsBasesWhereAnyOfTheFilesExists) {
  testing::TempDir dir;
  EXPECT_EQ(freeExportBaseName(dir.path().string(), "clip"), "clip");
  // The caption file alone makes "clip" taken, and the picture alone makes "clip (2)" taken, so
  // the first free base is number 3. Checking only for videos would let an export overwrite the
  // user's side files.
  std::ofstream(dir / "clip.caption.txt") << "mine";
  std::ofstream(dir / "clip (2).jpg") << "mine";
  EXPECT_EQ(freeExportBaseName(dir.path().string(), "clip"), "clip (3)");
}

// Records uploads; can fail or be cancelled. Sleeps after each progress
// report so the job panel sees every one.
class FakeDrive : public DriveExportUploader {
 public:
  enum class Outcome { ok, fail, cancel };
  explicit FakeDrive(Outcome outcome = Outcome::ok) : outcome_(outcome) {}

  std::string ensureFolderPath(const std::vector<std::string>& names) override {
    // Uploads may run on a job's thread while the test reads the lists, so both are locked.
    const std::lock_guard lock(mutex_);
    folders_.push_back(names);
    // uploadFile expects this id back, which shows that the service uploads into the folder it
    // asked for.
    return "folder-1";
  }
  DriveUploadedFile uploadFile(const std::string& path, const std::string& folderId,
                               const std::string& mimeType, const std::optional<CancelToken>&,
                               const TransferProgressCallback& onProgress) override {
    // Failing comes before anything is recorded, so the failed and cancelled cases expect an empty
    // list of uploads.
    if (outcome_ == Outcome::fail) throw ProcessFailure("upload failed");
    if (outcome_ == Outcome::cancel) throw CancelledFailure("cancelled");
    EXPECT_EQ(folderId, "folder-1");
    EXPECT_EQ(mimeType, "type/" + std::filesystem::path(path).extension().string());
    // The local file must still be there while it is uploaded; deleting it comes afterwards.
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    // Half of the file: the request test looks for the job progress that follows from this report.
    onProgress({50, 100});
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const std::string name = std::filesystem::path(path).filename().string();
    // Taken only after the sleep, so reading the lists is not held up by it.
    const std::lock_guard lock(mutex_);
    uploads_.push_back(name);
    return {"id-" + name, "https://drive.test/" + name};
  }
  std::string mimeTypeOf(const std::string& path) const override {
    return "type/" + std::filesystem::path(path).extension().string();
  }
  // An export has no use for the project backup calls, so a call here shows up as a failure.
  std::string putProjectFile(const std::string&, const std::string&) override {
    throw ProcessFailure("no backups here");
  }
  std::vector<DriveFileEntry> listProjectBackups() override { return {}; }
  std::string downloadText(const std::string&) override { throw ProcessFailure("no backups here"); }

  std::vector<std::string> uploads() const {
    const std::lock_guard lock(mutex_);
    return uploads_;
  }
  std::vector<std::vector<std::string>> folders() const {
    const std::lock_guard lock(mutex_);
    return folders_;
  }

 private:
  Outcome outcome_;
  mutable std::mutex mutex_;
  std::vector<std::string> uploads_;
  std::vector<std::vector<std::string>> folders_;
};

// A project "Trip" with one 1 s source, a reel "Day 1" on it, and an export
// service over the real ffmpeg.
struct ExportFixture {
  // Has to come first: the folders and the repository below are initialised from it, and it is
  // destroyed after them.
  testing::TestDatabase t;
  std::filesystem::path root = t.dir / "project";
  // The fixture only names this folder. Tests of early failures rely on it not existing until an
  // export creates it.
  std::filesystem::path out = t.dir / "out";
  std::shared_ptr<JobQueue> queue = std::make_shared<JobQueue>();
  std::shared_ptr<ExportService> service;
  std::shared_ptr<RenderService> render;
  std::shared_ptr<ExportRepository> exports = std::make_shared<ExportRepository>(t.db);
  Reel reel;

  // A null uploader means that Drive is not available. lengthMs is both the source's stored
  // duration and the end of the reel's only segment.
  explicit ExportFixture(std::shared_ptr<DriveExportUploader> drive = nullptr,
                         const std::string& source = testing::renderMedia().clip,
                         int64_t lengthMs = 1000,
                         const ToolLocator& tools = testing::systemTools()) {
    t.db->run([&](DbSession& s) {
      Project project = testing::sampleProject("p1");
      project.name = "Trip";
      project.rootPath = root.string();
      s.insert(project);
      MediaAsset asset = testing::sampleAsset("a1", "p1");
      asset.localPath = source;
      asset.durationMs = lengthMs;
      asset.width = 320;
      asset.height = 240;
      s.insert(asset);
      // Only the reel rows are stored. The segments travel in the Reel handed to the service, as
      // reelNamed builds it.
      s.insert(testing::sampleReel("r1", "p1"));
      s.insert(testing::sampleReel("r2", "p1"));
    });
    reel = reelNamed("r1", "Day 1", lengthMs);
    RenderServiceSetup setup;
    setup.priority = ProcessPriority::normal;
    // A fixed number keeps the render commands the same on machines with more or fewer processors.
    setup.processors = 2;
    setup.projects = std::make_shared<ProjectRepository>(t.db);
    setup.reels = std::make_shared<ReelRepository>(t.db);
    setup.transcripts = std::make_shared<TranscriptRepository>(t.db);
    setup.ffmpeg = std::make_shared<FfmpegService>(tools);
    setup.jobQueue = queue;
    // x264 is the only encoder offered, so the renders do not depend on the machine's hardware
    // encoders.
    setup.tools = {{VideoEncoder::x264}, 5};
    ExportServiceSetup exportSetup;
    exportSetup.projects = setup.projects;
    exportSetup.reels = setup.reels;
    exportSetup.transcripts = setup.transcripts;
    exportSetup.exports = exports;
    exportSetup.ffmpeg = setup.ffmpeg;
    exportSetup.jobQueue = queue;
    render = std::make_shared<RenderService>(setup);
    // The export uses this same render service, so both work on one queue and one database.
    exportSetup.render = render;
    exportSetup.drive = std::move(drive);
    service = std::make_shared<ExportService>(exportSetup);
  }
  // As the application's queue provider does: a failed job keeps its body
  // (the services, which hold the queue) for a retry until then.
  ~ExportFixture() { queue->dispose(); }
  // A copy would share the queue, and the first of the two to be destroyed would dispose it for
  // the other.
  ExportFixture(const ExportFixture&) = delete;
  ExportFixture& operator=(const ExportFixture&) = delete;

  Reel reelNamed(const std::string& id, const std::string& title, int64_t lengthMs) const {
    Reel r;
    r.id = id;
    r.projectId = "p1";
    r.title = title;
    return r.withSegments(
        {ReelSegment{.id = id + "s0", .assetId = "a1", .startMs = 0, .endMs = lengthMs}});
  }

  // Changes r1 only. Hashtags are set to null, so the caption file holds nothing but the title and
  // caption given here.
  void setPostTexts(std::optional<std::string> title, std::optional<std::string> caption) {
    t.db->run([&](DbSession& s) {
      s.update(ReelsCompanion()
                   .set(&ReelRow::postTitle, title)
                   .set(&ReelRow::postCaption, caption)
                   .set(&ReelRow::hashtags, std::optional<std::string>()),
               "\"id\" = ?", {std::string("r1")});
    });
  }

  std::vector<ExportRow> rows() const {
    // Rowid order is the order in which the rows were added.
    return t.db->run([](DbSession& s) { return s.selectRows<ExportRow>("1", {}, "rowid"); });
  }

  Job job(const std::string& id) const {
    for (const Job& j : queue->snapshots()) {
      if (j.id == id) return j;
    }
    throw std::runtime_error("no job " + id);
  }
};

ExportPreset smallPreset() {
  // Starts from the first built-in preset, so the job title and the row still say TikTok, and
  // lowers resolution and quality to make the renders quick.
  ExportPreset preset = builtInExportPresets().front();
  preset.resolution = OutputResolution::r720;
  preset.quality = RenderQuality::draft;
  return preset;
}

bool ready(const std::shared_future<void>& future, int timeoutMs) {
  // Asks the future without blocking while the main loop runs, so work posted to the loop can go
  // on. Gives false when the timeout passes first.
  return runMainLoopUntil(
      [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      timeoutMs);
}

std::vector<std::string> filesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // With an error code a folder that does not exist gives an empty list instead of an exception,
  // which the tests of early failures need.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is read in no particular order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

// What an export leaves behind, uploads and records, for each way the
// request asks; one render each.
struct ExportCase {
  std::string name;
  bool saveLocally = true;
  bool upload = false;
  bool deleteAfter = false;
  bool cover = true;
  bool postText = true;
  FakeDrive::Outcome drive = FakeDrive::Outcome::ok;
  std::vector<std::string> files;    // left in the folder
  std::vector<std::string> uploads;  // in upload order
  std::string status;
  // Whether the history row still names the local video; false where the local files are gone
  // after the upload.
  bool keepsPath = true;
  JobStatus jobStatus = JobStatus::done;
  // Real FFmpeg for the case that writes and uploads every file; the
  // others check what is done around the render with a fake.
  bool realRender = false;
};

std::vector<ExportCase> exportCases() {
  // When an upload fails or is cancelled, the files and the row's path stay even if the request
  // wanted no local copy, so the rendered video is not lost. The row then says rendered, while the
  // job ends as failed or cancelled.
  return {
      {.name = "local only",
       .files = {"clip.caption.txt", "clip.jpg", "clip.mp4"},
       .status = "rendered"},
      {.name = "no cover, no post text",
       .cover = false,
       .postText = false,
       .files = {"clip.mp4"},
       .status = "rendered"},
      {.name = "kept and uploaded",
       .upload = true,
       .files = {"clip.caption.txt", "clip.jpg", "clip.mp4"},
       .uploads = {"clip.mp4", "clip.jpg", "clip.caption.txt"},
       .status = "uploaded",
       .realRender = true},
      {.name = "upload only",
       .saveLocally = false,
       .upload = true,
       .uploads = {"clip.mp4", "clip.jpg", "clip.caption.txt"},
       .status = "uploaded",
       .keepsPath = false},
      {.name = "delete after upload",
       .upload = true,
       .deleteAfter = true,
       .uploads = {"clip.mp4", "clip.jpg", "clip.caption.txt"},
       .status = "uploaded",
       .keepsPath = false},
      {.name = "failed upload",
       .saveLocally = false,
       .upload = true,
       .drive = FakeDrive::Outcome::fail,
       .files = {"clip.caption.txt", "clip.jpg", "clip.mp4"},
       .status = "rendered",
       .jobStatus = JobStatus::failed},
      {.name = "cancelled upload",
       .upload = true,
       .deleteAfter = true,
       .drive = FakeDrive::Outcome::cancel,
       .files = {"clip.caption.txt", "clip.jpg", "clip.mp4"},
       .status = "rendered",
       .jobStatus = JobStatus::cancelled},
  };
}

void PrintTo(const ExportCase& c, std::ostream* out) { *out << c.name; }

class ExportRequestCase : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportRequestCase, WritesUploadsAndRecordsAsTheRequestAsks) {
  const ExportCase& c = GetParam();
  auto drive = std::make_shared<FakeDrive>(c.drive);
  ExportFixture f(drive, testing::renderMedia().clip, 1000,
                  c.realRender ? testing::systemTools() : testing::fakeFfmpegTools());
  f.setPostTexts("Title", "Caption");
  std::vector<std::pair<std::string, double>> reports;
  // Collects each progress value together with its status text, so the checks below can tell
  // rendering from uploading.
  const int listener = f.queue->addListener([&] {
    for (const Job& j : f.queue->snapshots()) {
      if (j.progress) reports.emplace_back(j.statusText.value_or(""), *j.progress);
    }
  });
  const ExportRequest request{.preset = smallPreset(),
                              .saveLocally = c.saveLocally,
                              .exportDir = f.out.string(),
                              .uploadToDrive = c.upload,
                              .deleteLocalAfterUpload = c.deleteAfter,
                              .writeCover = c.cover,
                              .writeSubtitles = true,
                              .writePostText = c.postText,
                              .namePattern = "clip"};
  ASSERT_TRUE(ready(f.service->enqueueExports({f.reel}, request), 90000));
  // The listener refers to local variables of this test, so it is removed before they are read and
  // go out of scope.
  f.queue->removeListener(listener);
  const Job job = f.queue->snapshots().front();
  EXPECT_EQ(job.status, c.jobStatus) << job.error.value_or("");
  EXPECT_EQ(job.kind, JobKind::render);
  EXPECT_EQ(f.queue->jobsOf("r1").size(), 1u);
  EXPECT_EQ(job.title, currentTexts().exportJobTitle("Day 1", "TikTok"));
  // No transcripts: never an SRT.
  EXPECT_EQ(filesIn(f.out), c.files);
  EXPECT_EQ(drive->uploads(), c.uploads);
  const auto rows = f.rows();
  // There is one row in each case, also when the upload fails: the record does not depend on the
  // upload.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].status, c.status);
  EXPECT_EQ(rows[0].preset, "TikTok");
  EXPECT_EQ(rows[0].reelId, "r1");
  EXPECT_EQ(rows[0].localPath.has_value(), c.keepsPath);
  if (c.keepsPath) EXPECT_EQ(*rows[0].localPath, (f.out / "clip.mp4").string());
  if (c.status == "uploaded") {
    EXPECT_EQ(rows[0].driveFileId, "id-clip.mp4");
    EXPECT_EQ(rows[0].driveLink, "https://drive.test/clip.mp4");
    EXPECT_EQ(drive->folders(), (std::vector<std::vector<std::string>>{{"Quorvel", "Trip"}}));
  }
  // The render's share of the bar, then each file's half-way report.
  const double renderShare = c.upload ? 0.7 : 0.95;
  bool uploading = false;
  for (const auto& [status, fraction] : reports) {
    // A status that names one of the files marks the start of the uploads; from there on the
    // render's limit no longer applies. A value of 1.0 is left out as well, being the end of the
    // job.
    if (status.find("clip.") != std::string::npos) uploading = true;
    if (!uploading && fraction < 1.0) EXPECT_LE(fraction, renderShare + 1e-9) << status;
  }
  for (size_t i = 0; i < c.uploads.size(); ++i) {
    // Three files share 0.3, so each has 0.1 and the half-way reports fall at 0.75, 0.85 and 0.95.
    const double halfWay = 0.7 + 0.3 * (static_cast<double>(i) + 0.5) / 3.0;
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(),
                            [&](const auto& r) { return std::abs(r.second - halfWay) < 1e-9; }))
        << "file " << i;
  }
  if (c.jobStatus == JobStatus::done) EXPECT_EQ(job.progress, 1.0);
}

INSTANTIATE_TEST_SUITE_P(ExportJob, ExportRequestCase, ::testing::ValuesIn(exportCases()),
                         [](const ::testing::TestParamInfo<ExportCase>& info) {
                           // "kept and uploaded" -> "KeptAndUploaded"
                           std::string name;
                           // Test names may hold only letters, digits and underscores, so other
                           // characters are dropped and the letter after them is raised: "no
                           // cover, no post text" becomes "NoCoverNoPostText".
                           bool upper = true;
                           for (char ch : info.param.name) {
                             // The cast matters, because isalnum is undefined for a negative char.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) {
                               upper = true;
                               continue;
                             }
                             name += upper ? static_cast<char>(std::toupper(ch)) : ch;
                             upper = false;
                           }
                           return name;
                         });

TEST(ExportJob, TheCoverIs1920PixelsHighAndTheSrtFollowsTheTranscripts) {
  ExportFixture f;
  // The spoken text lies at 100 to 900 ms, inside the one-second segment. get() waits until it is
  // stored, or the export could start without it.
  saveTranscript(
      TranscriptRepository(f.t.db), "a1",
      {TranscriptSource::whisper, "en", {TranscriptSegment::fromText(100, 900, "hello there")}})
      .get();
  const ExportRequest request{.preset = smallPreset(),
                              .exportDir = f.out.string(),
                              .writePostText = true,
                              .namePattern = "{reel}"};
  ASSERT_TRUE(ready(f.service->enqueueExports({f.reel}, request), 90000));
  // Post text is asked for, but the reel has none, so no caption file is written.
  EXPECT_EQ(filesIn(f.out), (std::vector<std::string>{"Day 1.jpg", "Day 1.mp4", "Day 1.srt"}));
  const MediaProbe cover =
      FfmpegService(testing::systemTools()).probe((f.out / "Day 1.jpg").string());
  // The cover's height does not follow the preset, which renders at 720p here.
  EXPECT_EQ(cover.height, 1920);
  std::ifstream srt(f.out / "Day 1.srt");
  const std::string text((std::istreambuf_iterator<char>(srt)), {});
  EXPECT_NE(text.find("hello there"), std::string::npos) << text;
  EXPECT_NE(text.find("-->"), std::string::npos) << text;
}

// A reel shorter than the usual cover time gets its cover from its middle;
// when a step after the video fails, the export leaves nothing half done:
// no files, no row, the reel not marked rendered, and a message without
// the files' paths.
TEST(ExportJob, AShortReelExportsWholeAndAFailedLaterStepLeavesNoHalfState) {
  const ExportRequest request{
      .preset = smallPreset(), .writeCover = true, .writePostText = false, .namePattern = "clip"};
  {
    // 300 ms of reel, to get below the usual cover time.
    ExportFixture f(nullptr, testing::renderMedia().clip, 300);
    ExportRequest shortReel = request;
    shortReel.exportDir = f.out.string();
    ASSERT_TRUE(ready(f.service->enqueueExports({f.reel}, shortReel), 90000));
    const Job job = f.queue->snapshots().front();
    EXPECT_EQ(job.status, JobStatus::done) << job.error.value_or("");
    EXPECT_EQ(filesIn(f.out), (std::vector<std::string>{"clip.jpg", "clip.mp4"}));
    EXPECT_EQ(f.rows().size(), 1u);
    // A finished export also updates the reel's own row with its new status and the path of the
    // video.
    const auto row = ReelRepository(f.t.db).loadReelRow("r1").get();
    EXPECT_EQ(row->status, "rendered");
    EXPECT_EQ(row->lastRenderPath, (f.out / "clip.mp4").string());
  }
  testing::TempDir tools;
  const auto program = tools / "ffmpeg";
  // FFmpeg that renders, but whose frame grabs fail.
  testing::writeFile(program,
                     "#!/bin/sh\n"
                     "for a in \"$@\"; do [ \"$a\" = -frames:v ] && "
                     "{ echo \"$PWD/cover: Input/output error\" >&2; exit 1; }; done\n"
                     "exec /usr/bin/ffmpeg \"$@\"\n");
  // The script must be executable, as it is started as a program. It refuses commands that contain
  // -frames:v and passes the others on to the installed FFmpeg, so the video succeeds and the
  // cover fails.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  ToolLocator failingGrab = testing::systemTools();
  // Only ffmpeg is replaced; the other tools are still the system's own.
  failingGrab.overrides[Tool::ffmpeg] = program.string();
  ExportFixture f(nullptr, testing::renderMedia().clip, 1000, failingGrab);
  ExportRequest failing = request;
  failing.exportDir = f.out.string();
  ASSERT_TRUE(ready(f.service->enqueueExports({f.reel}, failing), 90000));
  const Job job = f.queue->snapshots().front();
  EXPECT_EQ(job.status, JobStatus::failed);
  ASSERT_TRUE(job.error);
  // The script puts its working folder into its error output, so a message that passed this output
  // on unchanged could show a path.
  EXPECT_EQ(job.error->find(f.t.dir.path().string()), std::string::npos) << *job.error;
  EXPECT_EQ(job.error->find(tools.path().string()), std::string::npos) << *job.error;
  // The video had already been rendered when the cover failed, so an empty folder means that it
  // was removed again.
  EXPECT_EQ(filesIn(f.out), std::vector<std::string>{});
  EXPECT_TRUE(f.rows().empty());
  EXPECT_EQ(ReelRepository(f.t.db).loadReelRow("r1").get()->status, "draft");
}

TEST(ExportJob, UploadWithoutDriveFailsBeforeAnyRender) {
  // The fixture has no uploader here, so the request asks for something the service cannot do.
  ExportFixture f;
  const ExportRequest request{
      .preset = smallPreset(), .exportDir = f.out.string(), .uploadToDrive = true};
  ASSERT_TRUE(ready(f.service->enqueueExports({f.reel}, request), 10000));
  const Job job = f.queue->snapshots().front();
  EXPECT_EQ(job.status, JobStatus::failed);
  EXPECT_EQ(job.error, currentTexts().driveSignInRequired());
  // The output folder was not even created, which shows that the job stopped before it touched the
  // disk or rendered.
  EXPECT_FALSE(std::filesystem::exists(f.out));
  EXPECT_TRUE(f.rows().empty());
}

TEST(ExportJob, FilesAlreadyThereSurviveAndTheExportTakesTheNextFreeBase) {
  ExportFixture f;
  f.setPostTexts("Title", std::nullopt);
  std::filesystem::create_directories(f.out);
  // One side file blocks "clip" and another blocks "clip (2)". The new files then share the base
  // "clip (3)", so that a video and its side files still belong together by name.
  std::ofstream(f.out / "clip.caption.txt") << "mine";
  std::ofstream(f.out / "clip (2).jpg") << "mine too";
  const ExportRequest request{
      .preset = smallPreset(), .exportDir = f.out.string(), .namePattern = "clip"};
  ASSERT_TRUE(ready(f.service->enqueueExports({f.reel}, request), 90000));
  EXPECT_EQ(f.queue->snapshots().front().status, JobStatus::done);
  EXPECT_EQ(filesIn(f.out),
            (std::vector<std::string>{"clip (2).jpg", "clip (3).caption.txt", "clip (3).jpg",
                                      "clip (3).mp4", "clip.caption.txt"}));
  EXPECT_EQ(testing::readFile(f.out / "clip.caption.txt"), "mine");
  EXPECT_EQ(testing::readFile(f.out / "clip (2).jpg"), "mine too");
  // Caption and hashtags are null, so the text is the title alone, without blank lines after it.
  EXPECT_EQ(testing::readFile(f.out / "clip (3).caption.txt"), "Title");
}

TEST(ExportJob, AMissingReelRowEndsQuietly) {
  ExportFixture f;
  // No row has this id, as for a reel deleted before its job runs. The job ends as done, with no
  // error and no output folder.
  Reel gone = f.reelNamed("nope", "Gone", 1000);
  ASSERT_TRUE(ready(f.service->enqueueExports({gone}, {.exportDir = f.out.string()}), 10000));
  EXPECT_EQ(f.queue->snapshots().front().status, JobStatus::done);
  EXPECT_FALSE(std::filesystem::exists(f.out));
}

TEST(ExportJob, TwoReelsRunAsTwoJobsAndCompleteTogether) {
  // Renders that take a moment each, so one job can end before the other.
  testing::ScopedEnv slow("FAKE_FFMPEG_SLEEP", "0.2");
  ExportFixture f(nullptr, testing::renderMedia().clip, 1000, testing::fakeFfmpegTools());
  const Reel second = f.reelNamed("r2", "Day 2", 1000);
  // One call gives one future for both reels, and it becomes ready only when both jobs have ended.
  const auto done = f.service->enqueueExports({f.reel, second}, {.preset = smallPreset(),
                                                                 .exportDir = f.out.string(),
                                                                 .writeCover = false,
                                                                 .namePattern = "{reel}"});
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        const auto jobs = f.queue->snapshots();
        return std::any_of(jobs.begin(), jobs.end(), [](const Job& j) { return isJobFinished(j); });
      },
      90000));
  const auto jobs = f.queue->snapshots();
  ASSERT_EQ(jobs.size(), 2u);
  // Both jobs may end before the loop looks again, so the future is checked only if one job is
  // still running at this point.
  if (!std::all_of(jobs.begin(), jobs.end(), [](const Job& j) { return isJobFinished(j); })) {
    EXPECT_NE(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  }
  ASSERT_TRUE(ready(done, 90000));
  for (const Job& j : f.queue->snapshots()) EXPECT_EQ(j.status, JobStatus::done);
  EXPECT_EQ(filesIn(f.out), (std::vector<std::string>{"Day 1.mp4", "Day 2.mp4"}));
}

TEST(ExportJob, PausingTheJobSuspendsFfmpeg) {
  // FFmpeg reads the 1.5 s reel at its own pace: it is still running when
  // the test pauses it.
  testing::TempDir tools;
  ExportFixture f(nullptr, testing::renderMedia().clip, 1500,
                  testing::nativeRateTools(tools.path()));
  const auto done = f.service->enqueueExports({f.reel}, {.preset = smallPreset(),
                                                         .exportDir = f.out.string(),
                                                         .writeCover = false,
                                                         .namePattern = "paused"});
  // The job is in the queue as soon as enqueueExports returns, so its id can be read without
  // waiting.
  const std::string jobId = f.queue->snapshots().front().id;
  std::optional<int> pid;
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        // The video is written under a .part name until it is complete, so this name and the
        // folder pick out this test's FFmpeg among other processes.
        pid = testing::processWithArguments(f.out.string(), "paused.part.mp4");
        return pid.has_value();
      },
      30000));
  f.queue->setPaused(jobId, true);
  // T is the state Linux shows for a stopped process.
  ASSERT_TRUE(runMainLoopUntil([&] { return testing::processState(*pid) == 'T'; }, 5000));
  // After going on, the job must still finish as done: a pause holds the render up but does not
  // spoil it.
  f.queue->setPaused(jobId, false);
  ASSERT_TRUE(ready(done, 120000));
  EXPECT_EQ(f.queue->snapshots().front().status, JobStatus::done);
}

// Environment variable that turns a new run of this program into the exporter; its value is the
// folder of the round.
constexpr const char* kExporterVariable = "TANDREL_EXPORTER";

// The exporter: exports (or, with <dir>/render-only, renders) reel "Day 1"
// into <dir>/out as the program does, with its working-file journal in
// <dir>/working, from the source clip named in <dir>/source (made once by
// the test, not again by each exporter). It names its database folder in
// <dir>/where first, writes <dir>/done when the job has ended and waits to
// be killed.
[[noreturn]] void exportUntilKilled(const std::filesystem::path& dir) {
  ExportFixture f(nullptr, testing::readFile(dir / "source"));
  // The journal is opened before any work starts, so the files of the export can be recorded from
  // the beginning.
  WorkingFileJournal::open(dir / "working");
  f.setPostTexts("Title", std::nullopt);
  // Written under another name and then renamed, because a rename takes effect in one step: the
  // test finds either no "where" or a complete one, even if the kill comes in between.
  testing::writeFile(dir / "where.part", f.t.dir.path().string());
  std::filesystem::rename(dir / "where.part", dir / "where");
  if (std::filesystem::exists(dir / "render-only")) {
    RenderOptions options = smallPreset().renderOptions();
    options.outputDir = (dir / "out").string();
    options.fileName = "clip.mp4";
    (void)f.render->renderReel(f.reel, std::nullopt, {}, options);
  } else {
    const ExportRequest request{
        .preset = smallPreset(), .exportDir = (dir / "out").string(), .namePattern = "clip"};
    (void)ready(f.service->enqueueExports({f.reel}, request), 90000);
  }
  testing::writeFile(dir / "done", "");
  // pause returns after a handled signal, hence the loop. As the function never returns, the
  // fixture is not destroyed and its database folder stays for the test to open.
  for (;;) ::pause();
}

// Initialising a variable at namespace scope makes the call part of the program's start, without a
// test having to ask for it. Nothing reads the variable.
[[maybe_unused]] const bool kExporter =
    testing::becomeChildWhenSet(kExporterVariable, exportUntilKilled);

bool hasPartName(const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [](const std::string& name) {
    return name.find(".part") != std::string::npos;
  });
}

// Renders and exports killed at chosen points: once the next start has
// cleaned up, the user's file is as it was, no part file is left, and the
// export's files are there together with its row or not at all.
TEST(ExportCrash, AKilledRenderOrExportLeavesAllOrNothing) {
  const std::string userVideo = "the user's own clip.mp4";
  std::mt19937 random(std::random_device{}());
  // Rounds 0 to 11 export and 12 to 23 only render. round % 4 picks the kill point, so each point
  // is tried three times in each half.
  for (int round = 0; round < 24; ++round) {
    const bool renderOnly = round >= 12;
    SCOPED_TRACE((renderOnly ? "render round " : "export round ") + std::to_string(round % 12));
    testing::TempDir dir;
    const auto out = dir / "out";
    // The user's file already holds the name "clip", so the exporter has to use "clip (2)" and
    // must leave this file alone.
    testing::writeFile(out / "clip.mp4", userVideo);
    if (renderOnly) testing::writeFile(dir / "render-only", "");
    testing::writeFile(dir / "source", testing::renderMedia().clip);
    // Where each round kills: while FFmpeg writes, once the video has its
    // name, once the cover has, or a moment after the start.
    const std::function<bool(const std::vector<std::string>&)> points[] = {
        [](const std::vector<std::string>& names) { return hasPartName(names); },
        [](const std::vector<std::string>& names) {
          return std::count(names.begin(), names.end(), "clip (2).mp4") > 0;
        },
        [](const std::vector<std::string>& names) {
          // A plain render makes no cover, so in the render rounds this is not met and the wait
          // ends at the "done" file.
          return std::count(names.begin(), names.end(), "clip (2).jpg") > 0;
        },
        [](const std::vector<std::string>&) { return false; },
    };
    const int exporter =
        testing::startSelfAsChild(kExporterVariable, dir.path().string(), "ExportCrash.*");
    ASSERT_GT(exporter, 0);
    const auto started = std::chrono::steady_clock::now();
    // The fourth point has no condition: the child is killed after a random 0 to 1499 ms. The
    // other points have a minute to be reached.
    const auto waitAtMost = round % 4 == 3 ? std::chrono::milliseconds(random() % 1500)
                                           : std::chrono::milliseconds(60000);
    while (!points[round % 4](filesIn(out)) && !std::filesystem::exists(dir / "done") &&
           std::chrono::steady_clock::now() - started < waitAtMost) {
      // A short sleep, because the moment between two steps of the export can be very brief.
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    testing::killChild(exporter);
    // Without "where" the child was killed before it started rendering. There is no database to
    // open then, and the folder must hold the user's file alone.
    const std::filesystem::path databaseFolder =
        std::filesystem::exists(dir / "where") ? testing::readFile(dir / "where") : "";
    // FFmpeg ends with its parent; wait until it has.
    for (int i = 0; i < 100 && testing::processWithArguments(dir.path().string(), "ffmpeg"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // The next start.
    std::vector<ExportRow> rows;
    if (!databaseFolder.empty()) {
      // Opens the killed exporter's own database, since the clean-up asks it whether a finished
      // export belongs to a path.
      const auto db = AppDatabase::open(databaseFolder / "tandrel.sqlite");
      (void)WorkingFileJournal::cleanUpEarlierRuns(
          dir / "working",
          [&](const std::filesystem::path& owner) { return hasExportAt(*db, owner.string()); });
      // Read after the clean-up, so the rows and files are compared as the next start would find
      // them.
      rows = db->run([](DbSession& s) { return s.selectRows<ExportRow>("1", {}, "rowid"); });
      // The killed child could not remove its temporary folder, so the test does.
      std::filesystem::remove_all(databaseFolder);
    }

    EXPECT_EQ(testing::readFile(out / "clip.mp4"), userVideo);
    const auto names = filesIn(out);
    EXPECT_FALSE(hasPartName(names)) << testing::joinedText(names, ", ");
    std::vector<std::string> expected{"clip.mp4"};
    // A render adds no export row, so both results are allowed here: the complete video under its
    // final name, or nothing.
    if (renderOnly && names.size() == 2) expected = {"clip (2).mp4", "clip.mp4"};
    // The row decides: with it the video, cover and caption must all be there, and without it an
    // export must have left none of them.
    if (!rows.empty()) {
      expected = {"clip (2).caption.txt", "clip (2).jpg", "clip (2).mp4", "clip.mp4"};
      EXPECT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows.front().localPath, (out / "clip (2).mp4").string());
    }
    EXPECT_EQ(names, expected);
    if (names.size() > 1) {
      // A final name is not enough: the video must also open and have a length, so a cut-off file
      // under that name fails here.
      EXPECT_GT(
          FfmpegService(testing::systemTools()).probe((out / "clip (2).mp4").string()).durationMs,
          0);
    }
  }
}

}  // namespace
}  // namespace tandrel
