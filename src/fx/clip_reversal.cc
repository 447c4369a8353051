/*
 * Reverses a span of a media file with FFmpeg, piece by piece. renderReversedFile has each piece
 * from reversePieces rendered backwards into a scratch folder, writes a list that names the last
 * piece first, and joins the pieces in that order. Both steps are needed: the filter turns the
 * frames within a piece, the list turns the pieces. The same run options carry cancel and pause to
 * every FFmpeg run.
 */
#include "fx/clip_reversal.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "core/ffmpeg_input.h"
#include "core/ffmpeg_service.h"
#include "core/formatting.h"
#include "core/part_file.h"
#include "core/scratch_folder.h"

namespace tandrel {

namespace fs = std::filesystem;

// 5000 ms gives pieces at 0 and 2000 of 2000 ms each and one at 4000 of 1000 ms. A duration of
// zero or less gives no pieces.
std::vector<ReversePiece> reversePieces(int64_t durationMs) {
  std::vector<ReversePiece> pieces;
  for (int64_t offset = 0; offset < durationMs; offset += kReversePieceMs)
    pieces.push_back({offset, std::clamp<int64_t>(durationMs - offset, 1, kReversePieceMs)});
  return pieces;
}

std::vector<std::string> reversePieceArgs(const std::string& input, int64_t startMs,
                                          const ReversePiece& piece, bool hasAudio,
                                          const std::string& piecePath) {
  // The seek and length stand before -i, so they limit what is read and the reverse filter buffers
  // this piece only. With startMs 10000 and offsetMs 2000, reading starts at 12 s.
  std::vector<std::string> args = {"-hide_banner", "-loglevel",
                                   "error",        "-y",
                                   "-ss",          formatSecondsArg(startMs + piece.offsetMs),
                                   "-t",           formatSecondsArg(piece.lengthMs),
                                   "-i",           input,
                                   "-vf",          "reverse"};
  // Uncompressed audio avoids encoder padding at the seams between pieces; the join encodes it to
  // AAC once.
  if (hasAudio)
    args.insert(args.end(), {"-af", "areverse", "-c:a", "pcm_s16le"});
  else
    args.emplace_back("-an");
  args.insert(args.end(), {"-c:v", "mpeg4", "-q:v", "2", piecePath});
  return args;
}

std::string reverseListText(const std::vector<std::string>& piecePaths) {
  std::string text;
  for (auto it = piecePaths.rbegin(); it != piecePaths.rend(); ++it) {
    if (!text.empty()) text += '\n';
    text += "file '";
    // A quoted string in the list cannot hold a quote, so it is closed, an escaped quote added and
    // a new one opened: it's becomes it'\''s.
    for (const char c : *it) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += '\'';
  }
  return text;
}

std::vector<std::string> reverseJoinArgs(const std::string& listPath, bool hasAudio,
                                         const std::string& outputPath) {
  // The demuxer rejects absolute paths unless -safe is 0. Video is copied, so its quality is
  // settled when the pieces are encoded.
  std::vector<std::string> args = {"-hide_banner", "-loglevel", "error", "-y",     "-f",   "concat",
                                   "-safe",        "0",         "-i",    listPath, "-c:v", "copy"};
  if (hasAudio)
    args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
  else
    args.emplace_back("-an");
  args.push_back(outputPath);
  return args;
}

void renderReversedFile(const FfmpegService& ffmpeg, const std::string& input,
                        const fs::path& output, const std::optional<CancelToken>& cancelToken,
                        int64_t durationMs, bool hasAudio,
                        const std::function<void(double)>& onProgress, int64_t startMs,
                        const std::optional<PauseSignal>& pauseSignal) {
  const std::string source = inputFile(input, input);
  const std::string program = ffmpeg.ffmpegPath();
  ProcessRunOptions options;
  options.cancelToken = cancelToken;
  options.pauseSignal = pauseSignal;
  options.captureStdout = false;
  const auto report = [&](double fraction) {
    if (onProgress) onProgress(fraction);
  };
  // Must outlive the join, which still reads the list and the pieces from this folder.
  const ScratchFolder folder("tandrel_rev");
  std::vector<std::string> piecePaths;
  for (const ReversePiece& piece : reversePieces(durationMs)) {
    piecePaths.push_back(
        (folder.path() / ("p" + std::to_string(piecePaths.size()) + ".mkv")).string());
    ffmpeg.runner().run(
        program, reversePieceArgs(source, startMs, piece, hasAudio, piecePaths.back()), options);
    // The pieces make up the first 90 %: with 4000 of 5000 ms done this reports 0.72. Without
    // pieces the loop never runs, so a zero duration is not divided by.
    report(double(piece.offsetMs + piece.lengthMs) / double(durationMs) * 0.9);
  }
  const fs::path list = folder.path() / "list.txt";
  {
    // The inner scope closes the list before FFmpeg opens it, and the flush brings out a failed
    // write here instead of in the join.
    std::ofstream out(list, std::ios::binary);
    out << reverseListText(piecePaths);
    if (!out.flush()) throw std::runtime_error("Cannot write " + list.string());
  }
  writeThroughPartFile(output, ffmpegPartPath(output), [&](const fs::path& part) {
    ffmpeg.runner().run(program, reverseJoinArgs(list.string(), hasAudio, part.string()), options);
  });
  // Reported only after the part file has become the output, so 1.0 means the file is in place.
  report(1.0);
}

// The name depends on the asset and span alone, so the same span finds the same file: a1 from 1000
// to 3000 gives a1_1000_3000.mp4.
fs::path reversedClipPath(const fs::path& projectFolder, const std::string& assetId, int64_t inMs,
                          int64_t outMs) {
  return projectFolder / "cache" / "reversed" /
         (assetId + "_" + std::to_string(inMs) + "_" + std::to_string(outMs) + ".mp4");
}

}  // namespace tandrel
