/*
 * Serves decoded pictures by path and decodes them in the background when the file's stamp is new.
 * A lookup stats the file, then answers from the entries or queues a job; the job's result returns
 * through the main loop, is stored, and the change callback prompts another lookup. Entries, the
 * recency list and the byte total describe the same set of pictures and must change together.
 * Holders only watch pictures weakly, to bridge the time a new one loads.
 */
#include "preview/picture_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/main_loop.h"

namespace tandrel {

namespace {

// What an entry costs beside its pixels, so that failed entries count too.
constexpr std::size_t kPictureEntryOverhead = 256;

}  // namespace

PictureCache::PictureCache(PictureDecoder decoder, std::size_t maxBytes, DecodeRunner runner)
    : maxBytes_(maxBytes), decoder_(std::move(decoder)), runner_(std::move(runner)) {
  if (!runner_) runner_ = [](std::function<void()> job) { runOnWorker(std::move(job)); };
}

PictureCache::~PictureCache() = default;

void PictureCache::setOnChanged(std::function<void()> onChanged) {
  onChanged_ = std::move(onChanged);
}

PictureLookup PictureCache::lookup(const std::string& path, std::string_view holder) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) {
    // errno is read only when stat has just failed, because an empty path decides the result
    // first. Other errors, such as a denied permission, count as failed.
    const bool missing = path.empty() || errno == ENOENT || errno == ENOTDIR;
    remember(holder, nullptr);
    return {missing ? PictureStatus::missing : PictureStatus::failed, nullptr};
  }
  // Reading anything but a regular file could block (a FIFO waits for a
  // writer) or never end (a device).
  if (!S_ISREG(info.st_mode) || info.st_size == 0) {
    remember(holder, nullptr);
    return {PictureStatus::failed, nullptr};
  }
  const FileStamp stamp = fileStampOf(info);
  const auto found = entries_.find(path);
  if (found != entries_.end() && found->second.stamp == stamp) {
    Entry& entry = found->second;
    // Splicing moves the node to the front without invalidating the iterator the entry stores.
    recent_.splice(recent_.begin(), recent_, entry.recent);
    remember(holder, entry.pixels);
    return {entry.pixels ? PictureStatus::ready : PictureStatus::failed, entry.pixels};
  }
  const bool started = std::any_of(inFlight_.begin(), inFlight_.end(), [&](const Decode& d) {
    return d.path == path && d.stamp == stamp;
  });
  if (!started) startDecode(path, stamp);

  std::shared_ptr<const ScenePixels> shown;
  if (!holder.empty()) {
    const auto held = holders_.find(std::string(holder));
    if (held != holders_.end()) shown = held->second.lock();
  }
  // An entry with an outdated stamp stays in place during the new decode, so its picture can fill
  // in here. The holder is not updated until a lookup finds the new picture ready.
  if (!shown && found != entries_.end()) shown = found->second.pixels;
  return {PictureStatus::loading, std::move(shown)};
}

void PictureCache::startDecode(const std::string& path, const FileStamp& stamp) {
  const std::uint64_t sequence = ++decodes_;
  inFlight_.push_back({path, stamp});
  // The job carries its own copy of the decoder and calls nothing on the cache from the runner's
  // thread. The cache is touched only after the weak pointer is checked in the posted function, on
  // the thread that also destroys it.
  runner_([this, decoder = decoder_, alive = std::weak_ptr<int>(alive_), path, stamp, sequence] {
    DecodedPicture decoded = decoder(path);
    postToMain([this, alive, path, stamp, sequence, decoded = std::move(decoded)]() mutable {
      if (alive.expired()) return;
      finishDecode(path, stamp, sequence, std::move(decoded));
    });
  });
}

void PictureCache::finishDecode(const std::string& path, const FileStamp& requested,
                                std::uint64_t sequence, DecodedPicture decoded) {
  // The request's stamp is matched, not the one read, since that is what lookup compares when it
  // looks for a running decode.
  std::erase_if(inFlight_, [&](const Decode& d) { return d.path == path && d.stamp == requested; });
  const auto found = entries_.find(path);
  // A later decode of the same path may have ended first.
  if (found == entries_.end() || found->second.decode < sequence) {
    Entry entry;
    // The stamp of the file as it was read: when it changed after the
    // lookup, the next lookup sees the difference and decodes again.
    entry.stamp = decoded.stamp == FileStamp{} ? requested : decoded.stamp;
    // A failed decode of a 40-byte path costs 296 bytes, so failures also press on the bound and
    // get evicted.
    entry.bytes =
        kPictureEntryOverhead + path.size() + (decoded.pixels ? decoded.pixels->rgba.size() : 0);
    entry.pixels = std::move(decoded.pixels);
    entry.decode = sequence;
    store(path, std::move(entry));
  }
  if (onChanged_) onChanged_();
}

void PictureCache::store(const std::string& path, Entry entry) {
  const auto found = entries_.find(path);
  if (found != entries_.end()) {
    // The replaced entry's bytes and list node go first; otherwise the total would count the path
    // twice and the list would name it twice.
    bytes_ -= found->second.bytes;
    recent_.erase(found->second.recent);
    entries_.erase(found);
  }
  recent_.push_front(path);
  entry.recent = recent_.begin();
  bytes_ += entry.bytes;
  entries_.emplace(path, std::move(entry));
  evict();
}

void PictureCache::evict() {
  // The newest entry stays even when it alone is over the bound.
  while (bytes_ > maxBytes_ && recent_.size() > 1) {
    const auto found = entries_.find(recent_.back());
    bytes_ -= found->second.bytes;
    entries_.erase(found);
    recent_.pop_back();
  }
  // Expired holders are swept on each store, even when nothing was evicted, so that old holder
  // names do not pile up.
  std::erase_if(holders_, [](const auto& held) { return held.second.expired(); });
}

void PictureCache::remember(std::string_view holder,
                            const std::shared_ptr<const ScenePixels>& pixels) {
  if (holder.empty()) return;
  if (pixels) {
    holders_[std::string(holder)] = pixels;
  } else {
    holders_.erase(std::string(holder));
  }
}

}  // namespace tandrel
