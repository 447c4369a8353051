#pragma once

#include <functional>
#include <vector>

#include "core/async_value.h"
#include "core/subscription.h"

namespace tandrel {

class ExportRepository;
struct ExportHistoryEntry;

// Follows the export history: loading first, then each new list or error.
[[nodiscard]] Subscription watchExportHistory(
    const ExportRepository& exports,
    std::function<void(const AsyncValue<std::vector<ExportHistoryEntry>>&)> onValue);

}  // namespace tandrel
