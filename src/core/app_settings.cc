/*
 * Turns stored key/value texts into typed settings and converts the tool path overrides from and
 * to their text form. fromMap reads the keys through Reader, which handles missing ones, and
 * passes enum, language and override texts on to their own parsers. Where a text is missing or has
 * no match, a default takes its place, so old or damaged settings still give a usable result.
 */
#include "core/app_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "core/whisper_languages.h"

namespace tandrel {
namespace {

constexpr std::array<std::string_view, 10> kInterfaceLanguages = {"ar", "en", "es", "fr", "hi",
                                                                  "id", "ms", "nl", "pt", "zh"};

}  // namespace

bool isUiLanguageCode(std::string_view code) {
  // The match is exact, so "EN" and "en-US" are not found.
  return std::find(kInterfaceLanguages.begin(), kInterfaceLanguages.end(), code) !=
         kInterfaceLanguages.end();
}

namespace {

// Keeps a reference to the map, which must therefore outlive the reader; fromMap uses one only
// within its own call.
class Reader {
 public:
  explicit Reader(const std::map<std::string, std::string>& values) : values_(values) {}
  std::optional<std::string> text(const std::string& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? std::nullopt : std::optional(it->second);
  }
  std::string text(const std::string& key, const std::string& fallback) const {
    return text(key).value_or(fallback);
  }
  // Off unless exactly "true" / on unless exactly "false".
  bool flag(const std::string& key, bool fallback) const {
    const auto v = text(key);
    if (!v) return fallback;
    // Any other text, such as "1" or "TRUE", gives the fallback.
    return fallback ? *v != "false" : *v == "true";
  }

 private:
  const std::map<std::string, std::string>& values_;
};

std::string trimmedUpper(std::string_view s) {
  // The cast is needed because std::isspace and std::toupper are undefined for negative values,
  // which a signed char holds for non-ASCII bytes.
  const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  std::string out(s);
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string normalizeWhisperLanguage(const std::optional<std::string>& stored) {
  if (!stored) return "auto";
  // Whisper's language table lists Javanese as "jw" rather than the ISO code "jv".
  if (*stored == "jv") return "jw";
  return isWhisperLanguageCode(*stored) ? *stored : "auto";
}

std::map<Tool, std::string> parseBinaryOverrides(const std::optional<std::string>& stored) {
  std::map<Tool, std::string> out;
  if (!stored) return out;
  std::string_view rest = *stored;
  for (;;) {
    const size_t end = rest.find('\n');
    // On the last line end is npos, so substr takes all that remains and the loop stops after
    // handling it. A final line break is not needed.
    const std::string_view line = rest.substr(0, end);
    const size_t eq = line.find('=');
    // A line with nothing before '=' is skipped. The cut is at the first '=', so a path such as
    // "/opt/a=b/tool" stays whole.
    if (eq != std::string_view::npos && eq > 0) {
      if (const auto tool = toolNamed(line.substr(0, eq))) {
        out[*tool] = std::string(line.substr(eq + 1));
      }
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return out;
}

std::optional<std::string> encodeBinaryOverrides(const std::map<Tool, std::string>& overrides) {
  std::string out;
  // The map's key order sets the order of the lines, so equal maps give equal texts. The line
  // break goes before each line but the first, which leaves none at the end.
  for (const auto& [tool, path] : overrides) {
    if (path.empty()) continue;
    if (!out.empty()) out += '\n';
    out += std::string(toolName(tool)) + "=" + path;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

AppSettings AppSettings::fromMap(const std::map<std::string, std::string>& values,
                                 const std::string& defaultWorkDir) {
  const Reader r(values);
  AppSettings s;
  s.renderPriority =
      r.text("render_priority") == "normal" ? ProcessPriority::normal : ProcessPriority::low;
  s.renderEco = r.flag("render_eco", false);
  s.renderPauseOnBattery = r.flag("render_pause_on_battery", false);
  s.editorMainMagnet = r.flag("editor_main_magnet", true);
  s.editorSnapping = r.flag("editor_snapping", true);
  s.editorLinkage = r.flag("editor_linkage", true);
  s.editorSkimming = r.flag("editor_skimming", false);
  s.workDir = r.text("work_dir", defaultWorkDir);
  s.videoEncoder = videoEncoderFromKey(r.text("video_encoder", ""));
  s.renderQuality =
      renderQualityNamed(r.text("render_quality", "")).value_or(RenderQuality::standard);
  s.whisperModel = whisperModelWithId(r.text("whisper_model", "")).value_or(WhisperModel::base);
  s.whisperLanguage = normalizeWhisperLanguage(r.text("whisper_language"));
  s.binaryOverrides = parseBinaryOverrides(r.text("binary_overrides"));
  s.copyImports = r.flag("copy_imports", true);
  s.autoTranscribe = r.flag("auto_transcribe", true);
  s.autoProxy = r.flag("auto_proxy", true);
  s.segmentEngine = segmentEngineNamed(r.text("segment_engine", "")).value_or(SegmentEngine::auto_);
  s.ytdlpCookiesBrowser = r.text("ytdlp_cookies_browser");
  s.aiEnabled = r.flag("ai_enabled", true);
  // Supplies the fallback names, so each model can be stored or left out independently of the
  // others.
  const AiModels models;
  // The list fills AiModels by position and must follow the order of its members. All are strings,
  // so a swapped pair would still compile.
  s.aiModels = {r.text("gemini_model_text", models.textModel),
                r.text("gemini_model_pro", models.proModel),
                r.text("gemini_model_tts", models.speechModel),
                r.text("gemini_model_image", models.imageModel),
                r.text("gemini_model_video", models.videoModel)};
  s.geminiUsePro = r.flag("gemini_use_pro", false);
  s.exportNamePattern = r.text("export_name_pattern", s.exportNamePattern);
  s.exportDir = r.text("export_dir");
  // An empty stored text means the same as a missing key: no export folder.
  if (s.exportDir && s.exportDir->empty()) s.exportDir.reset();
  s.launchAtLogin = r.flag("launch_at_login", false);
  s.closeToTray = r.flag("close_to_tray", true);
  s.onboardingDone = r.flag("onboarding_done", false);
  s.languageChosen = r.flag("language_chosen", false);
  s.setupDone = r.flag("setup_done", false);
  const std::string locale = r.text("locale", "id");
  // A missing locale and one the interface doesn't offer both end as "id".
  s.locale = isUiLanguageCode(locale) ? locale : "id";
  // Trimming and upper case let " eur " be looked up as "EUR". Without a stored text the currency
  // stays unset.
  if (const auto currency = r.text("currency"))
    s.currency = currencyWithCode(trimmedUpper(*currency));
  s.crashReports = r.flag("crash_reports", false);
  s.exportPresets = r.text("export_presets");
  return s;
}

}  // namespace tandrel
