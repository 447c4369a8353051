/*
 * Runs the whisper program on a WAV file and turns the JSON it leaves beside the WAV into a
 * transcript. The first run asks for DTW timing, and a plain run follows if that one fails or
 * leaves no JSON. While a run lasts, its standard error lines pass through the progress parser to
 * the caller's callback. Whether the program knows the flash attention switch is kept in a
 * mutex-guarded cache that copies of the service share.
 */
#include "transcribe/whisper_service.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>

#include "core/app_failure.h"
#include "core/logging.h"
#include "core/tool_probes.h"
#include "l10n/current_texts.h"
#include "transcribe/wav_duration.h"
#include "transcribe/whisper_output.h"
#include "transcribe/working_file.h"

namespace tandrel {

namespace fs = std::filesystem;

namespace {

// Unlike std::isspace, this ignores the locale and accepts negative char values, which non-ASCII
// bytes can have.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The file's bytes; a file that cannot be read throws ProcessFailure.
std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // A failed open sets failbit without eofbit and so ends here; an empty file passes and yields an
  // empty string.
  if (!in.good() && !in.eof()) {
    throw ProcessFailure(currentTexts().invalidWhisperOutput(), "cannot read " + file.string());
  }
  return std::move(bytes).str();
}

}  // namespace

std::vector<std::string> buildWhisperArgs(const std::optional<std::string>& dtwPreset,
                                          const std::string& language, const std::string& modelFile,
                                          const std::string& outputBase, int threadCount,
                                          const std::string& wavFile, bool noFlashAttention) {
  std::vector<std::string> args = {"-m",   modelFile, "-f",       wavFile,
                                   "-l",   language,  "-t",       std::to_string(threadCount),
                                   "-ojf", "-of",     outputBase, "-pp"};
  // noFlashAttention counts only together with a preset, so the plain run's list ends at "-pp".
  if (dtwPreset) {
    args.insert(args.end(), {"-dtw", *dtwPreset});
    if (noFlashAttention) args.emplace_back("-nfa");
  }
  return args;
}

int whisperThreadCount(unsigned logicalProcessors) {
  // The cast comes before the subtraction, so 0 (hardware_concurrency's "unknown") becomes -1 and
  // is raised to 1 instead of wrapping around. 6 processors give 5 threads, 16 give 8.
  return std::clamp(int(logicalProcessors) - 1, 1, 8);
}

std::optional<int> parseWhisperProgress(std::string_view line) {
  constexpr std::string_view kWord = "progress";
  // A "progress" that lacks the rest of the pattern does not end the search; the next one in the
  // line is tried.
  for (auto at = line.find(kWord); at != std::string_view::npos; at = line.find(kWord, at + 1)) {
    std::size_t i = at + kWord.size();
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i >= line.size() || line[i] != '=') continue;
    ++i;
    while (i < line.size() && isBlank(line[i])) ++i;
    const std::size_t digits = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    // The "%" must directly follow the digits: "progress = 35%" gives 35, while "progress = 3.5%"
    // is passed over.
    if (i == digits || i >= line.size() || line[i] != '%') continue;
    int value = 0;
    // A number too large for int is treated as no match.
    if (std::from_chars(line.data() + digits, line.data() + i, value).ec != std::errc()) continue;
    return value;
  }
  return std::nullopt;
}

// Held through a shared pointer, so the const lookup can fill it. Size and time in the key make a
// replaced program file be asked again.
struct WhisperService::HelpCache {
  std::mutex mutex;
  // Guarded by mutex: the answer per (path, size, modification time).
  std::map<std::tuple<std::string, uintmax_t, fs::file_time_type>, bool> answers;
};

WhisperService::WhisperService(ToolLocator locator, ProcessRunner runner)
    : locator_(std::move(locator)), runner_(runner), helpCache_(std::make_shared<HelpCache>()) {}

