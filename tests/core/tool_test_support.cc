/*
 * Makes locators and throwaway shell programs for the tool tests; a path returned by script can be
 * used directly as an override in locatorWith.
 */
#include "tool_test_support.h"

#include <sys/stat.h>

namespace tandrel::testing {

ToolLocator locatorWith(std::map<Tool, std::string> overrides) {
  ToolLocator locator;
  locator.environment = {{"PATH", "/usr/bin:/bin"}};
  locator.executablePath = "/nonexistent/tandrel";
  locator.overrides = std::move(overrides);
  return locator;
}

std::string script(const TempDir& dir, const std::string& name, const std::string& body) {
  const auto path = dir / name;
  // The first line names the interpreter, so the file can be started directly.
  writeFile(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
  return path.string();
}

}  // namespace tandrel::testing
