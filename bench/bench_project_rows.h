#pragma once

#include "core/db/app_database.h"
#include "core/db/db_session.h"

namespace tandrel {

// Project "p" with one local source "a" ("/tmp/a.mp4"), for benchmarks that
// write reels.
inline void insertBenchProjectWithSource(DbSession& s, const DateTime& now) {
  s.insert(Project{"p", "Bench", "/tmp/p", "local", now, now});
  MediaAsset asset;
  asset.id = "a";
  asset.projectId = "p";
  asset.sourceType = "local";
  asset.sourceRef = asset.localPath = asset.title = "/tmp/a.mp4";
  asset.createdAt = now;
  s.insert(asset);
}

}  // namespace tandrel
