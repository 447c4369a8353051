/*
 * Checks how WhisperModelStore finds, picks and deletes model files, using real files in a
 * temporary folder. The fixture derives the program and working folders from a ToolLocator and
 * passes the user folder in directly. A test calls place() to put a file of a chosen size into one
 * of these folders, then asks store() what it makes of it. The size is what the tests vary to tell
 * a complete model from a cut one.
 */
#include <gtest/gtest.h>

#include "core/tool_locator.h"
#include "support/test_support.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

class WhisperModelStoreTest : public ::testing::Test {
 protected:
  WhisperModelStoreTest() {
    ToolLocator locator;
    locator.executablePath = (dir_ / "app" / "tandrel").string();
    locator.currentDirectory = (dir_ / "cwd").string();
    folders_ = WhisperModelFolders::of(locator, dir_ / "data" / "models");
  }

  // Writes a model file of `bytes` bytes into one of the folders.
  fs::path place(const fs::path& folder, WhisperModel model, uintmax_t bytes) {
    const auto file = folder / ("ggml-" + std::string(modelIdOf(model)) + ".bin");
    fs::create_directories(folder);
    testing::writeFile(file, "");
    // resize_file needs an existing file, hence the empty write before it. It sets the exact size
    // without the test having to produce that many bytes.
    fs::resize_file(file, bytes);
    return file;
  }

  // Each call builds a new store, so nothing held in one store object can carry over to the next
  // check.
  WhisperModelStore store() const { return {nullptr, folders_, ""}; }

  testing::TempDir dir_;
  WhisperModelFolders folders_;
};

constexpr uintmax_t kComplete = 2'000'000;
// A file of exactly this size still counts as incomplete, so the limit itself lies on the missing
// side.
constexpr uintmax_t kCut = WhisperModelStore::kIncompleteModelBytes;

TEST_F(WhisperModelStoreTest, FoldersComeFromTheExecutableAndWorkingFolder) {
  EXPECT_EQ(folders_.programModelsDir, dir_ / "app" / "models");
  EXPECT_EQ(folders_.workingModelsDir, dir_ / "cwd" / "third_party" / "models");
}

TEST_F(WhisperModelStoreTest, FindsTheFirstCompleteFileInFolderOrder) {
  const auto working = place(folders_.workingModelsDir, WhisperModel::small, kComplete);
  EXPECT_EQ(store().findModelFile(WhisperModel::small), working);
  EXPECT_EQ(store().stateOf(WhisperModel::small), ModelState::installed);
  EXPECT_FALSE(store().isDeletable(WhisperModel::small));

  const auto cut = place(folders_.userModelsDir, WhisperModel::base, kCut);
  EXPECT_EQ(store().findModelFile(WhisperModel::base), std::nullopt);
  EXPECT_EQ(store().stateOf(WhisperModel::base), ModelState::missing);
  const auto program = place(folders_.programModelsDir, WhisperModel::base, kComplete);
  EXPECT_EQ(store().findModelFile(WhisperModel::base), program);

  // Rewrites the same file as cut, now one byte over the limit, so that the user folder competes
  // with the program folder.
  place(folders_.userModelsDir, WhisperModel::base, kCut + 1);
  EXPECT_EQ(store().findModelFile(WhisperModel::base), program) << "the program folder comes first";
  EXPECT_FALSE(store().isDeletable(WhisperModel::base));
  // The copy in use lies outside the user folder, so this must do nothing: the program file and
  // the user file both survive.
  store().deleteModel(WhisperModel::base);
  EXPECT_TRUE(fs::exists(program));
  EXPECT_TRUE(fs::exists(cut));
}

TEST_F(WhisperModelStoreTest, PickInstalledPrefersThenFallsBackInFixedOrder) {
  struct Case {
    WhisperModel preferred;
    std::vector<WhisperModel> installed;
    WhisperModel expected;
  };
  using M = WhisperModel;
  // With medium preferred and base and small installed, small wins although base is listed first.
  // With nothing installed the preferred model itself comes back.
  const std::vector<Case> cases = {
      {M::medium, {M::base, M::small}, M::small},
      {M::base, {M::medium}, M::medium},
      {M::medium, {}, M::medium},
      {M::base, {M::base, M::small}, M::base},
      {M::medium, {M::base}, M::base},
  };
  for (const auto& c : cases) {
    // Removes the models of the previous case, which would otherwise still count as installed.
    fs::remove_all(folders_.userModelsDir);
    for (auto model : c.installed) place(folders_.userModelsDir, model, kComplete);
    EXPECT_EQ(store().pickInstalled(c.preferred), c.expected)
        << modelIdOf(c.preferred) << " with " << c.installed.size() << " installed";
  }
}

TEST_F(WhisperModelStoreTest, DeletesOnlyFromTheUserFolder) {
  const auto user = place(folders_.userModelsDir, WhisperModel::medium, kComplete);
  EXPECT_TRUE(store().isDeletable(WhisperModel::medium));
  store().deleteModel(WhisperModel::medium);
  EXPECT_FALSE(fs::exists(user));
  EXPECT_EQ(store().stateOf(WhisperModel::medium), ModelState::missing);
  // A second delete finds no file and must not throw.
  store().deleteModel(WhisperModel::medium);
}

TEST_F(WhisperModelStoreTest, AFileThatCannotBeCheckedIsAnError) {
  // A link to itself fails stat with ELOOP, even for root.
  fs::create_directories(folders_.userModelsDir);
  // The relative target is resolved from the link's own folder, so the link names itself. The
  // store must throw here and not report the model as missing.
  fs::create_symlink("ggml-base.bin", folders_.userModelsDir / "ggml-base.bin");
  EXPECT_THROW(store().findModelFile(WhisperModel::base), fs::filesystem_error);
}

}  // namespace
}  // namespace tandrel
