#pragma once

#include <functional>
#include <string>

#include "core/setting_enums.h"

// The two application-wide download jobs, shared by the set-up screen, the
// settings and the transcription that waits for a model.

namespace tandrel {

class Container;

// Queues the download of a speech model (owner "whisper-models", titled
// with the model's label), or answers the id of the queued or running job
// for the same model, after which onDownloaded then runs too. After a
// successful download the model store is refreshed and then every waiting
// onDownloaded runs, on the main thread and only while the container lives;
// a failed or cancelled download drops them. Main thread only.
std::string startModelDownload(Container& container, WhisperModel model,
                               std::function<void()> onDownloaded = {});

// Queues the yt-dlp update (owner "ytdlp-update"), or answers the id of the
// queued or running one. After a successful update the yt-dlp version probe
// runs again; with refreshToolLocator the tool locator is rebuilt first, so
// a program missing before is found. Main thread only.
std::string startYtDlpDownload(Container& container, bool refreshToolLocator = false);

}  // namespace tandrel
