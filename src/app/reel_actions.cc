/*
 * Builds the user's reel operations as chains of asynchronous repository calls: create or load a
 * reel, save it when segments were added, then navigate or hand it back. The functions returning
 * an AsyncAction do nothing when called; work starts when the returned action is invoked, and its
 * outcome goes to `done`. The first error ends a chain, and each path through the callbacks ends
 * in one `done` call, so a waiting caller is released even when nothing was created. The callbacks
 * hold copies and shared pointers, since they may run after the function that set them up has
 * returned.
 */
#include "app/reel_actions.h"

#include "app/routes.h"
#include "core/db/row_records.h"
#include "core/reel_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "timeline/reel_records.h"

namespace tandrel {

std::string defaultReelTitle(int number) {
  return currentTexts().reelLabel(std::to_string(number));
}

// Project "p1", reel "r1" and asset "a1" give "/projects/p1/reels/r1?asset=a1". matchRoute
// resolves that to the clipper page with `asset` in its query, because the query plays no part in
// choosing the page.
std::string reelRouteForAsset(std::string_view projectId, std::string_view reelId,
                              std::string_view assetId) {
  return reelRoute(projectId, reelId) + "?asset=" + std::string(assetId);
}

AsyncAction openAssetAsVideo(std::shared_ptr<const ReelRepository> repository, MediaAsset asset,
                             NavigateTo navigate) {
  return [repository = std::move(repository), asset = std::move(asset),
          navigate = std::move(navigate)](std::function<void(Result<void>)> done) {
    createReel(*repository, asset.projectId, asset.title, NewReelOptions{.kind = ReelKind::video})
        .then([repository, asset, navigate, done](Result<Reel> created) {
          if (!created.ok()) return done(Result<void>::failure(created.error()));
          // withSegments yields a separate reel, so the created one is left as it was. The single
          // clip runs from 0 to the source's duration: a source of 90000 ms gives the range 0 to
          // 90000.
          const Reel reel = created.value().withSegments({ReelSegment{.id = newId(),
                                                                      .assetId = asset.id,
                                                                      .type = SegmentType::clip,
                                                                      .startMs = 0,
                                                                      .endMs = asset.durationMs}});
          // Navigation waits for this save, so the editor is not opened on a reel whose clip has
          // yet to be stored. A failed save reports its error and leaves the user on the current
          // page.
          repository->saveReel(reelToSave(reel)).then([reel, navigate, done](Result<void> saved) {
            if (!saved.ok()) return done(saved);
            navigate(reelEditRoute(reel.projectId, reel.id));
            done(Result<void>::success());
          });
        });
  };
}

AsyncAction openAssetForClipping(std::shared_ptr<const ReelRepository> repository, MediaAsset asset,
                                 int reelCount, NavigateTo navigate) {
  return [repository = std::move(repository), asset = std::move(asset), reelCount,
          navigate = std::move(navigate)](std::function<void(Result<void>)> done) {
    // The count is the one given when the action was built, not read again on invocation: with 2
    // reels the title is numbered 3.
    createReel(*repository, asset.projectId, defaultReelTitle(reelCount + 1))
        .then([assetId = asset.id, navigate, done](Result<Reel> created) {
          if (!created.ok()) return done(Result<void>::failure(created.error()));
          const Reel& reel = created.value();
          navigate(reelRouteForAsset(reel.projectId, reel.id, assetId));
          done(Result<void>::success());
        });
  };
}

AsyncAction createReelAndOpen(std::shared_ptr<const ReelRepository> repository,
                              std::string projectId, int reelCount, ShowNewReelDialog showDialog,
                              std::function<bool()> stillShown, NavigateTo navigate) {
  return [repository = std::move(repository), projectId = std::move(projectId), reelCount,
          showDialog = std::move(showDialog), stillShown = std::move(stillShown),
          navigate = std::move(navigate)](std::function<void(Result<void>)> done) {
    // The callback copies what it uses, because the dialog may answer long after this action has
    // returned.
    showDialog(defaultReelTitle(reelCount + 1), [=](std::optional<NewReelChoice> choice) {
      // Dismissing the dialog is a normal ending: nothing is created and `done` gets success, not
      // an error.
      if (!choice) return done(Result<void>::success());
      createReel(*repository, projectId, choice->title,
                 NewReelOptions{.kind = choice->kind, .aspect = choice->aspect})
          .then([stillShown, navigate, done](Result<Reel> created) {
            if (!created.ok()) return done(Result<void>::failure(created.error()));
            // Asked only after creation, since the user may have left the screen meanwhile. The
            // reel then still exists and the action still succeeds; only the navigation is
            // dropped.
            if (stillShown()) {
              const Reel& reel = created.value();
              navigate(reel.kind == ReelKind::video ? reelEditRoute(reel.projectId, reel.id)
                                                    : reelRoute(reel.projectId, reel.id));
            }
            done(Result<void>::success());
          });
    });
  };
}

void appendRangeToReel(std::shared_ptr<const ReelRepository> repository, std::string reelId,
                       SourceRangeToAdd range,
                       std::function<void(Result<std::optional<Reel>>)> done) {
  using Outcome = Result<std::optional<Reel>>;
  loadReel(*repository, std::move(reelId))
      .then([repository, range = std::move(range), done](Result<std::optional<Reel>> loaded) {
        if (!loaded.ok()) return done(loaded);
        // A missing reel is a success holding no value, which lets the caller tell it apart from a
        // store error.
        if (!loaded.value()) return done(Outcome::success(std::nullopt));
        const Reel& stored = *loaded.value();
        // The stored reel is const, so its segments are copied and the new one goes at the end,
        // keeping the existing order.
        std::vector<ReelSegment> segments(stored.segments.begin(), stored.segments.end());
        segments.push_back(ReelSegment{.id = newId(),
                                       .assetId = range.assetId,
                                       .type = range.type,
                                       .startMs = range.startMs,
                                       .endMs = range.endMs,
                                       .label = range.label});
        Reel reel = stored.withSegments(std::move(segments));
        // The callback keeps its own copy of the reel so that `done` receives exactly what was
        // handed to the save, without loading it again.
        repository->saveReel(reelToSave(reel)).then([reel, done](Result<void> saved) {
          if (!saved.ok()) return done(Outcome::failure(saved.error()));
          done(Outcome::success(reel));
        });
      });
}

}  // namespace tandrel
