#pragma once

#include <memory>
#include <string>

#include "core/db/row_records.h"
#include "core/job_queue.h"

namespace tandrel {

class AiService;
class Container;
class GeminiClient;
class JobProgress;
class MediaImportService;
class ProjectRepository;

// What one b-roll generation job makes, fixed when it is queued.
struct BrollVideoRequest {
  std::shared_ptr<const GeminiClient> client;
  Project project;
  // Trimmed.
  std::string prompt;
  std::string aspectRatio = "9:16";
  int seconds = 8;
};

// The file a new source of a generated video owns: the generated file
// itself, or, when a source of any project already holds it or it lies
// outside the project's root folder, a copy of it in the project's "source"
// folder under a free name (written through a part file). Blocks.
std::string brollSourceFile(const ProjectRepository& projects, const Project& project,
                            const std::string& generated);

// The job's body: generates the video (statuses and cancel through
// progress), adds it to the project as a source of type "ai" and stores its
// path as the job's result. Returns the new source. Blocks.
MediaAsset runBrollVideoJob(const AiService& service, const ProjectRepository& projects,
                            const BrollVideoRequest& request, JobProgress& progress);

// Main thread: queues the job (kind download, owned by the project, titled
// brollJobTitle); once it has added the source, its analysis is queued on
// the main loop through the import service while that service still lives.
EnqueuedJob enqueueBrollVideo(JobQueue& queue, std::shared_ptr<const AiService> service,
                              std::shared_ptr<const ProjectRepository> projects,
                              std::weak_ptr<MediaImportService> importer,
                              BrollVideoRequest request);
// The same with the container's queue and services.
EnqueuedJob enqueueBrollVideo(Container& container, BrollVideoRequest request);

}  // namespace tandrel
