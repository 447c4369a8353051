/*
 * Picks highlight keywords for the reel's captions in three stages: an access check, a background
 * job, and a commit through the controller. The job reads the reel captured before it starts and
 * leaves its answer in a vector shared with the completion handler, which puts it into the
 * composition current by then. Both waits can outlast the panel, so a weak reference to it is
 * tested after each one.
 */
#include "editor/ui/captions/caption_keywords_action.h"

#include <gtkmm/widget.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/ai_providers.h"
#include "ai/ai_service.h"
#include "ai/reel_caption_translation.h"
#include "captions/caption_track.h"
#include "controls/guarded_action.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/app_failure.h"
#include "core/container.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "transcribe/transcript.h"
#include "transcribe/transcript_store.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {

void suggestCaptionKeywords(Gtk::Widget& panel, Container& container,
                            TimelineController& controller) {
  const WeakWidget weak(panel);
  checkAiAccess(container, [weak, &container, &controller](const AiAccess& access) {
    Gtk::Widget* shown = weak.get();
    if (shown == nullptr || !weak.mounted()) return;
    if (!access.ok) {
      showMessageSnackBar(*shown, access.message, true);
      return;
    }
    auto transcripts = container.read(transcriptRepositoryProvider);
    auto service = container.read(aiServiceProvider);
    // Held by both the job, which fills it, and the completion handler, which reads it only when
    // the job succeeded.
    auto keywords = std::make_shared<std::vector<std::string>>();
    runWithErrorSnackBar(
        *shown,
        backgroundAction([reel = controller.reel(), transcripts, service, client = access.client,
                          keywords] {
          // Each asset is looked up once, including one without a transcript, which is kept as an
          // empty optional. An asset used by five cuts therefore costs one blocking get(). The
          // pointers handed out stay valid because later insertions do not move the entries of a
          // std::map.
          std::map<std::string, std::optional<Transcript>> loaded;
          const std::string text =
              captionKeywordText(reel, [&](const std::string& assetId) -> const Transcript* {
                auto found = loaded.find(assetId);
                if (found == loaded.end()) {
                  found = loaded.emplace(assetId, transcriptForAsset(*transcripts, assetId).get())
                              .first;
                }
                return found->second ? &*found->second : nullptr;
              });
          if (text.empty()) throw ValidationFailure(currentTexts().reelHasNoTranscript());
          *keywords = service->extractCaptionKeywords(*client, text);
        }),
        [weak, &controller, keywords](bool ok) {
          // The controller lives as long as the panel that started this.
          Gtk::Widget* still = weak.get();
          if (!ok || still == nullptr) return;
          // The composition is read again here, so edits made while the job ran are kept and only
          // the keywords are replaced.
          ReelComposition next = controller.composition();
          next.captions.keywords = *keywords;
          controller.commit(std::move(next));
          // The commit stands even when the panel is alive but no longer mounted; only the message
          // needs a mounted widget.
          if (weak.mounted()) {
            std::string joined;
            for (const std::string& keyword : *keywords) {
              if (!joined.empty()) joined += ", ";
              joined += keyword;
            }
            showMessageSnackBar(*still, AppLocalizations::of(*still).captionKeywordsList(joined));
          }
        });
  });
}

}  // namespace tandrel
