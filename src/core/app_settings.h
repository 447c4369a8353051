#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/setting_enums.h"

namespace tandrel {

// Model names the AI client uses.
struct AiModels {
  std::string textModel = "gemini-2.5-flash";
  std::string proModel = "gemini-2.5-pro";
  std::string speechModel = "gemini-2.5-flash-preview-tts";
  std::string imageModel = "gemini-2.5-flash-image";
  std::string videoModel = "veo-3.0-fast-generate-001";
  bool operator==(const AiModels&) const = default;
};

// Every user setting, typed, from the key/value texts of the settings table.
// The only place where a stored text is interpreted; never fails.
struct AppSettings {
  ProcessPriority renderPriority = ProcessPriority::low;
  bool renderEco = false;
  bool renderPauseOnBattery = false;
  bool editorMainMagnet = true;
  bool editorSnapping = true;
  bool editorLinkage = true;
  bool editorSkimming = false;
  std::string workDir;
  std::optional<VideoEncoder> videoEncoder;
  RenderQuality renderQuality = RenderQuality::standard;
  WhisperModel whisperModel = WhisperModel::base;
  std::string whisperLanguage = "auto";
  std::map<Tool, std::string> binaryOverrides;
  bool copyImports = true;
  bool autoTranscribe = true;
  bool autoProxy = true;
  SegmentEngine segmentEngine = SegmentEngine::auto_;
  std::optional<std::string> ytdlpCookiesBrowser;
  bool aiEnabled = true;
  AiModels aiModels;
  bool geminiUsePro = false;
  std::string exportNamePattern = "{reel}_{date}";
  std::optional<std::string> exportDir;
  bool launchAtLogin = false;
  bool closeToTray = true;
  bool onboardingDone = false;
  bool languageChosen = false;
  bool setupDone = false;
  std::string locale = "id";
  std::optional<AppCurrency> currency;
  bool crashReports = false;
  std::optional<std::string> exportPresets;

  bool operator==(const AppSettings&) const = default;

  static AppSettings fromMap(const std::map<std::string, std::string>& values,
                             const std::string& defaultWorkDir);
};

// Whether the code is one of the ten languages of the interface.
bool isUiLanguageCode(std::string_view code);

// "jv" gives "jw"; none, "auto" and codes outside whisper.cpp's language
// table give "auto"; a code of the table stays.
std::string normalizeWhisperLanguage(const std::optional<std::string>& stored);

// The lines "<tool>=<path>" of "binary_overrides"; unknown or malformed lines
// are skipped and a later line for a tool wins.
std::map<Tool, std::string> parseBinaryOverrides(const std::optional<std::string>& stored);
// The text to store for the overrides (empty paths dropped); none when no
// override is left, which deletes the key.
std::optional<std::string> encodeBinaryOverrides(const std::map<Tool, std::string>& overrides);

}  // namespace tandrel
