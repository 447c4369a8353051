#pragma once

// Finds texts on screen that are another language's text for their message:
// the mark of a widget that read its texts from the wrong place.

#include <gtkmm/widget.h>

#include <string>
#include <vector>

#include "l10n/app_localizations.h"

namespace tandrel::testing {

// One line per shown text (label, button, entry hint, tooltip, window
// title, chosen combo entry) below root, visible with all its parents, that
// no text of the shown language matches but another language's text for
// some message does, while the shown language's text for that message
// differs. Texts with values match their message with the values as holes;
// a text is also checked piece by piece where " • ", " · " or a line break
// joins pieces. Widgets with one of the skipped style classes (texts in a
// format that reads the same in every language) are left out, and so are
// the names given (names of things that coincide with a word).
std::vector<std::string> foreignTexts(Gtk::Widget& root, const AppLocalizations& shown,
                                      const std::vector<std::string>& skippedClasses = {},
                                      const std::vector<std::string>& names = {});

}  // namespace tandrel::testing
