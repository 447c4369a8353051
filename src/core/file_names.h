#pragma once

#include <set>
#include <string>
#include <string_view>

namespace tandrel {

// A file or folder name made from free text: trimmed; < > : " / \ | ? * and
// control characters (0..31) deleted; each run of white space one blank;
// trailing dots and blanks removed; "Untitled" when nothing is left. Never
// "." or "..", never a path.
std::string sanitizeFileName(std::string_view text);

// A path in the folder of `desired` that no file, folder or link occupies and
// that `claimed` does not hold: `desired` itself, else "<stem> (n)<ext>" for
// n = 2, 3, ... ("archive.tar.gz" -> "archive.tar (2).gz"). Callers writing
// several files at once add each answer to `claimed` as they start on it;
// other writers are not guarded against.
std::string uniqueFilePath(const std::string& desired, const std::set<std::string>& claimed);

}  // namespace tandrel
