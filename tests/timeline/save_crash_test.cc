// A process killed while the editor saves leaves a reel whose row, segments
// and composition all belong to one save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string_view>
#include <thread>

#include "../core/db_test_support.h"
#include "core/db/db_session.h"
#include "core/reel_repository.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/repository_reel_store.h"
#include "timeline/timeline_controller.h"

extern char** environ;

namespace tandrel {
namespace {

constexpr const char* kSaverVariable = "TANDREL_REEL_SAVER";

// Save n: the title "save n", n % 4 + 1 segments labelled n, and the
// background colour n.
EditorSnapshot snapshotOfSave(const Reel& base, int64_t n) {
  std::vector<ReelSegment> segments;
  for (int64_t i = 0; i <= n % 4; ++i) {
    segments.push_back(ReelSegment{.id = "s" + std::to_string(n) + "-" + std::to_string(i),
                                   .assetId = "a1",
                                   .startMs = i * 1000,
                                   .endMs = i * 1000 + 500,
                                   .label = std::to_string(n)});
  }
  Reel reel = base.withSegments(std::move(segments));
  reel.title = "save " + std::to_string(n);
  ReelComposition composition;
  composition.backgroundColor = n;
  return {reel, composition};
}

// The saver: commits and saves one numbered snapshot after another, each
// through the controller's save, and appends the number of every save whose
// done callback ran to the file "done". Runs until it is killed.
[[noreturn]] void saveUntilKilled(const std::filesystem::path& dir) {
  auto repo = std::make_shared<ReelRepository>(AppDatabase::open(dir / "tandrel.sqlite"));
  Reel base;
  base.id = "r1";
  base.projectId = "p1";
  TimelineController controller(std::make_shared<RepositoryReelStore>(repo),
                                snapshotOfSave(base, 0));
  const int done = ::open((dir / "done").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  for (int64_t n = 1;; ++n) {
    controller.commitSnapshot(snapshotOfSave(base, n));
    std::optional<Result<void>> answer;
    controller.saveNow([&](Result<void> result) { answer.emplace(result); });
    if (!runMainLoopUntil([&] { return answer.has_value(); }, 10000) || !answer->ok()) ::_exit(3);
    const std::string line = std::to_string(n) + "\n";
    if (::write(done, line.data(), line.size()) != ssize_t(line.size())) ::_exit(4);
  }
}

// This test program becomes the saver when started with the variable set to
// a folder; the environment is set up after every static object, before the
// first test.
class SaverEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (const char* dir = std::getenv(kSaverVariable)) saveUntilKilled(dir);
  }
};
[[maybe_unused]] ::testing::Environment* const kSaverEnvironment =
    ::testing::AddGlobalTestEnvironment(new SaverEnvironment);

std::vector<int64_t> doneSaves(const std::filesystem::path& dir) {
  std::ifstream in(dir / "done");
  std::vector<int64_t> numbers;
  for (int64_t n; in >> n;) numbers.push_back(n);
  return numbers;
}

pid_t startSaver(const std::filesystem::path& dir) {
  std::vector<std::string> env;
  // The saver runs its one test whatever shard the runner gave this
  // program: with the sharding variables it could get a shard without it.
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("GTEST_SHARD_INDEX=") || entry.starts_with("GTEST_TOTAL_SHARDS=") ||
        entry.starts_with("GTEST_SHARD_STATUS_FILE=")) {
      continue;
    }
    env.emplace_back(entry);
  }
  env.push_back(std::string(kSaverVariable) + "=" + dir.string());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::string filter = "--gtest_filter=ReelSaveCrash.*";
  char* argv[] = {self.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

TEST(ReelSaveCrash, AKilledSaveLeavesTheReelOfOneWholeSave) {
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    testing::TempDir dir;
    AppDatabase::open(dir / "tandrel.sqlite")->run([](DbSession& s) {
      s.insert(testing::sampleProject("p1"));
      s.insert(testing::sampleAsset("a1", "p1"));
      s.insert(testing::sampleReel("r1", "p1"));
    });

    const pid_t saver = startSaver(dir.path());
    ASSERT_GT(saver, 0);
    // Kill it at a different moment of its saves each round.
    const auto started = std::chrono::steady_clock::now();
    while (doneSaves(dir.path()).size() < size_t(1 + round % 3) &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(saver, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the saver ended by itself: " << status;

    const auto done = doneSaves(dir.path());
    ASSERT_FALSE(done.empty());
    auto db = AppDatabase::open(dir / "tandrel.sqlite");
    ReelRepository repo(db);
    const auto row = repo.loadReelRow("r1").get();
    ASSERT_TRUE(row.has_value());
    ASSERT_TRUE(row->title.starts_with("save ")) << row->title;
    const int64_t saved = std::stoll(row->title.substr(5));
    EXPECT_TRUE(saved == done.back() || saved == done.back() + 1)
        << "saved " << saved << ", last reported " << done.back();

    const auto segments = db->run([](DbSession& s) {
      return s.selectRows<ReelSegmentRow>("\"reel_id\" = ?", {std::string("r1")}, "\"position\"");
    });
    EXPECT_EQ(int64_t(segments.size()), saved % 4 + 1);
    for (const auto& segment : segments) EXPECT_EQ(segment.label, std::to_string(saved));
    EXPECT_EQ(decodeReelComposition(row->composition).backgroundColor, saved);
  }
}

}  // namespace
}  // namespace tandrel
