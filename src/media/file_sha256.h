#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

struct evp_md_ctx_st;

namespace tandrel {

// A SHA-256 fed piece by piece. Not thread-safe.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  // Feeds the first `bytes` bytes of a file (all of it when it is shorter).
  // Throws std::system_error when the file cannot be read.
  void updateFromFile(const std::filesystem::path& path, uintmax_t bytes = UINTMAX_MAX);
  // The digest as 64 lower-case hex digits; ends the computation.
  std::string finish();

 private:
  struct Free {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> context_;
};

// A SHA-256 computed on a thread of its own while the caller goes on (a
// download keeps receiving while earlier pieces are hashed). update copies
// the piece; the caller waits only when several pieces are still unhashed.
// The methods are called from one thread; mutex_ guards the queues and the
// closing flag between it and the hashing thread.
class BackgroundSha256 {
 public:
  BackgroundSha256();
  ~BackgroundSha256();
  BackgroundSha256(const BackgroundSha256&) = delete;
  BackgroundSha256& operator=(const BackgroundSha256&) = delete;

  void update(std::string_view bytes);
  // As Sha256::updateFromFile.
  void updateFromFile(const std::filesystem::path& path, uintmax_t bytes = UINTMAX_MAX);
  // Waits for the pieces given so far; ends the computation.
  std::string finish();

 private:
  void hashPieces();
  void close();

  Sha256 hash_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> waiting_;
  std::deque<std::string> spare_;
  bool closing_ = false;
  std::thread thread_;
};

// The SHA-256 of a file's bytes as 64 lower-case hex digits, read as a
// stream. Throws std::system_error when the file cannot be read.
std::string sha256OfFile(const std::filesystem::path& path);

}  // namespace tandrel
