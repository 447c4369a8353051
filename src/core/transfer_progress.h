#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tandrel {

class JobProgress;

// One progress report of a transfer.
struct TransferProgress {
  // Bytes transferred so far; a resumed download counts the bytes already on
  // disk.
  int64_t done = 0;
  // The expected size in bytes; none when the server gives no length.
  std::optional<int64_t> total{};

  // done / total clamped to 0..1; none when the total is none or 0.
  std::optional<double> fraction() const;

  bool operator==(const TransferProgress&) const = default;
};

using TransferProgressCallback = std::function<void(const TransferProgress&)>;

// The progress callback of a download job: status text formatBytes(done) and
// the fraction; without a fraction the job keeps its previous one. The
// callback may be called from any thread; progress must outlive it.
TransferProgressCallback reportTransferProgress(JobProgress& progress);

// One line about a running transfer: formatBytes(done), then " / " and the
// total, " • " and the speed (bytes per second, rounded) with "/s", and
// " • " with the seconds left in the current language, each only when given.
std::string transferStatusText(int64_t done, std::optional<int64_t> total,
                               std::optional<double> bytesPerSecond = std::nullopt,
                               std::optional<int64_t> secondsLeft = std::nullopt);

}  // namespace tandrel
