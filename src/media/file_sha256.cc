/*
 * Computes SHA-256 digests as lowercase hex, either on the calling thread or on a worker. The
 * background variant copies each piece into a bounded queue that one thread empties in order, so
 * reading and hashing can overlap. One mutex and one condition variable guard the queue, the spare
 * buffers and the closing flag. Finishing joins the worker before the digest is taken, and no
 * updates may follow it.
 */
#include "media/file_sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace tandrel {
namespace {

constexpr size_t kReadBytes = 1 << 20;

// Closes the descriptor on every way out, including exceptions from a read or from the consumer.
struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};
// Unhashed pieces beyond this make update wait.
constexpr size_t kMaxWaitingPieces = 8;

// Reads up to `bytes` bytes of a file in large blocks. Throws
// std::system_error.
void readFile(const std::filesystem::path& path, uintmax_t bytes,
              const std::function<void(std::string_view)>& consume) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
  // Built after the check, so a failed open is not closed.
  FileCloser closer{fd};
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::vector<char> buffer(kReadBytes);
  while (bytes > 0) {
    ssize_t count = ::read(fd, buffer.data(), std::min<uintmax_t>(buffer.size(), bytes));
    if (count < 0) {
      // A signal interrupted the read before any data arrived; it is simply repeated.
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "cannot read " + path.string());
    }
    // A file shorter than the requested count ends the loop without an error.
    if (count == 0) break;
    // The view points into the reused buffer and is valid during this call alone.
    consume(std::string_view(buffer.data(), static_cast<size_t>(count)));
    bytes -= static_cast<uintmax_t>(count);
  }
}

}  // namespace

void Sha256::Free::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 is not available");
  }
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size());
}

void Sha256::updateFromFile(const std::filesystem::path& path, uintmax_t bytes) {
  readFile(path, bytes, [this](std::string_view piece) { update(piece); });
}

// Finalises the context, so it is called once. The 32 digest bytes become 64 characters; a byte
// 0xaf gives "af".
std::string Sha256::finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_.get(), digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(size_t{length} * 2);
  for (unsigned int i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0xf];
  }
  return text;
}

// The worker may run before the constructor returns, so the members it uses must be initialised
// before the thread.
BackgroundSha256::BackgroundSha256() : thread_([this] { hashPieces(); }) {}

BackgroundSha256::~BackgroundSha256() { close(); }

void BackgroundSha256::update(std::string_view bytes) {
  std::unique_lock lock(mutex_);
  // Holds the producer back: with 1 MiB pieces from a file, at most 8 MiB wait in the queue.
  changed_.wait(lock, [this] { return waiting_.size() < kMaxWaitingPieces; });
  std::string piece;
  if (!spare_.empty()) {
    // Reuses the memory of a hashed piece. The bytes are copied, so the caller's view may end on
    // return.
    piece = std::move(spare_.front());
    spare_.pop_front();
  }
  piece.assign(bytes);
  waiting_.push_back(std::move(piece));
  changed_.notify_all();
}

void BackgroundSha256::updateFromFile(const std::filesystem::path& path, uintmax_t bytes) {
  readFile(path, bytes, [this](std::string_view piece) { update(piece); });
}

std::string BackgroundSha256::finish() {
  // After the join the worker has hashed all queued pieces and no longer touches the hash.
  close();
  return hash_.finish();
}

void BackgroundSha256::close() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that the worker cannot miss it between testing its condition and going
    // to sleep.
    closing_ = true;
  }
  changed_.notify_all();
  // The test lets the destructor close again after finish.
  if (thread_.joinable()) thread_.join();
}

void BackgroundSha256::hashPieces() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
    // Closing alone does not stop the worker; it first empties the queue.
    if (waiting_.empty()) return;
    std::string piece = std::move(waiting_.front());
    waiting_.pop_front();
    // Hashing runs unlocked so that update can queue more pieces meanwhile.
    lock.unlock();
    hash_.update(piece);
    lock.lock();
    spare_.push_back(std::move(piece));
    changed_.notify_all();
  }
}

std::string sha256OfFile(const std::filesystem::path& path) {
  Sha256 hash;
  hash.updateFromFile(path);
  return hash.finish();
}

}  // namespace tandrel
