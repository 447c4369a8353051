#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/job.h"
#include "core/setting_enums.h"

// The two application-wide download jobs, shared by the set-up screen, the
// settings and the transcription that waits for a model.

namespace tandrel {

class Container;
class JobQueue;

inline constexpr const char* kModelDownloadOwner = "whisper-models";
inline constexpr const char* kYtDlpUpdateOwner = "ytdlp-update";

// The localized title of a model's download job, by which each model finds
// its own job.
std::string modelDownloadTitle(WhisperModel model);

// The queued or running job of the owner whose title, when given, equals it.
std::optional<Job> activeJobOf(const JobQueue& queue, const std::string& owner,
                               const std::optional<std::string>& title = std::nullopt);

// Queues the download of a speech model (owner "whisper-models", titled
// with the model's label), or answers the id of the queued or running job
// for the same model, after which onDownloaded then runs too. After a
// successful download the model store is refreshed and then every waiting
// onDownloaded runs, on the main thread and only while the container lives;
// a failed or cancelled download drops them. With storeAsSetting a
// successful download also stores the model in "whisper_model" (joining a
// running download adds that step, never takes it away); a failed one
// leaves it. Main thread only.
std::string startModelDownload(Container& container, WhisperModel model,
                               std::function<void()> onDownloaded = {}, bool storeAsSetting = true);

// Queues the yt-dlp update (owner "ytdlp-update"), or answers the id of the
// queued or running one. After a successful update the yt-dlp version probe
// runs again; with refreshToolLocator the tool locator is rebuilt first, so
// a program missing before is found. Main thread only.
std::string startYtDlpDownload(Container& container, bool refreshToolLocator = false);

}  // namespace tandrel
