#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tandrel {

// The version the application reports (diagnostics, feedback).
inline constexpr const char* kProductVersion = "1.0.4";

// "linux", a blank and the kernel's release and version as uname reports them.
std::string operatingSystemText();

// The plain-text report for a problem: "Quorvel <version> <os>", the toolkit
// line, then from the log folder (when given and present) the last 100 lines
// of the newest "tandrel-*" log and the whole "last_error.txt". Reads only
// the end of the log; bytes that are not UTF-8 become U+FFFD. Throws
// FileSystemFailure when a file cannot be read. Blocking: run it on a worker.
std::string buildDiagnosticsReport(const std::optional<std::filesystem::path>& logFolder,
                                   const std::string& toolkit);

}  // namespace tandrel
