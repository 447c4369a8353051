#pragma once

#include <string>
#include <vector>

#include "timeline/overlay_template.h"

namespace tandrel {

class AppLocalizations;

// The five templates that ship with the program, in the chooser's order:
// podcast, energik, edukasi, sinematik and minimal, named and described in
// the language of `texts`. They carry the built-in flag and are never
// stored.
std::vector<OverlayTemplate> builtInOverlayTemplates(const AppLocalizations& texts);

// The label of a slot: the localized word for the well-known names (judul
// and title, ajakan, nama, logo, foto), else the name with its first
// character upper-cased.
std::string templateSlotLabel(const AppLocalizations& texts, const std::string& name);
// What a slot starts with: the reel's title for judul and title, the default
// call to action for ajakan, else empty.
std::string defaultSlotValue(const AppLocalizations& texts, const std::string& name,
                             const std::string& defaultTitle);

}  // namespace tandrel
