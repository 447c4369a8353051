/*
 * Gives tests temporary folders, scoped environment variables, small file helpers and lookups in
 * /proc. Nested ScopedEnv objects for one name have to end in reverse order, since each puts back
 * the value it found. The /proc lookups go through readFile, which returns an empty string for a
 * file it cannot open, so a process that vanishes meanwhile reads as empty.
 */
#include "support/test_support.h"

#include <glib.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tandrel::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tandrel-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // Copied before setenv, which may invalidate the pointer getenv returned.
  if (const char* old = getenv(name_.c_str())) old_ = old;
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

char processState(int pid) {
  const auto stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name stands in parentheses and may itself hold spaces or ')', so the last ')'
  // counts: in "7 (a) b) S 1" the state S is two characters after it.
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '\0' : stat[close + 2];
}

std::optional<int> processWithArguments(const std::string& needle, const std::string& other) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // NUL bytes separate the arguments here, so a text with a space matches only inside one
    // argument.
    const std::string cmdline = readFile(entry.path() / "cmdline");
    if (cmdline.find(needle) != std::string::npos && cmdline.find(other) != std::string::npos) {
      return std::stoi(name);
    }
  }
  return std::nullopt;
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string joinedText(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : separator) + parts[i];
  return text;
}

std::filesystem::path fixturePath(const std::string& relative) {
  return std::filesystem::path(TANDREL_FIXTURES_DIR) / relative;
}

}  // namespace tandrel::testing
