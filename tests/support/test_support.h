#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tandrel::testing {

// A fresh folder under TMPDIR, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets (or with nullopt unsets) an environment variable for its lifetime.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);

// The texts joined with the separator ("-c:v libx264" style by default).
std::string joinedText(const std::vector<std::string>& parts, const std::string& separator = " ");

// tests/fixtures/<relative>.
std::filesystem::path fixturePath(const std::string& relative);

// The state letter of /proc/<pid>/stat ('T' stopped, 'Z' zombie), or 0 when
// the process is gone.
char processState(int pid);

// The pid of a running process whose command line holds both texts.
std::optional<int> processWithArguments(const std::string& needle, const std::string& other);

}  // namespace tandrel::testing
