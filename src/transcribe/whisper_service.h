#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/cancel_token.h"
#include "core/process_priority.h"
#include "core/process_runner.h"
#include "core/setting_enums.h"
#include "core/tool_locator.h"
#include "transcribe/transcript.h"

namespace tandrel {

// whisper-cli's argument list: "-m" model "-f" wav "-l" language "-t"
// threads "-ojf" "-of" outputBase "-pp", then with a DTW preset "-dtw"
// preset, and "-nfa" when noFlashAttention (flash attention, on by default
// since whisper-cli 1.8, silently turns DTW timing off).
std::vector<std::string> buildWhisperArgs(const std::optional<std::string>& dtwPreset,
                                          const std::string& language, const std::string& modelFile,
                                          const std::string& outputBase, int threadCount,
                                          const std::string& wavFile,
                                          bool noFlashAttention = false);

// One thread less than the machine's logical processors, from 1 to 8.
int whisperThreadCount(unsigned logicalProcessors = std::thread::hardware_concurrency());

// N of the first "progress", blanks, "=", blanks, digits N, "%" in the line.
std::optional<int> parseWhisperProgress(std::string_view line);

// Runs whisper-cli on a 16 kHz WAV and reads its JSON. Immutable and
// thread-safe; transcribe blocks its (worker) thread.
class WhisperService {
 public:
  explicit WhisperService(ToolLocator locator, ProcessRunner runner = {});

  // First with DTW token timing (preset = the model's name); a run that
  // fails, or ends without output, is logged at INFO and run once more
  // without. onPercent gets 0..100 from the progress lines. "<wav
  // stem>.json" beside the WAV is deleted before each run and after reading.
  // Times past the end of the WAV's samples are cut to it.
  // Throws BinaryNotFoundFailure, CancelledFailure (never retried) or
  // ProcessFailure (the second run's failure, no output, invalid output).
  Transcript transcribe(const CancelToken& cancelToken, const std::string& language,
                        WhisperModel model, const std::filesystem::path& modelFile,
                        const std::function<void(int)>& onPercent, ProcessPriority priority,
                        const std::filesystem::path& wavFile) const;

 private:
  struct HelpCache;

  // Whether the program's help lists "--no-flash-attn"; asked once per
  // program file (path, size and time).
  bool listsNoFlashAttention(const std::string& program) const;

  ToolLocator locator_;
  ProcessRunner runner_;
  std::shared_ptr<HelpCache> helpCache_;
};

}  // namespace tandrel
