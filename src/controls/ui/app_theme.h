#pragma once

namespace tandrel {

// Applies the application's dark theme to the default screen: the toolkit's
// dark variant with our style sheet ("theme/dark.css" of the assets) on
// top. Applying it again replaces the earlier style sheet. Returns false,
// after logging a warning, when the style sheet cannot be loaded; the
// toolkit's dark variant still applies then. Main thread only.
bool applyAppTheme();

}  // namespace tandrel
