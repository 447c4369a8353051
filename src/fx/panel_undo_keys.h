#pragma once

#include <string>

namespace tandrel {

// Which panel of an item's inspector made a change.
enum class PanelUndoKind { item, chromaKey, mask, effects };

// The coalescing key an inspector commits a panel's change with: the
// owner's id, then "-" (item), "-ck-", "-mask-" or "-efx-", then the change
// key. Commits of one key within 800 ms merge into one undo step.
std::string panelUndoKey(const std::string& ownerId, PanelUndoKind kind,
                         const std::string& changeKey);

}  // namespace tandrel
