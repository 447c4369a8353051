/*
 * Turns the byte counts of a transfer into a text and a fraction for a job's progress.
 */
#include "media/transfer_progress.h"

#include <algorithm>

#include "core/formatting.h"
#include "core/job_progress.h"

namespace tandrel {

std::optional<double> TransferProgress::fraction() const {
  if (!total || *total == 0) return std::nullopt;
  return std::clamp(static_cast<double>(done) / static_cast<double>(*total), 0.0, 1.0);
}

TransferProgressCallback reportTransferProgress(JobProgress& progress) {
  // The callback holds only a reference, so progress must outlive it.
  return [&progress](const TransferProgress& transfer) {
    progress.report(formatBytes(transfer.done), transfer.fraction());
  };
}

}  // namespace tandrel
