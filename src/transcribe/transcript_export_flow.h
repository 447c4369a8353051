#pragma once

#include <functional>
#include <future>
#include <optional>
#include <string_view>

#include "transcribe/transcript_export.h"

namespace tandrel {

class Messenger;
class TranscriptionService;
struct Transcript;

// The transcript editor's save flow up to its notices: asks the file
// chooser where to save "<asset title>.<extension>" with one type group (the
// extension upper-cased, e.g. "SRT") and starts the export there. None when
// no place was chosen, or when `stillShown` (asked after the chooser
// closed) is false. Main thread; blocks while the chooser is open.
std::optional<std::future<void>> exportTranscriptAs(Messenger& messenger,
                                                    const TranscriptionService& service,
                                                    const Transcript& transcript,
                                                    std::string_view assetTitle,
                                                    TranscriptFormat format,
                                                    const std::function<bool()>& stillShown = {});

}  // namespace tandrel
