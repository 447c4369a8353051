#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace segment {

// What one run was asked to do.
struct Options {
  std::string ffmpeg;
  int64_t startMs = 0;
  int64_t durationMs = 0;
  double fps = 0;
  int width = 0;
  std::string engine;
  bool progress = false;
  std::string input;
  std::string output;
};

enum class Request { matte, version, usage };

struct ParsedArguments {
  Request request = Request::usage;
  Options options{};
};

// The arguments after the program name: "--version" alone, or the six
// valued flags and "--progress" in any order with the input and the output
// last. Anything else, a negative start, an empty span, a rate outside
// (0, 120] or a width outside [32, 4096] is a usage request.
ParsedArguments parseArguments(const std::vector<std::string>& arguments);

// The source time (ms) that a run has covered once `frames` frames are
// done: start + frames / fps, never past the span's end.
int64_t coveredUntilMs(const Options& options, int64_t frames);

extern const char* const kUsageLine;

}  // namespace segment
