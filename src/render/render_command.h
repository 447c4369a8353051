#pragma once

#include <functional>
#include <optional>
#include <string>

#include "render/render_options.h"

namespace tandrel {

class Container;
class TimelineController;
struct Reel;

// What the editor's render command needs of its screen.
struct RenderCommandScreen {
  // The screen still shows.
  std::function<bool()> mounted;
  // editRenderOptions over the screen.
  std::function<void(const Reel&, std::function<void(std::optional<RenderOptions>)>)> askOptions;
  std::function<void(const std::string& message)> showMessage;
};

// The editor's render command: saves the open reel at once (so the render
// reads the latest composition), asks for the options and queues the render
// of the reel, without waiting for it. Main thread.
void runRenderCommand(TimelineController& controller, Container& container,
                      RenderCommandScreen screen);

}  // namespace tandrel