bool WhisperService::listsNoFlashAttention(const std::string& program) const {
  std::error_code error;
  const auto size = fs::file_size(program, error);
  const auto time = fs::last_write_time(program, error);
  const auto key = std::make_tuple(program, error ? 0 : size, time);
  {
    // The lock is released before the program runs, so a slow help run does not hold up other
    // lookups. Two threads that miss together both ask, and the later one stores its answer over
    // the other's.
    std::lock_guard lock(helpCache_->mutex);
    if (auto it = helpCache_->answers.find(key); it != helpCache_->answers.end()) return it->second;
  }
  // The help is longer than the kept tail of standard error, so every line
  // is looked at as it comes.
  std::atomic<bool> listed = false;
  // The same check serves both streams, and the atomic flag allows their callbacks to come from
  // different threads.
  const auto look = [&listed](const std::string& line) {
    if (line.find("--no-flash-attn") != std::string::npos) listed = true;
  };
  ProcessRunOptions options;
  options.captureStdout = false;
  options.onStdoutLine = look;
  options.onStderrLine = look;
  options.throwOnError = false;
  options.timeout = kProbeTimeout;
  try {
    runner_.run(program, {"-h"}, options);
  } catch (const ProcessFailure&) {
    // This answer is not cached, so the next call asks again.
    return false;
  }
  std::lock_guard lock(helpCache_->mutex);
  helpCache_->answers[key] = listed;
  return listed;
}

Transcript WhisperService::transcribe(const CancelToken& cancelToken, const std::string& language,
                                      WhisperModel model, const fs::path& modelFile,
                                      const std::function<void(int)>& onPercent,
                                      ProcessPriority priority, const fs::path& wavFile) const {
  const auto program = locator_.require(Tool::whisper);
  // For "/tmp/a.wav" the base is "/tmp/a", to which the program adds ".json".
  const auto outputBase = (wavFile.parent_path() / wavFile.stem()).string();
  const fs::path jsonFile = outputBase + ".json";
  // Declared ahead of the runs so that it stays in scope until the output is read, and covers
  // exits by exception as well.
  const WorkingFile deleteOutput(jsonFile);

  const auto attempt = [&](bool withDtw) {
    // A file left by an interrupted run must never pass for this run's.
    fs::remove(jsonFile);
    // The plain run skips the help query, as the switch matters only with DTW.
    const bool nfa = withDtw && listsNoFlashAttention(program);
    std::optional<std::string> preset;
    if (withDtw) preset = std::string(modelIdOf(model));
    ProcessRunOptions options;
    options.priority = priority;
    options.cancelToken = cancelToken;
    options.captureStdout = false;
    options.onStderrLine = [&onPercent](const std::string& line) {
      if (auto percent = parseWhisperProgress(line); percent && onPercent) {
        onPercent(std::clamp(*percent, 0, 100));
      }
    };
    return runner_.run(program,
                       buildWhisperArgs(preset, language, modelFile.string(), outputBase,
                                        whisperThreadCount(), wavFile.string(), nfa),
                       options);
  };

  std::optional<std::string> dtwFailure;
  // Only ProcessFailure leads to the second run; a cancellation passes through to the caller.
  try {
    auto output = attempt(true);
    // whisper-cli exits 0 after "error: unknown argument" (older builds and
    // "-nfa"), so a run without output counts as failed too.
    if (!fs::exists(jsonFile)) dtwFailure = output.stderr;
  } catch (const ProcessFailure& failure) {
    dtwFailure = failure.details().value_or(failure.message());
  }
  if (dtwFailure) {
    logger("WhisperService").info("whisper with DTW failed, retrying without: " + *dtwFailure);
    // Outside the try block, so a failure here reaches the caller. Progress may start over from a
    // low percentage.
    attempt(false);
  }
  if (!fs::exists(jsonFile)) throw ProcessFailure(currentTexts().whisperNoJsonOutput());
  auto transcript = parseWhisperOutput(readBytes(jsonFile));
  // Without a readable duration the times stay as the program gave them.
  if (const auto duration = wavDurationMs(wavFile)) return clampToDuration(transcript, *duration);
  return transcript;
}

}  // namespace tandrel
