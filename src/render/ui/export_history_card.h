#pragma once

#include <gtkmm/frame.h>

#include <string>
#include <vector>

#include "core/open_link.h"

namespace tandrel {

struct ExportHistoryEntry;
struct ExportRow;

// "<preset> • <YYYY-MM-DD HH:MM in local time>", then " • <path>" when the
// export has a local path.
std::string exportRowSubtitle(const ExportRow& row);

// The finished exports, newest first, one row each: an uploaded (green cloud)
// or film icon, the reel's title, preset, time and path, and the buttons
// that apply (copy and open the Drive link; show the file when it still
// exists, checked when the card is built); links open through openLink. The
// empty list shows the empty state.
class ExportHistoryCard : public Gtk::Frame {
 public:
  ExportHistoryCard(const std::vector<ExportHistoryEntry>& entries, OpenLink openLink);
};

}  // namespace tandrel
