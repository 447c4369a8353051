/*
 * Exercises the picture cache and its file decoder with real files written to temporary folders. A
 * lookup answers at once with a status and perhaps pixels; the decode it starts runs as a job, and
 * its result reaches the cache while the main loop turns. Most cache tests hold those jobs in a
 * queue, so that the state before, during and after a decode can be checked in a fixed order; one
 * uses the real worker pool instead. The decoder is also called directly for special files and for
 * pictures too large to keep at full size.
 */
#include "preview/picture_cache.h"
#include "preview/ui/picture_file_decoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <deque>
#include <filesystem>
#include <future>
#include <thread>

#include "core/main_loop.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using Rgba = std::array<int, 4>;

// A picture of width × height, left half `left`, right half `right`
// (straight RGBA), saved by gdk-pixbuf in the format ("png", "jpeg", "webp").
void savePicture(const fs::path& file, const char* format, int width, int height, Rgba left,
                 Rgba right) {
  // The alpha channel is requested even for formats without one, which fixes the layout at 4 bytes
  // per pixel for the loop below.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  // Rows may be padded, so a row starts at y * stride, not at y * width * 4.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba& c = x < width / 2 ? left : right;
      for (int i = 0; i < 4; ++i) pixels[y * stride + x * 4 + i] = guchar(c[i]);
    }
  }
  GError* error = nullptr;
  // The option list is variadic and ends at a null pointer; the cast makes sure a pointer-sized
  // null is passed.
  const bool saved =
      gdk_pixbuf_save(pixbuf, file.c_str(), format, &error, static_cast<char*>(nullptr));
  g_object_unref(pixbuf);
  // A fatal assertion leaves only this helper: the test that called it is marked failed but goes
  // on.
  ASSERT_TRUE(saved) << (error ? error->message : "");
}

void savePng(const fs::path& file, Rgba color, int width = 4, int height = 2) {
  savePicture(file, "png", width, height, color, color);
}

Rgba pixelAt(const ScenePixels& pixels, int x, int y) {
  // The decoded rows are packed without padding: in a picture 4 wide, pixel (1, 1) starts at byte
  // (1 * 4 + 1) * 4 = 20.
  const std::size_t i = (std::size_t(y) * pixels.width + x) * 4;
  return {pixels.rgba[i], pixels.rgba[i + 1], pixels.rgba[i + 2], pixels.rgba[i + 3]};
}

void expectNear(const Rgba& actual, const Rgba& expected, int tolerance) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
}

// Decode jobs held until the test runs them.
struct QueuedDecodes {
  std::deque<std::function<void()>> jobs;

  // The runner keeps a pointer to this queue, so the queue must stay where it is for as long as a
  // cache may start decodes.
  PictureCache::DecodeRunner runner() {
    return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
  }
  // Runs every queued decode and waits for its result on the main loop.
  void finish(const PictureCache& cache) {
    while (!jobs.empty()) {
      // The job is moved out before the pop destroys its slot, and it runs with the queue already
      // updated.
      auto job = std::move(jobs.front());
      jobs.pop_front();
      job();
    }
    // Running the jobs is not enough: the cache counts a decode as in flight until its result is
    // handed over on the main loop, which gets up to 5 s here.
    ASSERT_TRUE(runMainLoopUntil([&] { return cache.decodesInFlight() == 0; }, 5000));
  }
};

// Member order matters: the queue is built before the cache that takes its runner, and on
// destruction the cache goes first, then the queue, then the folder.
struct CacheFixture {
  testing::TempDir dir;
  QueuedDecodes decodes;
  PictureCache cache;
  int changes = 0;

