#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/cancel_token.h"
#include "core/pause_signal.h"

namespace tandrel {

class FfmpegService;

// Reversal works in pieces of at most this long, so FFmpeg's "reverse"
// holds one piece of frames at a time.
inline constexpr int64_t kReversePieceMs = 2000;

// One piece of a span: from offsetMs after the span's start, lengthMs long.
struct ReversePiece {
  int64_t offsetMs = 0;
  int64_t lengthMs = 0;
  bool operator==(const ReversePiece&) const = default;
};

// The pieces of a span of durationMs, first to last.
std::vector<ReversePiece> reversePieces(int64_t durationMs);

// FFmpeg's arguments (after the program) for one reversed piece of the
// already checked input ("file:…").
std::vector<std::string> reversePieceArgs(const std::string& input, int64_t startMs,
                                          const ReversePiece& piece, bool hasAudio,
                                          const std::string& piecePath);

// The concat demuxer's list of the pieces, last first, quotes escaped.
std::string reverseListText(const std::vector<std::string>& piecePaths);

// FFmpeg's arguments (after the program) for the join of the pieces.
std::vector<std::string> reverseJoinArgs(const std::string& listPath, bool hasAudio,
                                         const std::string& outputPath);

// Writes the span [startMs, startMs + durationMs) of input reversed into
// output, through "<stem>.part.mp4" renamed on success, so a failed or
// cancelled run leaves no file at output. Pieces and their list go to a
// "tandrel_rev…" folder in the system's temporary folder, removed in every
// case. onProgress gets fractions 0..1 on the calling thread. Blocks; throws
// BinaryNotFoundFailure, ProcessFailure, CancelledFailure.
void renderReversedFile(const FfmpegService& ffmpeg, const std::string& input,
                        const std::filesystem::path& output,
                        const std::optional<CancelToken>& cancelToken, int64_t durationMs,
                        bool hasAudio, const std::function<void(double)>& onProgress,
                        int64_t startMs, const std::optional<PauseSignal>& pauseSignal = {});

// Where the reversed copy of an asset's span lives:
// <project>/cache/reversed/<asset id>_<in>_<out>.mp4.
std::filesystem::path reversedClipPath(const std::filesystem::path& projectFolder,
                                       const std::string& assetId, int64_t inMs, int64_t outMs);

}  // namespace tandrel
