/*
 * Saves the open reel, asks for its options and queues the render, in that order.
 */
#include "render/render_command.h"

#include "core/container.h"
#include "core/job_queue.h"
#include "l10n/current_texts.h"
#include "render/render_providers.h"
#include "render/render_service.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

void runRenderCommand(TimelineController& controller, Container& container,
                      RenderCommandScreen screen) {
  controller.saveNow();
  if (!screen.mounted()) return;
  const Reel reel = controller.reel();
  // The reel is captured by value, and the screen may close while the options are open, so mounted
  // is asked again before the message.
  screen.askOptions(reel, [&container, reel, screen](std::optional<RenderOptions> options) {
    if (!options) return;
    (void)enqueueReelRender(container.read(renderServiceProvider), reel, *options);
    if (screen.mounted()) screen.showMessage(currentTexts().renderQueued());
  });
}

}  // namespace tandrel
