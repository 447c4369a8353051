/*
 * Builds records that are complete enough to insert, so that a test spells out only the ids, links
 * and times it cares about. The functions touch neither the database nor the disk: the paths are
 * mere text, and the caller inserts the rows, parents before the rows that refer to them.
 */
#include "db_test_support.h"

namespace tandrel::testing {

Project sampleProject(const std::string& id, int64_t createdSeconds) {
  return {.id = id,
          .name = "Project " + id,
          .rootPath = "/videos/" + id,
          .storageTarget = "local",
          .createdAt = DateTime::fromSeconds(createdSeconds),
          .updatedAt = DateTime::fromSeconds(createdSeconds)};
}

MediaAsset sampleAsset(const std::string& id, const std::string& projectId,
                       int64_t createdSeconds) {
  MediaAsset a;
  a.id = id;
  a.projectId = projectId;
  a.sourceType = "local";
  a.sourceRef = "/home/me/" + id + ".mp4";
  a.title = id;
  a.localPath = "/home/me/" + id + ".mp4";
  a.createdAt = DateTime::fromSeconds(createdSeconds);
  return a;
}

// The one time given fills both timestamps. The composition stays unset, which the upsert test
// relies on.
ReelRow sampleReel(const std::string& id, const std::string& projectId, int64_t updatedSeconds) {
  ReelRow r;
  r.id = id;
  r.projectId = projectId;
  r.title = "Reel " + id;
  r.aspectRatio = "portrait9x16";
  r.reframe = "center";
  r.createdAt = DateTime::fromSeconds(updatedSeconds);
  r.updatedAt = DateTime::fromSeconds(updatedSeconds);
  return r;
}

ReelSegmentRow sampleSegment(const std::string& id, const std::string& reelId,
                             const std::string& assetId, int64_t position, int64_t startMs,
                             int64_t endMs) {
  return {.id = id,
          .reelId = reelId,
          .assetId = assetId,
          .type = position == 0 ? "hook" : "clip",
          .position = position,
          .startMs = startMs,
          .endMs = endMs,
          .label = "",
          .cropX = 0.5,
          .cropY = 0.5};
}

// Without a project id the row belongs to no project, so deleting a project leaves it in place.
GenerationRow sampleGeneration(const std::string& id, std::optional<std::string> projectId,
                               int64_t createdSeconds) {
  GenerationRow g;
  g.id = id;
  g.projectId = std::move(projectId);
  g.kind = "text";
  g.model = "gemini-2.5-flash";
  g.prompt = "hooks";
  g.createdAt = DateTime::fromSeconds(createdSeconds);
  return g;
}

}  // namespace tandrel::testing