  explicit CacheFixture(std::size_t maxBytes = kDefaultPictureCacheBytes)
      : cache(decodePictureFile, maxBytes, decodes.runner()) {
    cache.setOnChanged([this] { ++changes; });
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // The lookup once the file's decode ended.
  PictureLookup decoded(const std::string& file, std::string_view holder = {}) {
    // The first lookup queues the decode, the last one reads its outcome. For a file already
    // cached nothing is queued and both give the same answer.
    cache.lookup(file, holder);
    decodes.finish(cache);
    return cache.lookup(file, holder);
  }
};

// One format to decode: `make` writes the file, and the rest is what the decoded pixels must show.
// The tolerance is per channel, 0 for lossless PNG and wider where compression or a palette shifts
// colours.
struct FormatCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  int width;
  int height;
  Rgba left;   // premultiplied, at the left edge
  Rgba right;  // premultiplied, at the right edge
  int tolerance;
};

TEST(PictureCache, DecodesEachFormatOnTheWorkerPoolIntoPremultipliedPixels) {
  const std::vector<FormatCase> cases = {
      {"half-transparent.png",
       [](const fs::path& f) {
         // Blue at alpha 128 is expected as 255 * 128 / 255 = 128 once premultiplied, which tells
         // it from straight pixels, where blue would still be 255.
         savePicture(f, "png", 4, 2, {255, 0, 0, 255}, {0, 0, 255, 128});
       },
       4,
       2,
       {255, 0, 0, 255},
       {0, 0, 128, 128},
       0},
      {"photo.jpg",
       [](const fs::path& f) {
         savePicture(f, "jpeg", 32, 16, {255, 0, 0, 255}, {0, 0, 255, 255});
       },
       32,
       16,
       {255, 0, 0, 255},
       {0, 0, 255, 255},
       24},
      {"picture.webp",
       [](const fs::path& f) {
         savePicture(f, "webp", 32, 16, {255, 0, 0, 255}, {0, 0, 255, 255});
       },
       32,
       16,
       {255, 0, 0, 255},
       {0, 0, 255, 255},
       24},
      {"two-frames.gif",  // the first frame is red, the second blue
       [](const fs::path& f) {
         // Each source lasts half a second at 2 frames per second, so it gives one frame. Red at
         // both edges then shows that the first frame was taken.
         testing::runTestFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=8x6:r=2:d=0.5", "-f", "lavfi",
                                 "-i", "color=c=blue:s=8x6:r=2:d=0.5", "-filter_complex",
                                 "[0:v][1:v]concat=n=2:v=1", f.string()});
       },
       // FFmpeg's default GIF palette has no pure red.
       8,
       6,
       {255, 0, 0, 255},
       {255, 0, 0, 255},
       48},
  };
  testing::TempDir dir;
  PictureCache cache(decodePictureFile);  // the real worker pool
  int changes = 0;
  cache.setOnChanged([&] { ++changes; });
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = (dir / c.name).string();
    c.make(file);
    const PictureLookup first = cache.lookup(file);
    EXPECT_EQ(first.status, PictureStatus::loading);
    EXPECT_EQ(first.pixels, nullptr);
    // Counted after the lookup: this relies on the change callback coming only while the main loop
    // turns, otherwise the call could be missed and the wait below would time out.
    const int before = changes;
    ASSERT_TRUE(runMainLoopUntil([&] { return changes > before; }, 5000));
    const PictureLookup done = cache.lookup(file);
    ASSERT_EQ(done.status, PictureStatus::ready);
    ASSERT_NE(done.pixels, nullptr);
    ASSERT_EQ(done.pixels->width, c.width);
    ASSERT_EQ(done.pixels->height, c.height);
    ASSERT_EQ(done.pixels->rgba.size(), std::size_t(c.width * c.height * 4));
    expectNear(pixelAt(*done.pixels, 0, c.height / 2), c.left, c.tolerance);
    expectNear(pixelAt(*done.pixels, c.width - 1, c.height / 2), c.right, c.tolerance);
    // Cached: the same pixels again, without another decode.
    EXPECT_EQ(cache.lookup(file).pixels, done.pixels);
    EXPECT_EQ(cache.decodesInFlight(), 0);
  }
}

