#pragma once

#include <gtest/gtest.h>
#include <gtkmm/box.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/ui/message_bar.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/method_channel.h"
#include "core/tool_locator.h"
#include "support/test_support.h"
#include "ui_harness.h"

namespace tandrel {
class TimelineController;
}

namespace tandrel::testing {

// A container over a temporary data folder and a real database with project
// "p1", a file chooser whose answers the test sets, and a window with a
// message bar around a context widget for the audio tools and the library.
class AudioToolsFixture : public ::testing::Test {
 protected:
  AudioToolsFixture();
  ~AudioToolsFixture() override;

  // The container, made on first use with the locator (real ffmpeg and
  // ffprobe unless set before).
  Container& container();
  // A source of project p1 at the file.
  void addAsset(const std::string& id, const std::filesystem::path& file, bool hasAudio = true);
  // The message bar's text, or "" when none shows.
  std::string message() const;
  bool messageIsError() const;
  // Runs the main loop until the condition holds (kWaitMs at most).
  bool waitFor(const std::function<bool()>& condition);

  TempDir dir_;
  TempDir media_;
  std::shared_ptr<AppDatabase> db_;
  Messenger messenger_;
  ToolLocator locator_;
  // Further overrides of the container, set before its first use.
  std::vector<ProviderOverride> extraOverrides_;
  std::vector<std::pair<std::string, nlohmann::json>> chooserCalls_;
  nlohmann::json chooserAnswer_;
  std::optional<Container> container_;
  std::optional<TestWindow> window_;
  MessageBarHost* host_ = nullptr;
  Gtk::Box* context_ = nullptr;
};

}  // namespace tandrel::testing
