#pragma once

#include <string>
#include <string_view>

#include "core/db/row_records.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

// The role a library sound gets on the timeline: "sfx" gives sfx,
// "voiceOver" voiceOver, every other kind music.
AudioRole audioRoleOfKind(std::string_view kind);

// The second line of a library row: its length as [H:]MM:SS, then its
// licence and its tags when not empty, then missingLabel when the file is
// gone, joined by " • ".
std::string audioLibrarySubtitle(const AudioLibraryRow& row, bool fileExists,
                                 const std::string& missingLabel);

}  // namespace tandrel