TEST(PictureCache, FilesThatAreNoPicturesNeverShowOne) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    PictureStatus atOnce;  // what the first lookup answers
    PictureStatus after;   // and once any decode ended
  };
  // The cases fall into two groups. What a look at the file system can tell is answered at once:
  // nothing there is missing, while a FIFO, a folder or an empty file is failed. The last two are
  // regular files with content, so they are loading first and fail in the decoder; corrupt.png
  // even begins with the genuine PNG signature.
  const std::vector<Case> cases = {
      {"missing.png", [](const fs::path&) {}, PictureStatus::missing, PictureStatus::missing},
      {"fifo.png", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       PictureStatus::failed, PictureStatus::failed},
      {"empty.png", [](const fs::path& f) { testing::writeFile(f, ""); }, PictureStatus::failed,
       PictureStatus::failed},
      {"folder.png", [](const fs::path& f) { fs::create_directory(f); }, PictureStatus::failed,
       PictureStatus::failed},
      {"under-a-file.png/x.png", [](const fs::path&) {}, PictureStatus::missing,
       PictureStatus::missing},
      {"corrupt.png",
       [](const fs::path& f) { testing::writeFile(f, "\x89PNG\r\n\x1a\nnot a png"); },
       PictureStatus::loading, PictureStatus::failed},
      {"text.jpg", [](const fs::path& f) { testing::writeFile(f, "just some words\n"); },
       PictureStatus::loading, PictureStatus::failed},
  };
  CacheFixture fixture;
  // A regular file used as if it were a folder: a path below it cannot exist, and that must count
  // as missing rather than failed.
  testing::writeFile(fixture.dir / "under-a-file.png", "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = fixture.path(c.name);
    c.make(file);
    const PictureLookup first = fixture.cache.lookup(file);
    EXPECT_EQ(first.status, c.atOnce);
    EXPECT_EQ(first.pixels, nullptr);
    // Only a regular, non-empty file is ever handed to a decode.
    EXPECT_EQ(fixture.decodes.jobs.size(), c.atOnce == PictureStatus::loading ? 1u : 0u);
    // With nothing queued this returns quickly, so cases settled at once take the same path as
    // decoded ones.
    fixture.decodes.finish(fixture.cache);
    const PictureLookup after = fixture.cache.lookup(file);
    EXPECT_EQ(after.status, c.after);
    EXPECT_EQ(after.pixels, nullptr);
    // A failed decode is remembered: the same file is not read again.
    EXPECT_TRUE(fixture.decodes.jobs.empty());
  }
  EXPECT_EQ(fixture.cache.lookup("").status, PictureStatus::missing);
}

TEST(PictureDecoding, AFifoOrAFolderReturnsAtOnceWithoutPixels) {
  testing::TempDir dir;
  const fs::path fifo = dir / "fifo.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir / "folder.png");
  // A file swapped for a FIFO after the lookup's stat reaches the decoder:
  // it must neither block on the FIFO nor decode it.
  for (const fs::path& file : {fifo, dir / "folder.png"}) {
    SCOPED_TRACE(file.string());
    std::promise<DecodedPicture> done;
    auto result = done.get_future();
    // Opening a FIFO for reading can block until a writer comes. The decoder therefore runs on a
    // detached thread and is waited for with a limit; joining a blocked thread would hang the
    // whole test run.
    std::thread([&done, path = file.string()] {
      done.set_value(decodePictureFile(path));
    }).detach();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(result.get().pixels, nullptr);
  }
}

