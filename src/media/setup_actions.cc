/*
 * Lets the user pick tool programs and folders through choosers and writes the choice to the
 * settings. Current values are read through settingsProvider, while writes go through its
 * notifier's settings. Where there is a chooser, its answer is tested before the first write.
 */
#include "media/setup_actions.h"

#include <filesystem>

#include "core/container.h"
#include "core/file_picker.h"
#include "core/settings_notifier.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/tool_probes.h"

namespace tandrel {

void chooseToolBinary(Container& container, Messenger& messenger, Tool tool) {
  const auto picked = pickSingleFile(messenger);
  if (!picked) return;
  auto& settings = container.notifier(settingsProvider)->settings();
  settings.setToolOverride(tool, picked->path);
  if (tool != Tool::ffmpeg) return;
  const auto ffprobe = std::filesystem::path(picked->path).parent_path() / "ffprobe";
  std::error_code error;
  // With the error code overload, a path that cannot be examined counts as no ffprobe instead of
  // throwing, and ffprobe's earlier override stays.
  if (std::filesystem::exists(ffprobe, error)) {
    settings.setToolOverride(Tool::ffprobe, ffprobe.string());
  }
  // Comes after both overrides are stored, so the new probe does not start between them.
  container.refresh(ffmpegInfoProvider);
}

void changeWorkFolder(Container& container, Messenger& messenger) {
  const auto folder = pickDirectory(messenger, container.read(settingsProvider).workDir);
  if (folder) container.notifier(settingsProvider)->settings().setValue("work_dir", *folder);
}

void changeExportFolder(Container& container, Messenger& messenger) {
  const auto& settings = container.read(settingsProvider);
  // An empty text counts as unset, because that is what resetExportFolder stores.
  const auto start =
      settings.exportDir && !settings.exportDir->empty() ? *settings.exportDir : settings.workDir;
  const auto folder = pickDirectory(messenger, start);
  if (folder) container.notifier(settingsProvider)->settings().setValue("export_dir", *folder);
}

void resetExportFolder(Container& container) {
  container.notifier(settingsProvider)->settings().setValue("export_dir", "");
}

}  // namespace tandrel
