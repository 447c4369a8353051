/*
 * Loads the two file-based parts of the source strip, waveform bars and filmstrip pictures,
 * through providers keyed by path. Each family wraps a blocking function in a closure for the
 * provider to run. Both functions turn failure into a null pointer, so a missing file and an
 * unreadable one look alike to the caller. Pictures also depend on filmstripDecoderProvider, which
 * starts with an empty decoder.
 */
#include "clipper/source_strip_providers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include "core/container.h"

namespace tandrel {

namespace {

// The bytes of the regular file at path; none for anything else. Opened
// without blocking, so a FIFO never waits for a writer.
std::optional<std::vector<uint8_t>> readStripRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Closes the descriptor on each way out, including an exception from the vector's allocation.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // Asks the open descriptor, not the path, so the file tested is the one read even if the path is
  // replaced meanwhile.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::vector<uint8_t> bytes;
  // The size is just a hint for the allocation; reading goes on until end of file, so a file that
  // grows or shrinks does no harm here.
  bytes.reserve(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)));
  std::array<uint8_t, std::size_t{64} * 1024> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) return bytes;
    if (n < 0) {
      // A read interrupted by a signal is retried. Another error drops the bytes gathered so far,
      // so a partial file is not passed on.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
  }
}

}  // namespace

std::shared_ptr<const WaveformData> readWaveformFile(const std::string& path) {
  // Catches parse errors from fromBytes as well as failed allocations; either way the result is
  // null.
  try {
    const auto bytes = readStripRegularFile(path);
    if (!bytes) return nullptr;
    return std::make_shared<const WaveformData>(WaveformData::fromBytes(*bytes));
  } catch (...) {
    return nullptr;
  }
}

std::shared_ptr<const ScenePixels> decodeStripImage(const PictureDecoder& decoder,
                                                    const std::string& path) {
  if (!decoder) return nullptr;
  try {
    auto decoded = decoder(path);
    // A picture without pixels or area counts as none, so a non-null result has a positive width
    // and height.
    if (!decoded.pixels || decoded.pixels->width <= 0 || decoded.pixels->height <= 0) {
      return nullptr;
    }
    return decoded.pixels;
  } catch (...) {
    return nullptr;
  }
}

// The empty decoder makes decodeStripImage return null before it touches the path.
const Provider<PictureDecoder> filmstripDecoderProvider{
    "filmstripDecoderProvider", [](ProviderRef&) { return PictureDecoder(); }};

const ProviderFamily<std::string, FutureProvider<std::shared_ptr<const WaveformData>>>
    waveformFileProvider{"waveformFileProvider", [](ProviderRef&, const std::string& path) {
                           // The path is captured by copy, as the closure may run after the
                           // reference passed in has ended.
                           return std::function<std::shared_ptr<const WaveformData>()>(
                               [path] { return readWaveformFile(path); });
                         }};

const ProviderFamily<std::string, FutureProvider<std::shared_ptr<const ScenePixels>>>
    stripImageProvider{"stripImageProvider", [](ProviderRef& ref, const std::string& path) {
                         // The decoder is read while the closure is being built and copied into
                         // it, so the work itself does not use ref.
                         return std::function<std::shared_ptr<const ScenePixels>()>(
                             [decoder = ref.read(filmstripDecoderProvider), path] {
                               return decodeStripImage(decoder, path);
                             });
                       }};

}  // namespace tandrel
