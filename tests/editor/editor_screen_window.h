#pragma once

#include <optional>
#include <string>

#include "editor/ui/reel_editor_screen.h"
#include "editor_screen_fixture.h"
#include "ui_harness.h"

namespace tandrel::testing {

// The editor fixture with the assembled screen shown in a test window in
// English; the window goes with the fixture.
class EditorScreenWindow : public EditorScreenFixture {
 protected:
  EditorScreenWindow();
  ~EditorScreenWindow() override;

  // Shows the reel's editor screen and waits until it left the loading page.
  // Fake players unless given.
  ReelEditorScreen& show(const std::string& reelId, int width = 1600, int height = 1000,
                         std::optional<EditorPlayerOptions> players = std::nullopt);

  std::optional<TestWindow> window_;
  // The overlay templates' functions the screen gets.
  OverlayTemplateFunctions templates_;
};

}  // namespace tandrel::testing
