#pragma once

#include <optional>
#include <string_view>

#include "core/process_priority.h"
#include "core/tool.h"
#include "core/video_encoder.h"

namespace tandrel {

// Enumerations that settings store; each reader below follows the fallback
// of its setting. Tool and VideoEncoder (stored by its key text) come with
// the tool locator and the probes.
enum class RenderQuality { draft, standard, high };
// Stored by model id, the name part of "ggml-<id>.bin".
enum class WhisperModel { base, small, medium };
enum class SegmentEngine { auto_, vision, modnet };
// Stored by code, "IDR" or "USD".
enum class AppCurrency { idr, usd };

std::string_view nameOf(ProcessPriority v);
std::string_view nameOf(RenderQuality v);
std::string_view nameOf(SegmentEngine v);
std::string_view modelIdOf(WhisperModel v);
std::string_view codeOf(AppCurrency v);

std::optional<RenderQuality> renderQualityNamed(std::string_view name);
std::optional<SegmentEngine> segmentEngineNamed(std::string_view name);
std::optional<WhisperModel> whisperModelWithId(std::string_view id);
std::optional<AppCurrency> currencyWithCode(std::string_view code);

}  // namespace tandrel
