#pragma once

#include <string>
#include <vector>

#include "core/export.h"

namespace tandrel {

class TandrelView;

// The application library's entry. The view starts it on the main loop once
// the runner has registered its plug-ins; arguments are the command line
// less the program name. Only the exact argument "--hidden" is interpreted:
// the window is then not shown at start. A start-up failure before the
// window is shown is reported in a dialog and ends the run with status 1.
TANDREL_EXPORT void tandrelMain(TandrelView& view, std::vector<std::string> arguments);

}  // namespace tandrel