TEST(PictureDecoding, PicturesLargerThanTheTextureLimitAreScaledToFit) {
  testing::TempDir dir;
  const fs::path wide = dir / "wide.png";
  // Both sides must shrink by the same factor, 4096 / 5000 = 0.8192. Two colours show that the
  // left and right ends are both kept, not cropped away.
  savePicture(wide, "png", 5000, 100, {0, 255, 0, 255}, {0, 0, 255, 255});
  const DecodedPicture decoded = decodePictureFile(wide.string());
  ASSERT_NE(decoded.pixels, nullptr);
  EXPECT_EQ(decoded.pixels->width, kMaxPictureSide);
  EXPECT_EQ(decoded.pixels->height, 82);  // 100 · 4096 / 5000, rounded
  // Exact values are expected because both samples lie far from the seam in the middle, where
  // scaling blends the halves.
  expectNear(pixelAt(*decoded.pixels, 0, 40), {0, 255, 0, 255}, 0);
  expectNear(pixelAt(*decoded.pixels, kMaxPictureSide - 1, 40), {0, 0, 255, 255}, 0);
}

TEST(PictureCache, DecodesAgainWhenTheFileChangesShowingTheOldPictureMeanwhile) {
  CacheFixture fixture;
  const std::string file = fixture.path("bg.png");
  savePng(file, {255, 0, 0, 255});
  const auto red = fixture.decoded(file).pixels;
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(fixture.changes, 1);

  savePng(file, {0, 0, 255, 255});  // same size: only the modification time tells
  // Two quick writes can end up with the same timestamp, so the time is moved 2 s on to make the
  // change certain to be seen.
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
  const PictureLookup loading = fixture.cache.lookup(file);
  EXPECT_EQ(loading.status, PictureStatus::loading);
  // Pointer equality: the very pixels decoded before are handed out again, not a copy.
  EXPECT_EQ(loading.pixels, red);
  // Asked again while it decodes: still one decode of that version.
  EXPECT_EQ(fixture.cache.lookup(file).pixels, red);
  EXPECT_EQ(fixture.decodes.jobs.size(), 1u);
  EXPECT_EQ(fixture.cache.decodesInFlight(), 1);

  fixture.decodes.finish(fixture.cache);
  EXPECT_EQ(fixture.changes, 2);
  const PictureLookup blue = fixture.cache.lookup(file);
  ASSERT_EQ(blue.status, PictureStatus::ready);
  expectNear(pixelAt(*blue.pixels, 0, 0), {0, 0, 255, 255}, 0);

  // Deleted: missing, with nothing shown.
  fs::remove(file);
  // The old pixels are shown while a newer version loads, but not once the file itself is gone.
  EXPECT_EQ(fixture.cache.lookup(file).status, PictureStatus::missing);
  EXPECT_EQ(fixture.cache.lookup(file).pixels, nullptr);
}

TEST(PictureCache, AHolderKeepsItsPictureWhileANewPathLoads) {
  CacheFixture fixture;
  const std::string old = fixture.path("old.png");
  const std::string next = fixture.path("next.png");
  const std::string broken = fixture.path("broken.png");
  savePng(old, {255, 0, 0, 255});
  savePng(next, {0, 255, 0, 255});
  testing::writeFile(broken, "not a picture");
  // Looking up under a holder name ties the picture to that holder, which is what lets the next
  // path show it while loading.
  const auto oldPixels = fixture.decoded(old, "canvas-fill:s1").pixels;
  ASSERT_NE(oldPixels, nullptr);

  // The new path shows the old picture until its own is ready; another
  // holder has nothing to show meanwhile.
  const PictureLookup loading = fixture.cache.lookup(next, "canvas-fill:s1");
  EXPECT_EQ(loading.status, PictureStatus::loading);
  EXPECT_EQ(loading.pixels, oldPixels);
  // The same file under another holder joins the decode already queued but has no earlier picture
  // to fall back on.
  EXPECT_EQ(fixture.cache.lookup(next, "canvas-fill:s2").pixels, nullptr);
  fixture.decodes.finish(fixture.cache);
  const PictureLookup ready = fixture.cache.lookup(next, "canvas-fill:s1");
  ASSERT_EQ(ready.status, PictureStatus::ready);
  EXPECT_NE(ready.pixels, oldPixels);

  // A new path that fails shows nothing, and so does the next one while it loads.
  EXPECT_EQ(fixture.cache.lookup(broken, "canvas-fill:s1").pixels, ready.pixels);
  fixture.decodes.finish(fixture.cache);
  // This failed answer also clears what the holder keeps, which is why the fourth path below
  // starts with nothing.
  const PictureLookup failed = fixture.cache.lookup(broken, "canvas-fill:s1");
  EXPECT_EQ(failed.status, PictureStatus::failed);
  EXPECT_EQ(failed.pixels, nullptr);
  savePng(fixture.path("fourth.png"), {1, 2, 3, 255});
  const PictureLookup fourth = fixture.cache.lookup(fixture.path("fourth.png"), "canvas-fill:s1");
  EXPECT_EQ(fourth.status, PictureStatus::loading);
  EXPECT_EQ(fourth.pixels, nullptr);
}

