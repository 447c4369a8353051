#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/db/app_database.h"
#include "core/method_channel.h"
#include "core/tool_locator.h"
#include "editor/editor_screen_state.h"
#include "fake_media_player.h"
#include "render/render_options.h"
#include "support/manual_clock.h"
#include "support/test_support.h"
#include "timeline/reel_composition.h"

namespace tandrel::testing {

// What the editor's logic asked of its widgets.
struct RecordedUi {
  std::vector<std::pair<std::string, bool>> messages;  // text, error
  std::vector<Reel> exports;
  std::vector<Reel> renderAsks;
  std::vector<std::string> navigations;
  // The answer of the render options question.
  std::optional<RenderOptions> renderAnswer;
};

// A container over a temporary data folder with project p1, the real
// database and job queue, and fake media players on a manual clock. Sources
// "a1" and "a2" are 10-second videos with sound.
class EditorScreenFixture : public ::testing::Test {
 protected:
  EditorScreenFixture();
  ~EditorScreenFixture() override;

  Container& container();
  // A video source with sound at the path (assetPath(id) when none).
  void addAsset(const std::string& id, int64_t durationMs = 10'000,
                std::optional<std::string> path = std::nullopt);
  // A reel of the kind with one segment per (asset, start, end), ids
  // "<reel>-s<n>", and a composition when given.
  void addReel(const std::string& id, const std::string& kind,
               const std::vector<std::tuple<std::string, int64_t, int64_t>>& segments,
               const std::optional<ReelComposition>& composition = std::nullopt);
  void storeCompositionText(const std::string& reelId, const std::string& text);
  std::string storedCompositionText(const std::string& reelId);
  // A failing write of reels from now on.
  void failReelWrites();

  // A 2-second 160x90 clip at 25 fps with a tone of the frequency, made by
  // ffmpeg in the data folder, as the source id.
  void addTestClip(const std::string& id, int toneHz);

  EditorUi ui();
  EditorPlayerOptions fakePlayers();
  // libmpv players on the main loop's clock, without sound output.
  static EditorPlayerOptions mpvPlayers();
  // Starts the state and waits until it left the loading page.
  std::unique_ptr<EditorScreenState> open(const std::string& reelId);
  // Runs the main loop (and the manual clock with it) until pred holds.
  bool waitFor(const std::function<bool()>& pred, int timeoutMs = 5000);
  void pump(int ms);

  TempDir dir_;
  // The programs the container finds; changes count until container() is
  // first asked.
  ToolLocator tools_;
  std::shared_ptr<AppDatabase> db_;
  Messenger messenger_;
  std::vector<ProviderOverride> overrides_;
  std::optional<Container> container_;
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  FakeMedia media_;
  RecordedUi recorded_;
};

std::string assetPath(const std::string& id);
// Sound effects "c0", "c1", ... of source a2, the n-th starting n × spacing.
std::vector<AudioClip> soundEffects(int count, int64_t spacingMs, int64_t durationMs);

}  // namespace tandrel::testing
