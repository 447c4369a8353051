#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace facetrack {

// What one run was asked to do.
struct Options {
  std::string ffmpeg;
  int64_t startMs = 0;
  int64_t endMs = 0;
  double fps = 0;
  bool progress = false;
  std::string video;
};

enum class Request { track, version, usage };

struct ParsedArguments {
  Request request = Request::usage;
  Options options{};
};

// The arguments after the program name: "--version" alone, or the four
// valued flags and "--progress" in any order with the video last. Anything
// else, a span that is empty or negative, or a rate outside (0, 120], is a
// usage request.
ParsedArguments parseArguments(const std::vector<std::string>& arguments);

extern const char* const kUsageLine;

}  // namespace facetrack