TEST(PictureCache, EvictsTheLeastRecentlyUsedPicturesBeyondItsBound) {
  // Room for two 16 × 16 pictures (1 KiB of pixels each) with their entries.
  constexpr std::size_t kBound = std::size_t{2} * (1024 + 512);
  CacheFixture fixture(kBound);
  const std::string a = fixture.path("a.png");
  const std::string b = fixture.path("b.png");
  const std::string c = fixture.path("c.png");
  for (const auto& file : {a, b, c}) savePng(file, {9, 9, 9, 255}, 16, 16);
  ASSERT_EQ(fixture.decoded(a).status, PictureStatus::ready);
  ASSERT_EQ(fixture.decoded(b).status, PictureStatus::ready);
  // A plain lookup counts as use: it turns the order from a, b into b, a, so the arrival of c
  // pushes out b.
  EXPECT_EQ(fixture.cache.lookup(a).status, PictureStatus::ready);  // a is now the newer
  ASSERT_EQ(fixture.decoded(c).status, PictureStatus::ready);
  EXPECT_LE(fixture.cache.cachedBytes(), kBound);

  EXPECT_EQ(fixture.cache.lookup(a).status, PictureStatus::ready);
  EXPECT_EQ(fixture.cache.lookup(c).status, PictureStatus::ready);
  EXPECT_TRUE(fixture.decodes.jobs.empty());
  // Looked up last on purpose: it queues a decode, which would break the empty-queue check above.
  EXPECT_EQ(fixture.cache.lookup(b).status, PictureStatus::loading);  // evicted: decoded anew
  EXPECT_EQ(fixture.decodes.jobs.size(), 1u);

  // A picture larger than the whole bound is still kept while it is the newest.
  PictureCache tiny(decodePictureFile, 16, fixture.decodes.runner());
  tiny.lookup(a);
  fixture.decodes.finish(tiny);
  EXPECT_EQ(tiny.lookup(a).status, PictureStatus::ready);
}

TEST(PictureCache, ADecodeEndingAfterTheCacheIsGoneIsDropped) {
  testing::TempDir dir;
  const std::string file = (dir / "p.png").string();
  savePng(file, {1, 2, 3, 255});
  // The queue and the flag are declared outside the inner block, so both are still valid when the
  // job runs after the cache is destroyed.
  QueuedDecodes decodes;
  bool changed = false;
  {
    PictureCache cache(decodePictureFile, kDefaultPictureCacheBytes, decodes.runner());
    cache.setOnChanged([&] { changed = true; });
    cache.lookup(file);
  }
  ASSERT_EQ(decodes.jobs.size(), 1u);
  decodes.jobs.front()();
  // The condition is never met, so the main loop simply turns for 100 ms, giving a late result
  // time to arrive and wrongly set the flag.
  runMainLoopUntil([] { return false; }, 100);
  EXPECT_FALSE(changed);
}

}  // namespace
}  // namespace tandrel
