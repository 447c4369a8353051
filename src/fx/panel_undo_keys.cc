/*
 * Joins an owner id and a change key with an infix chosen by the panel, so that one change key
 * used in two panels gives two different keys.
 */
#include "fx/panel_undo_keys.h"

namespace tandrel {

std::string panelUndoKey(const std::string& ownerId, PanelUndoKind kind,
                         const std::string& changeKey) {
  const char* infix = "-";
  switch (kind) {
    case PanelUndoKind::item:
      break;
    case PanelUndoKind::chromaKey:
      infix = "-ck-";
      break;
    case PanelUndoKind::mask:
      infix = "-mask-";
      break;
    case PanelUndoKind::effects:
      infix = "-efx-";
      break;
  }
  return ownerId + infix + changeKey;
}

}  // namespace tandrel
