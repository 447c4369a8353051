#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

typedef struct _GtkWindow GtkWindow;  // NOLINT(bugprone-reserved-identifier): GTK's tag

namespace tandrel {

// A small modal error dialog titled "Quorvel" with the failure's message and,
// when known, the log folder. closed runs once the user dismisses it.
void showStartupFailureDialog(GtkWindow* parent, const std::string& message,
                              const std::optional<std::filesystem::path>& logsDir,
                              std::function<void()> closed);

}  // namespace tandrel
