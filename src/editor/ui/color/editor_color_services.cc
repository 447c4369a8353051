/*
 * Bundles what the colour panels need from an editor into structs of services and callbacks; the
 * photo match bundle contains the frame bundle, so both get assets and FFmpeg the same way.
 */
#include "editor/ui/color/editor_color_services.h"

#include <chrono>
#include <optional>
#include <string>

#include "core/app_providers.h"
#include "core/container.h"
#include "core/project_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "editor/editor_import_host.h"

namespace tandrel {

ColorFrameServices editorColorFrameServices(EditorImportHost& host) {
  ColorFrameServices frames;
  frames.assets = [&host](const std::string& id) { return host.hostAsset(id); };
  frames.ffmpeg = host.hostContainer().read(ffmpegServiceProvider);
  return frames;
}

PhotoMatchServices editorPhotoMatchServices(EditorImportHost& host) {
  Container& container = host.hostContainer();
  PhotoMatchServices services;
  services.frames = editorColorFrameServices(host);
  services.messenger = container.read(messengerProvider);
  // The repository and the project id are captured once here, but the lookup runs again on each
  // call, with nullopt for a project that is not found.
  services.projectFolder = [projects = container.read(projectRepositoryProvider),
                            projectId = host.hostProjectId()]() -> std::optional<std::string> {
    const auto project = projects->findProject(projectId).get();
    if (!project) return std::nullopt;
    return project->rootPath;
  };
  services.nowMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  return services;
}

}  // namespace tandrel
