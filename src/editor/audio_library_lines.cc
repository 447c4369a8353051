/*
 * Chooses the timeline role of a library sound from its kind and builds the subtitle of its row.
 */
#include "editor/audio_library_lines.h"

#include <vector>

#include "core/formatting.h"

namespace tandrel {

AudioRole audioRoleOfKind(std::string_view kind) {
  if (kind == "sfx") return AudioRole::sfx;
  if (kind == "voiceOver") return AudioRole::voiceOver;
  return AudioRole::music;
}

std::string audioLibrarySubtitle(const AudioLibraryRow& row, bool fileExists,
                                 const std::string& missingLabel) {
  // The length comes first and is there for every row, so the other parts are simply appended and
  // the loop puts a separator only between parts.
  std::vector<std::string> parts = {formatTimecode(row.durationMs, false)};
  if (!row.license.empty()) parts.push_back(row.license);
  if (!row.tags.empty()) parts.push_back(row.tags);
  if (!fileExists) parts.push_back(missingLabel);
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += " \u2022 ";
    text += part;
  }
  return text;
}

}  // namespace tandrel
