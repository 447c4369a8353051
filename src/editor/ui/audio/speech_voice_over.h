#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/db/row_records.h"

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
class GeminiClient;
class TimelineController;

// What the speech dialog closes with: the take's library row, the script as
// sent (trimmed) and whether its words go on screen too.
struct SpeechTakeResult {
  AudioLibraryRow take;
  std::string script;
  bool addTexts = true;

  bool operator==(const SpeechTakeResult&) const = default;
};

// The synthesis the speech dialog runs on a worker: the allowed client, the
// trimmed style and script, the voice; blocks, throws the failure to show.
using SpeechTakeSynthesis = std::function<AudioLibraryRow(
    std::shared_ptr<const GeminiClient> client, const std::string& style, const std::string& script,
    const std::string& voice)>;

// Shows the speech dialog over the context with the synthesis; done gets its
// result, or nothing when it closes otherwise.
using OpenSpeechDialog =
    std::function<void(Gtk::Widget& context, SpeechTakeSynthesis synthesize,
                       std::function<void(std::optional<SpeechTakeResult>)> done)>;

// createSpeechTake over the container's audio library.
SpeechTakeSynthesis speechTakeSynthesis(Container& container);

// The AI voice-over: the access check (a refusal shows in the message bar in
// the error colour), the speech dialog, then the take as a voice-over clip
// at the playhead and, when asked, the script's words as text overlays of
// four words over the clip's span; each its own undo step. A dialog closed
// without a take, or a context gone meanwhile, changes nothing on the reel
// (a finished take stays in the library). The controller must live as long
// as the context.
void addSpeechVoiceOver(Gtk::Widget& context, Container& container, TimelineController& controller,
                        int64_t playheadMs, const OpenSpeechDialog& openDialog);

}  // namespace tandrel
