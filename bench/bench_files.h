#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/process_runner.h"

namespace tandrel {

// "tandrel_bench_<name>" in the temporary folder, created once per run.
inline std::filesystem::path benchFolder(const std::string& name) {
  auto path = std::filesystem::temp_directory_path() / ("tandrel_bench_" + name);
  std::filesystem::create_directories(path);
  return path;
}

// A media file in the folder made by ffmpeg from the input arguments, kept
// between runs of a benchmark (making it takes a while); made under another
// name and renamed, so an interrupted run leaves nothing half made.
inline std::string madeOnce(const std::filesystem::path& folder, const std::string& name,
                            const std::vector<std::string>& input) {
  const auto file = (folder / name).string();
  if (std::filesystem::exists(file)) return file;
  const auto part = (folder / ("making-" + name)).string();
  std::vector<std::string> args{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
  args.insert(args.end(), input.begin(), input.end());
  args.push_back(part);
  ProcessRunner().run("ffmpeg", args);
  std::filesystem::rename(part, file);
  return file;
}

}  // namespace tandrel
