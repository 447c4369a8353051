/*
 * Converts the enumerations kept in settings to text and back. Each enum has one table used in
 * both directions, so writing and reading cannot drift apart. The text is what settings hold, so
 * changing a string here means values saved earlier no longer match. ProcessPriority is only
 * turned into text here and has no reader.
 */
#include "core/setting_enums.h"

#include "core/enum_names.h"

namespace tandrel {
namespace {

constexpr EnumNameTable<ProcessPriority, 2> kPriorities = {
    {{ProcessPriority::normal, "normal"}, {ProcessPriority::low, "low"}}};
constexpr EnumNameTable<RenderQuality, 3> kQualities = {{{RenderQuality::draft, "draft"},
                                                         {RenderQuality::standard, "standard"},
                                                         {RenderQuality::high, "high"}}};
// The enumerator ends in an underscore because auto is a C++ keyword; the stored text is plain
// "auto".
constexpr EnumNameTable<SegmentEngine, 3> kEngines = {{{SegmentEngine::auto_, "auto"},
                                                       {SegmentEngine::vision, "vision"},
                                                       {SegmentEngine::modnet, "modnet"}}};
// These strings also form part of the model's file name, so "small" belongs to "ggml-small.bin".
constexpr EnumNameTable<WhisperModel, 3> kModelIds = {{{WhisperModel::base, "base"},
                                                       {WhisperModel::small, "small"},
                                                       {WhisperModel::medium, "medium"}}};
constexpr EnumNameTable<AppCurrency, 2> kCurrencies = {
    {{AppCurrency::idr, "IDR"}, {AppCurrency::usd, "USD"}}};

}  // namespace

std::string_view nameOf(ProcessPriority v) { return enumName(kPriorities, v); }
std::string_view nameOf(RenderQuality v) { return enumName(kQualities, v); }
std::string_view nameOf(SegmentEngine v) { return enumName(kEngines, v); }
std::string_view modelIdOf(WhisperModel v) { return enumName(kModelIds, v); }
std::string_view codeOf(AppCurrency v) { return enumName(kCurrencies, v); }

// This and the readers below return an optional, which leaves the choice of a fallback to the
// caller.
std::optional<RenderQuality> renderQualityNamed(std::string_view name) {
  return enumNamed(kQualities, name);
}
std::optional<SegmentEngine> segmentEngineNamed(std::string_view name) {
  return enumNamed(kEngines, name);
}
std::optional<WhisperModel> whisperModelWithId(std::string_view id) {
  return enumNamed(kModelIds, id);
}
std::optional<AppCurrency> currencyWithCode(std::string_view code) {
  return enumNamed(kCurrencies, code);
}

}  // namespace tandrel
