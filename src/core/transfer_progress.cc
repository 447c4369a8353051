/*
 * Turns byte counts into a fraction and into status text for a running transfer; optional inputs
 * that are absent simply leave their part out.
 */
#include "core/transfer_progress.h"

#include <algorithm>
#include <cmath>

#include "core/formatting.h"
#include "core/job_progress.h"
#include "l10n/current_texts.h"

namespace tandrel {

std::optional<double> TransferProgress::fraction() const {
  if (!total || *total == 0) return std::nullopt;
  // The clamp covers a done beyond the announced size: 150 of 100 bytes gives 1.0.
  return std::clamp(static_cast<double>(done) / static_cast<double>(*total), 0.0, 1.0);
}

TransferProgressCallback reportTransferProgress(JobProgress& progress) {
  return [&progress](const TransferProgress& transfer) {
    progress.report(formatBytes(transfer.done), transfer.fraction());
  };
}

std::string transferStatusText(int64_t done, std::optional<int64_t> total,
                               std::optional<double> bytesPerSecond,
                               std::optional<int64_t> secondsLeft) {
  std::string text = formatBytes(done);
  if (total) text += " / " + formatBytes(*total);
  // An infinite or NaN speed is left out, since std::llround has no defined result for it.
  if (bytesPerSecond && std::isfinite(*bytesPerSecond)) {
    text += " • " + formatBytes(std::llround(*bytesPerSecond)) + "/s";
  }
  if (secondsLeft) text += " • " + currentTexts().transferTimeLeft(int(*secondsLeft));
  return text;
}

}  // namespace tandrel
