/*
 * Runs one b-roll generation as a queued job. On the worker, the video is generated or reused, a
 * file that no other source holds is settled on, and the source is added to the project. Analysis
 * is then posted to the main loop. Jobs share one process-wide mutex, which makes the choice of
 * file and the adding of its source a single step.
 */
#include "ai/broll_video_job.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "ai/ai_providers.h"
#include "ai/ai_service.h"
#include "ai/ai_studio_models.h"
#include "ai/gemini_client.h"
#include "core/app_failure.h"
#include "core/container.h"
#include "core/file_names.h"
#include "core/job_progress.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/part_file.h"
#include "core/project_folders.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/media_import_service.h"
#include "media/media_providers.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Two jobs may end with the same cached file at once: choosing the file a
// source owns and adding that source is one step for all of them.
std::mutex& brollClaimMutex() {
  static std::mutex mutex;
  return mutex;
}

// Compares whole path components, so "/p/ab" is not inside "/p/a". The test is purely lexical:
// ".." is folded away, but symbolic links are not resolved.
bool brollPathIsInside(const fs::path& path, const fs::path& folder) {
  const auto inner = path.lexically_normal();
  const auto outer = folder.lexically_normal();
  auto it = inner.begin();
  for (const auto& part : outer) {
    // A folder written with a trailing slash ends in an empty component, which would otherwise
    // match nothing in the inner path.
    if (part.empty()) continue;
    if (it == inner.end() || *it != part) return false;
    ++it;
  }
  // Something must remain after the folder's own components, so the folder does not count as
  // inside itself.
  return it != inner.end();
}

}  // namespace

std::string brollSourceFile(const ProjectRepository& projects, const Project& project,
                            const std::string& generated) {
  // Read afresh on each call; the answer holds only while the caller keeps other jobs from adding
  // sources, which runBrollVideoJob does with the claim mutex.
  const auto held = projects.pathsHeldBySources().get();
  const auto normal = fs::path(generated).lexically_normal().string();
  if (!held.contains(normal) && brollPathIsInside(generated, project.rootPath)) return generated;
  const ProjectFolders folders(project.rootPath);
  const auto target =
      uniqueFilePath((folders.source() / fs::path(generated).filename()).string(), held);
  try {
    fs::create_directories(folders.source());
    writeThroughPartFile(
        target, downloadPartPath(target),
        [&](const fs::path& part) {
          // Without overwrite_existing the copy would fail on a part file that is already there.
          fs::copy_file(generated, part, fs::copy_options::overwrite_existing);
        },
        ExistingTarget::keep);
  } catch (const std::exception& error) {
    // Failures of creating the folder, copying and moving all leave here as one type that names
    // the target.
    throw FileSystemFailure(error.what(), target);
  }
  return target;
}

MediaAsset runBrollVideoJob(const AiService& service, const ProjectRepository& projects,
                            const BrollVideoRequest& request, JobProgress& progress) {
  const GenerationRow row = service.generateVideo(
      *request.client, request.aspectRatio, progress.cancelToken(),
      [&progress](const std::string& text) { progress.report(text); }, request.project.id,
      request.project.rootPath, request.prompt, request.seconds);
  // A cancel that came during the download adds no source.
  if (progress.cancelToken().isCancelled()) throw CancelledFailure(currentTexts().cancelled());
  MediaAsset asset;
  {
    // Taken only after the generation, so jobs wait for each other during the short claim and not
    // for minutes of rendering.
    std::lock_guard lock(brollClaimMutex());
    const std::string file = brollSourceFile(projects, request.project, *row.outputPath);
    // The get() has to finish under the lock: if the row were still being written, the next job
    // could read the held paths without this file and claim it too.
    asset = projects
                .addAsset(file, request.project.id, "veo:" + row.id, "ai",
                          brollSourceTitle(request.prompt))
                .get();
  }
  // Taken from the asset, not from the generation row, because the source may own a copy under
  // another name.
  progress.setResultPath(asset.localPath);
  return asset;
}

EnqueuedJob enqueueBrollVideo(JobQueue& queue, std::shared_ptr<const AiService> service,
                              std::shared_ptr<const ProjectRepository> projects,
                              std::weak_ptr<MediaImportService> importer,
                              BrollVideoRequest request) {
  // Owner and title are read before the request is moved into the job's closure; afterwards its
  // strings can no longer be relied on.
  const std::string owner = request.project.id;
  const std::string title = brollJobTitle(request.prompt);
  return queue.enqueue(
      [service = std::move(service), projects = std::move(projects), importer = std::move(importer),
       request = std::move(request)](JobProgress& progress) {
        const MediaAsset asset = runBrollVideoJob(*service, *projects, request, progress);
        // The closure may run after the job has ended, so it holds its own copy of the asset and
        // only a weak reference to the importer.
        postToMain([importer, asset] {
          if (auto service = importer.lock()) {
            (void)service->analyzeAsset(asset);
          } else {
            logger("AiService").warning("No import service to analyse source " + asset.id);
          }
        });
      },
      owner, JobKind::download, title);
}

EnqueuedJob enqueueBrollVideo(Container& container, BrollVideoRequest request) {
  return enqueueBrollVideo(*container.read(jobQueueProvider), container.read(aiServiceProvider),
                           container.read(projectRepositoryProvider),
                           container.read(mediaImportServiceProvider), std::move(request));
}

}  // namespace tandrel
