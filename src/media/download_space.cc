/*
 * Gates a download on free space: 1073741823 bytes throws ValidationFailure, while 1073741824 or
 * an unknown amount passes.
 */
#include "media/download_space.h"

#include "core/app_failure.h"
#include "core/formatting.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {

void ensureDownloadSpace(std::optional<int64_t> freeBytes) {
  if (!freeBytes || *freeBytes >= kMinimumDownloadSpace) return;
  throw ValidationFailure(currentTexts().diskSpaceLow(formatBytes(*freeBytes)));
}

}  // namespace tandrel
