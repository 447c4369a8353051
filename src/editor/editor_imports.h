#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/delete_retry.h"

namespace tandrel {

class EditorImportHost;
class StickerLibrary;
struct AssetDropItem;
struct MediaAsset;

// How long a dropped source may take to get its duration before it counts
// as unreadable.
inline constexpr std::chrono::milliseconds kDroppedSourceWait{300'000};

// The library's import: keeps the media and image files; with none left,
// the unsupported-file message in the error style. Else imports them into
// the project (copied and transcribed as the settings say), then tells how
// many. Nothing goes on the timeline. Main thread.
void importFilesIntoEditor(EditorImportHost& host, const std::vector<std::string>& paths);

// The library's sticker import: copies each image file into the sticker
// library (importFileCopy, on a worker), then inserts each copy as a sticker
// at the playhead and calls `added` (the sticker list refreshes). A failed
// copy shows its message in the error style; the copies made before it are
// inserted. Main thread.
void importStickerFilesIntoEditor(EditorImportHost& host, std::shared_ptr<StickerLibrary> stickers,
                                  const std::vector<std::string>& paths,
                                  std::function<void()> added = {});

// The media step of a drop on the timeline: imports the media files
// (copied as the settings say, no images, no transcription), tells how many
// are being prepared for the timeline,
// then takes one source after the other: waits on the main loop for its row
// to get a duration (at most kDroppedSourceWait through `timer`), reports a
// source whose row is gone, that fails or times out by title in the error
// style, else adds it to the host's sources and calls `insert` with it.
// Stops as soon as the host is gone. Main thread.
void importDroppedMediaIntoEditor(EditorImportHost& host, const std::vector<std::string>& paths,
                                  std::function<void(const AssetDropItem&)> insert,
                                  RetryTimer timer = mainLoopRetryTimer());

// The drop item that adds a source.
AssetDropItem assetDropItemOf(const MediaAsset& asset);

}  // namespace tandrel
