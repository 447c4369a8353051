#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "core/reel_summary.h"

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
class OptionListDialog;

// Asks for one of the reels (titled "Add to reel", one row per reel in the
// given order); onResult gets the chosen reel's id, or none when dismissed.
// Returns the dialog, which deletes itself once answered.
OptionListDialog* showReelPickerDialog(Gtk::Widget& context, const std::vector<ReelSummary>& reels,
                                       std::function<void(std::optional<std::string>)> onResult);

// Asks for one of the assets, showing each one's thumbnail (64 px wide,
// decoded off the main loop) and title; onResult gets the chosen asset's
// thumbnail path, or none when dismissed. The assets must have thumbnails.
OptionListDialog* showFrameChooserDialog(Gtk::Widget& context,
                                         const std::vector<MediaAsset>& assets,
                                         std::function<void(std::optional<std::string>)> onResult);

// Puts the generated image on a reel the user picks: the project's reels as
// reelSummariesProvider holds them now (none loaded: an empty list), then,
// when one is chosen, an image overlay from 0 to 3 s, centred, full width,
// Ken Burns on, appended to that reel's composition, and a confirmation.
// A dismissed picker changes nothing.
void addImageToReel(Gtk::Widget& context, tandrel::Container& container, const Project& project,
                    const GenerationRow& generation);

}  // namespace tandrel
