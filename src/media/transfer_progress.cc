#include "media/transfer_progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "core/job_progress.h"

namespace tandrel {

std::optional<double> TransferProgress::fraction() const {
  if (!total || *total == 0) return std::nullopt;
  return std::clamp(static_cast<double>(done) / static_cast<double>(*total), 0.0, 1.0);
}

std::string formatBytes(int64_t bytes) {
  static constexpr std::array<const char*, 5> kUnits = {"B", "KB", "MB", "GB", "TB"};
  auto value = static_cast<double>(bytes);
  size_t unit = 0;
  while (value >= 1024 && unit < kUnits.size() - 1) {
    value /= 1024;
    ++unit;
  }
  if (unit == 0) return fmt::format("{:.0f} {}", value, kUnits[unit]);
  return fmt::format("{:.1f} {}", value, kUnits[unit]);
}

TransferProgressCallback reportTransferProgress(JobProgress& progress) {
  return [&progress](const TransferProgress& transfer) {
    progress.report(formatBytes(transfer.done), transfer.fraction());
  };
}

}  // namespace tandrel
