#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "transcribe/progress_task.h"

// The ways transcription is started from screens and services: after an
// import, with a model download when none is installed, blocking under a
// progress dialog, and for the editor's automatic captions. Main thread only.

namespace tandrel {

class Container;
class TranscriptionService;
class WhisperModelStore;
struct AppSettings;
struct MediaAsset;

// What the triggers need of the screen that starts them.
struct TranscriptionUiContext {
  // False once the screen is gone: the triggers then do nothing.
  std::function<bool()> isMounted;
  std::function<void(const std::string&)> showMessage;
  ProgressDialogRunner runProgressDialog;
};

// The media import's hook: queues the transcription with the installed model
// (WhisperModelStore::pickInstalled of the setting); never downloads one.
void autoTranscribeImported(Container& container, const MediaAsset& asset);
// The same from the services it reads (for callers that hold no container).
void autoTranscribeWithInstalledModel(const WhisperModelStore& models, const AppSettings& settings,
                                      const TranscriptionService& service, const MediaAsset& asset);

// Queues the transcription; with no model installed first queues the
// download of the preferred model (small instead of base), stores it as the
// setting and transcribes after it. Assets waiting for the same model share
// its one download.
void autoTranscribeAsset(const TranscriptionUiContext& context, Container& container,
                         const MediaAsset& asset);

// Transcribes the assets one after another under a progress dialog; done
// gets true when all were run (a failed job does not stop the loop), false
// when cancelled, when no model is installed (the downloads and
// transcriptions are queued and a notice shown) or when the screen is gone.
void ensureTranscribed(const TranscriptionUiContext& context, Container& container,
                       std::vector<MediaAsset> assets, std::function<void(bool)> done);

// The editor's request: adds every asset to assetsAwaitingCaptions, starts
// autoTranscribeAsset for those without an active transcription job and
// shows a notice with their number.
void transcribeSelectedAssets(const TranscriptionUiContext& context, Container& container,
                              const std::vector<MediaAsset>& assets,
                              std::set<std::string>& assetsAwaitingCaptions);

}  // namespace tandrel
