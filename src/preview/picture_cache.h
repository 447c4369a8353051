#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "preview/picture_decoding.h"
#include "preview/preview_scene.h"

namespace tandrel {

enum class PictureStatus { missing, loading, ready, failed };

struct PictureLookup {
  PictureStatus status = PictureStatus::missing;
  // ready: the file's picture. loading: the picture last shown for the same
  // holder (or the path's previous picture), or none. missing / failed: none.
  std::shared_ptr<const ScenePixels> pixels;
};

// How much decoded picture memory the cache keeps before it drops the least
// recently used pictures.
inline constexpr std::size_t kDefaultPictureCacheBytes = std::size_t(256) << 20;

// Picture files decoded off the main loop into premultiplied pixels, kept by
// path and file stamp (size, modification time, inode). Failed decodes are
// kept too, so a broken file is read once per version. Memory is bounded by
// bytes with least-recently-used eviction; a picture still shown stays alive
// through its scene. Main thread only; decodes run on the runner and their
// results come back through the main loop.
class PictureCache {
 public:
  // Runs one decode job somewhere off the main loop (the worker pool by
  // default); tests pass a runner that queues the jobs.
  using DecodeRunner = std::function<void(std::function<void()> job)>;

  // decoder reads one file on the runner's thread (the views pass the
  // gdk-pixbuf decoder of preview/ui).
  explicit PictureCache(PictureDecoder decoder, std::size_t maxBytes = kDefaultPictureCacheBytes,
                        DecodeRunner runner = {});
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // Never opens the file on the calling thread: it stats it (missing when
  // there is no file; failed at once, with no decode, when it is not a
  // regular file, e.g. a FIFO, or empty), returns the cached picture when
  // one was decoded for the file's current stamp, else starts one decode of
  // it (never two for the same path and stamp) and returns loading.
  // holder: a stable name of the place that shows the picture (e.g.
  // "canvas-fill:<segment id>"); while a new path of the same holder loads,
  // the holder's previous picture is returned.
  PictureLookup lookup(const std::string& path, std::string_view holder = {});
  // Called on the main loop when a decode started by lookup ends (ready or
  // failed), so the view rebuilds.
  void setOnChanged(std::function<void()> onChanged);

  // Decodes started and not yet ended.
  int decodesInFlight() const { return int(inFlight_.size()); }
  // Bytes the cached pictures take.
  std::size_t cachedBytes() const { return bytes_; }

 private:
  struct Entry {
    FileStamp stamp;
    std::shared_ptr<const ScenePixels> pixels;  // none: the decode failed
    std::size_t bytes = 0;
    std::uint64_t decode = 0;  // sequence number of the decode that made it
    std::list<std::string>::iterator recent;
  };
  struct Decode {
    std::string path;
    FileStamp stamp;
  };

  void startDecode(const std::string& path, const FileStamp& stamp);
  void finishDecode(const std::string& path, const FileStamp& requested, std::uint64_t sequence,
                    DecodedPicture decoded);
  void store(const std::string& path, Entry entry);
  void evict();
  void remember(std::string_view holder, const std::shared_ptr<const ScenePixels>& pixels);

  std::size_t maxBytes_;
  PictureDecoder decoder_;
  DecodeRunner runner_;
  std::function<void()> onChanged_;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> recent_;  // paths, most recently used first
  std::size_t bytes_ = 0;
  std::vector<Decode> inFlight_;
  std::uint64_t decodes_ = 0;
  // What each holder showed last; weak, so that only the cache's bound and
  // the scenes shown keep pictures alive.
  std::unordered_map<std::string, std::weak_ptr<const ScenePixels>> holders_;
  // Decode results arriving after the cache is gone are dropped.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tandrel
