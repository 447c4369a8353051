/*
 * Links the access check, the speech dialog and the timeline edits through callbacks, one leading
 * to the next. Between steps the widget is held weakly and looked up again, while the container
 * and the controller are captured by reference and must outlive the pending callbacks. The
 * playhead is copied at the start, so moving it while the dialog is open doesn't change where the
 * take lands.
 */
#include "editor/ui/audio/speech_voice_over.h"

#include <gtkmm/widget.h>

#include "ai/ai_providers.h"
#include "ai/speech_take.h"
#include "audio/audio_library_providers.h"
#include "audio/audio_library_service.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/container.h"
#include "timeline/ops/audio_clips.h"
#include "timeline/ops/caption_edits.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

SpeechTakeSynthesis speechTakeSynthesis(Container& container) {
  // Reads the service now and captures it, so the returned function doesn't touch the container
  // when a worker runs it.
  return [service = container.read(audioLibraryServiceProvider)](
             std::shared_ptr<const GeminiClient> client, const std::string& style,
             const std::string& script, const std::string& voice) {
    return createSpeechTake(*service, *client, style, script, voice);
  };
}

void addSpeechVoiceOver(Gtk::Widget& context, Container& container, TimelineController& controller,
                        int64_t playheadMs, const OpenSpeechDialog& openDialog) {
  WeakWidget view(context);
  checkAiAccess(container, [view, &container, &controller, playheadMs,
                            openDialog](AiAccess access) {
    Gtk::Widget* shown = view.get();
    if (!shown) return;
    if (!access.ok) {
      showMessageSnackBar(*shown, access.message, /*error=*/true);
      return;
    }
    openDialog(
        *shown, speechTakeSynthesis(container),
        [view, &controller, playheadMs](std::optional<SpeechTakeResult> result) {
          if (!result || !view.get()) return;
          const LibrarySound sound{result->take.path, result->take.title, result->take.durationMs};
          const SelectedItem clip =
              addLibraryAudioClip(controller, playheadMs, sound, AudioRole::voiceOver);
          if (!result->addTexts) return;
          // The words cover the clip as it was placed (3000 ms for an
          // unknown length).
          int64_t spanMs = sound.durationMs;
          // Finds the new clip by id to take its placed length; if no id matches, the take's own
          // length stays.
          for (const auto& placed : controller.composition().audioClips) {
            if (placed.id == clip.id) spanMs = placed.duration;
          }
          addTextsFromWords(controller, playheadMs, spanMs, result->script);
        });
  });
}

}  // namespace tandrel
