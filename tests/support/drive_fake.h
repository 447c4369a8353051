#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_http_server.h"

namespace tandrel::testing {

// Google Drive's v3 interface on a FakeHttpServer, over an in-memory store:
// "about", listing by the folder query the application sends, creating files
// from metadata, and resumable uploads with scripted faults. Thread-safe.
class DriveFake {
 public:
  struct File {
    std::string id{};
    std::string name{};
    std::string mimeType{};
    std::vector<std::string> parents{};
    bool trashed = false;
    std::string content{};
    // RFC 3339; Drive's own clock sets it on every create and content
    // change when it is left empty.
    std::string modifiedTime{};
    // Listed without a name.
    bool nameless = false;
  };

  // What happens to the next chunk PUT of an upload, in place of the usual.
  struct ChunkFault {
    // Answer this status and keep nothing; 308 also forgets what was
    // confirmed (a 308 without a range).
    int status = 0;
    // Stop reading the body after this many bytes and drop the connection;
    // whole 256 KiB blocks of what arrived are kept, as Drive does.
    std::optional<size_t> cutAfter{};
    // Answer 308 with the range confirmed so far and keep nothing.
    bool noProgress = false;
    // Keep the chunk, then drop the connection instead of answering.
    bool loseAnswer = false;
  };
  // What happens to the next status query of an upload.
  struct QueryFault {
    // Answer this status.
    int status = 0;
    // Drop the connection instead of answering.
    bool drop = false;
  };

  explicit DriveFake(FakeHttpServer& server);

  // "about" answers this user; a missing e-mail is left out.
  void setUser(std::optional<std::string> email, std::optional<std::string> displayName);
  // "about" answers this status from now on; 0 answers normally.
  void failAbout(int status);
  // Adds a file and gives its id.
  std::string add(File file);
  std::vector<File> files() const;
  // The "q" values of the listings received, in order.
  std::vector<std::string> queries() const;

  // Opening an upload answers this status (and no location) from now on;
  // 0 answers normally.
  void failOpening(int status, std::string body = "");
  // Faults for the next chunks and status queries, in order.
  void failChunks(std::vector<ChunkFault> faults);
  void failQueries(std::vector<QueryFault> faults);
  // Bytes that arrived again after Drive had confirmed them.
  int64_t resentBytes() const;
  // Keep uploads' contents (true) or only their lengths.
  void keepContents(bool keep);

  // Besides the above: each file's content at "files/<id>" (GET, "alt"
  // "media"), creates with content ("uploadType" "multipart"), and content
  // updates at "upload/drive/v3/files/<id>" ("media" in one request or
  // "resumable"). Listings honour "pageSize" and "orderBy" "modifiedTime
  // desc" and give "modifiedTime".

 private:
  struct Session {
    std::string name;
    std::string mimeType;
    std::vector<std::string> parents;
    int64_t size = 0;
    std::string data;
    int64_t confirmed = 0;
    std::optional<std::string> fileId;
    // The file whose content the upload replaces.
    std::optional<std::string> updates;
  };

  FakeHttpServer::Response list(const FakeHttpServer::Request& request);
  FakeHttpServer::Response create(const FakeHttpServer::Request& request);
  FakeHttpServer::Response upload(const FakeHttpServer::Request& request);
  FakeHttpServer::Response openUpload(const FakeHttpServer::Request& request);
  FakeHttpServer::Response putUpload(const FakeHttpServer::Request& request);
  // Under mutex_.
  FakeHttpServer::Response progressOf(const Session& session) const;
  std::string addLocked(File file);
  void keep(Session& session, int64_t from, const std::string& bytes);
  FakeHttpServer::Response completed(Session& session, int status);
  FakeHttpServer::Response createWithContent(const FakeHttpServer::Request& request);
  FakeHttpServer::Response fileContent(const std::string& id);
  FakeHttpServer::Response updateContent(const std::string& id,
                                         const FakeHttpServer::Request& request);
  // Under mutex_: the file of the id, or null.
  File* fileLocked(const std::string& id);
  std::string nextModifiedTime();

  FakeHttpServer& server_;
  mutable std::mutex mutex_;
  std::vector<File> files_;
  std::vector<std::string> queries_;
  std::optional<std::string> email_ = "user@example.com";
  std::optional<std::string> displayName_ = "Drive User";
  int aboutStatus_ = 0;
  int nextId_ = 1;
  int64_t clockSeconds_ = 0;
  std::map<std::string, Session> sessions_;
  int openStatus_ = 0;
  std::string openBody_;
  std::deque<ChunkFault> chunkFaults_;
  std::deque<QueryFault> queryFaults_;
  int64_t resent_ = 0;
  bool keepContents_ = true;
};

}  // namespace tandrel::testing
