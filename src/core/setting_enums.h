#pragma once

#include <optional>
#include <string_view>

namespace tandrel {

// Enumerations that settings store; each reader below follows the fallback
// of its setting.
enum class ProcessPriority { normal, low };
enum class Tool { ffmpeg, ffprobe, whisper, ytDlp, facetrack, segment };
enum class RenderQuality { draft, standard, high };
// Stored by key text, the FFmpeg encoder name.
enum class VideoEncoder { videotoolbox, nvenc, qsv, amf, mediaFoundation, openh264, libx264 };
// Stored by model id, the name part of "ggml-<id>.bin".
enum class WhisperModel { base, small, medium };
enum class SegmentEngine { auto_, vision, modnet };
// Stored by code, "IDR" or "USD".
enum class AppCurrency { idr, usd };

std::string_view nameOf(ProcessPriority v);
std::string_view nameOf(Tool v);
std::string_view nameOf(RenderQuality v);
std::string_view nameOf(SegmentEngine v);
std::string_view keyOf(VideoEncoder v);
std::string_view modelIdOf(WhisperModel v);
std::string_view codeOf(AppCurrency v);

std::optional<Tool> toolNamed(std::string_view name);
std::optional<RenderQuality> renderQualityNamed(std::string_view name);
std::optional<SegmentEngine> segmentEngineNamed(std::string_view name);
std::optional<VideoEncoder> videoEncoderWithKey(std::string_view key);
std::optional<WhisperModel> whisperModelWithId(std::string_view id);
std::optional<AppCurrency> currencyWithCode(std::string_view code);

}  // namespace tandrel
