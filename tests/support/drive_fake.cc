/*
 * Answers Google Drive's file, search and upload calls from memory, so that a client can be tested
 * against chosen answers and failures. The constructor sets the handlers on the given server.
 * Plain, multipart and resumable creation all end in addLocked, which also gives each file its own
 * content and update paths. A resumable upload opens a session in openUpload, takes chunks in
 * putUpload and becomes a file in completed. mutex_ guards the shared state; the helpers named
 * Locked, and also keep, progressOf, completed and nextModifiedTime, expect the caller to hold it.
 */
#include "support/drive_fake.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>

namespace tandrel::testing {
namespace {

using Json = nlohmann::json;

// Drive keeps what arrived of a cut-off chunk in whole blocks of this size.
constexpr size_t kDriveFakeBlock = size_t{256} * 1024;

// from_chars leaves the value alone when the text has no leading digits or the number overflows,
// so both give -1. "600000" gives 600000, "*" gives -1, and text after the digits is ignored.
int64_t driveFakeNumber(std::string_view text) {
  int64_t value = -1;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// "bytes a-b/T" as {a, b, T}, "bytes */T" as {-1, -1, T}; none otherwise.
std::optional<std::array<int64_t, 3>> driveFakeContentRange(
    const FakeHttpServer::Request& request) {
  const auto found = request.headers.find("content-range");
  if (found == request.headers.end()) return std::nullopt;
  std::string_view text = found->second;
  if (!text.starts_with("bytes ")) return std::nullopt;
  text.remove_prefix(6);
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const int64_t total = driveFakeNumber(text.substr(slash + 1));
  if (text.substr(0, slash) == "*") return std::array<int64_t, 3>{-1, -1, total};
  // For "0-262143/600000" the dash is at 1 and the slash at 8, so the end is the 6 characters from
  // 2 and the result is {0, 262143, 600000}.
  const auto dash = text.find('-');
  if (dash == std::string_view::npos || dash > slash) return std::nullopt;
  return std::array<int64_t, 3>{driveFakeNumber(text.substr(0, dash)),
                                driveFakeNumber(text.substr(dash + 1, slash - dash - 1)), total};
}

std::string driveFakeUploadId(const FakeHttpServer::Request& request) {
  const auto found = request.query.find("upload_id");
  return found == request.query.end() ? std::string() : found->second;
}

// The quoted text at `at` (just after the opening quote), unescaped;
// `at` ends after the closing quote.
std::string quotedAt(const std::string& query, size_t& at) {
  // A backslash is dropped and the character after it taken as it is, so an escaped quote does not
  // end the text. Without a closing quote the rest of the query is taken.
  std::string text;
  while (at < query.size() && query[at] != '\'') {
    if (query[at] == '\\' && at + 1 < query.size()) ++at;
    text += query[at++];
  }
  ++at;
  return text;
}

// The value of `name = '...'` or of `'...' in parents` in the query.
std::optional<std::string> clause(const std::string& query, const std::string& prefix) {
  const auto start = query.find(prefix);
  if (start == std::string::npos) return std::nullopt;
  size_t at = start + prefix.size();
  return quotedAt(query, at);
}

// Searches backwards, because here the value stands before the words that mark it: in "'root' in
// parents" the closing quote is at 5 and the opening one at 0, which leaves the 4 characters
// "root".
std::optional<std::string> parentOf(const std::string& query) {
  const auto end = query.rfind("' in parents");
  if (end == std::string::npos) return std::nullopt;
  const auto start = query.rfind('\'', end - 1);
  return query.substr(start + 1, end - start - 1);
}

}  // namespace

void DriveFake::failAbout(int status) {
  std::lock_guard lock(mutex_);
  aboutStatus_ = status;
}

DriveFake::DriveFake(FakeHttpServer& server) : server_(server) {
  // The handlers keep a pointer to this object, so it must not be destroyed while the server can
  // still call them.
  server.handle("/drive/v3/about", [this](const FakeHttpServer::Request&) {
    std::lock_guard lock(mutex_);
    if (aboutStatus_ != 0) return FakeHttpServer::Response{.status = aboutStatus_};
    Json user = Json::object();
    if (email_) user["emailAddress"] = *email_;
    if (displayName_) user["displayName"] = *displayName_;
    return FakeHttpServer::Response{.body = Json{{"user", user}}.dump()};
  });
  server.handle("/drive/v3/files", [this](const FakeHttpServer::Request& request) {
    return request.method == "POST" ? create(request) : list(request);
  });
  server.handle("/upload/drive/v3/files",
                [this](const FakeHttpServer::Request& request) { return upload(request); });
  // A chunk whose fault is a cut stops being read part way.
  server.setBodyCut([this](const FakeHttpServer::Request& head) -> std::optional<size_t> {
    // Runs on the request's head, before the body is read. The fault is only looked at here and
    // stays queued, because putUpload takes it when it handles the same chunk. A status query
    // carries no start, so it is not cut and does not use up a chunk fault.
    if (head.method != "PUT" || head.path != "/upload/drive/v3/files") return std::nullopt;
    const auto range = driveFakeContentRange(head);
    if (!range || (*range)[0] < 0) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (chunkFaults_.empty()) return std::nullopt;
    return chunkFaults_.front().cutAfter;
  });
}

void DriveFake::setUser(std::optional<std::string> email, std::optional<std::string> displayName) {
  std::lock_guard lock(mutex_);
  email_ = std::move(email);
  displayName_ = std::move(displayName);
}

std::string DriveFake::add(File file) {
  std::lock_guard lock(mutex_);
  return addLocked(std::move(file));
}

std::string DriveFake::addLocked(File file) {
  // Long enough for the ids the application accepts.
  file.id = "id" + std::to_string(nextId_++) + "xxxxxxxx";
  if (file.modifiedTime.empty()) file.modifiedTime = nextModifiedTime();
  files_.push_back(file);
  const std::string id = file.id;
  // The handlers capture the id and look the file up on each call: a pointer into files_ would
  // dangle once the vector grows.
  server_.handle("/drive/v3/files/" + id,
                 [this, id](const FakeHttpServer::Request&) { return fileContent(id); });
  server_.handle(
      "/upload/drive/v3/files/" + id,
      [this, id](const FakeHttpServer::Request& request) { return updateContent(id, request); });
  return id;
}

std::string DriveFake::nextModifiedTime() {
  // Drive's clock: one second per change from 2026-01-01.
  const std::time_t at = 1767225600 + clockSeconds_++;
  std::tm utc{};
  gmtime_r(&at, &utc);
  char text[32];
  // The fields have a fixed width, so comparing these texts as strings also orders them by time,
  // which list relies on.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
  return text;
}

DriveFake::File* DriveFake::fileLocked(const std::string& id) {
  for (auto& file : files_) {
    if (file.id == id) return &file;
  }
  return nullptr;
}

FakeHttpServer::Response DriveFake::fileContent(const std::string& id) {
  std::lock_guard lock(mutex_);
  const File* file = fileLocked(id);
  if (file == nullptr) return {.status = 404};
  return {.body = file->content, .headers = {{"Content-Type", "application/octet-stream"}}};
}

FakeHttpServer::Response DriveFake::updateContent(const std::string& id,
                                                  const FakeHttpServer::Request& request) {
  const auto type = request.query.find("uploadType");
  if (type == request.query.end() || request.method != "PATCH") return {.status = 400};
  if (type->second == "resumable") {
    // openUpload locks mutex_ itself, so the lock is taken only after it returns. The id stored in
    // the session makes completed overwrite this file instead of adding one; the chunks themselves
    // arrive at the general upload path given in Location.
    auto answer = openUpload(request);
    if (answer.status == 200) {
      std::lock_guard lock(mutex_);
      sessions_["s" + std::to_string(sessions_.size())].updates = id;
    }
    return answer;
  }
  if (type->second != "media") return {.status = 400};
  std::lock_guard lock(mutex_);
  File* file = fileLocked(id);
  if (file == nullptr) return {.status = 404};
  file->content = request.body;
  file->modifiedTime = nextModifiedTime();
  return {.body = Json{{"id", id}}.dump(), .headers = {{"Content-Type", "application/json"}}};
}

FakeHttpServer::Response DriveFake::createWithContent(const FakeHttpServer::Request& request) {
  const auto typeField = request.headers.find("content-type");
  if (typeField == request.headers.end()) return {.status = 400};
  const auto at = typeField->second.find("boundary=");
  if (at == std::string::npos) return {.status = 400};
  const std::string delimiter = "--" + typeField->second.substr(at + 9);
  // The two sections: metadata, then content; each after its blank line, up to the
  // next delimiter on a line of its own.
  std::vector<std::string> parts;
  // from stands on a delimiter in each round. A section runs from after its blank line to the line
  // break before the next delimiter, and next + 2 skips that break. At the closing delimiter no
  // further blank line is found, which ends the loop with two parts.
  size_t from = request.body.find(delimiter);
  while (from != std::string::npos) {
    const size_t headEnd = request.body.find("\r\n\r\n", from);
    const size_t next = request.body.find("\r\n" + delimiter, from + delimiter.size());
    if (headEnd == std::string::npos || next == std::string::npos || headEnd > next) break;
    parts.push_back(request.body.substr(headEnd + 4, next - headEnd - 4));
    from = next + 2;
  }
  if (parts.size() != 2) return {.status = 400, .body = "expected metadata and content"};
  // With exceptions off, bad JSON gives a discarded value, which is not an object and so ends in a
  // 400.
  const auto metadata = Json::parse(parts[0], nullptr, false);
  if (!metadata.is_object()) return {.status = 400};
  const auto id = add({.name = metadata.value("name", ""),
                       .mimeType = metadata.value("mimeType", ""),
                       .parents = metadata.value("parents", std::vector<std::string>{}),
                       .content = parts[1]});
  return {.body = Json{{"id", id}}.dump(), .headers = {{"Content-Type", "application/json"}}};
}

std::vector<DriveFake::File> DriveFake::files() const {
  std::lock_guard lock(mutex_);
  return files_;
}

std::vector<std::string> DriveFake::queries() const {
  std::lock_guard lock(mutex_);
  return queries_;
}

FakeHttpServer::Response DriveFake::list(const FakeHttpServer::Request& request) {
  const auto q = request.query.find("q");
  if (q == request.query.end()) return {.status = 400};
  const auto& query = q->second;
  const auto name = clause(query, "name = '");
  const auto mimeType = clause(query, "mimeType = '");
  const auto parent = parentOf(query);
  const bool skipTrashed = query.find("trashed = false") != std::string::npos;
  const auto pageSize = request.query.find("pageSize");
  const auto orderBy = request.query.find("orderBy");
  std::lock_guard lock(mutex_);
  queries_.push_back(query);
  std::vector<const File*> found;
  // A condition missing from the query filters nothing, and those present must all hold. The
  // pointers in found stay valid because the lock is held until the answer is built.
  for (const auto& file : files_) {
    if ((name && file.name != *name) || (mimeType && file.mimeType != *mimeType) ||
        (skipTrashed && file.trashed) ||
        (parent &&
         std::find(file.parents.begin(), file.parents.end(), *parent) == file.parents.end())) {
      continue;
    }
    found.push_back(&file);
  }
  if (orderBy != request.query.end() && orderBy->second == "modifiedTime desc") {
    std::stable_sort(found.begin(), found.end(), [](const File* a, const File* b) {
      return a->modifiedTime > b->modifiedTime;
    });
  }
  if (pageSize != request.query.end()) {
    // A page size that is not a number, zero or negative becomes 1. Longer results are cut without
    // a page token.
    const auto limit = static_cast<size_t>(std::max<int64_t>(driveFakeNumber(pageSize->second), 1));
    if (found.size() > limit) found.resize(limit);
  }
  Json files = Json::array();
  for (const File* file : found) {
    Json entry = {{"id", file->id}, {"parents", file->parents}};
    if (!file->nameless) entry["name"] = file->name;
    if (!file->modifiedTime.empty()) entry["modifiedTime"] = file->modifiedTime;
    files.push_back(entry);
  }
  return {.body = Json{{"files", files}}.dump()};
}

FakeHttpServer::Response DriveFake::create(const FakeHttpServer::Request& request) {
  const auto metadata = Json::parse(request.body, nullptr, false);
  if (!metadata.is_object()) return {.status = 400};
  File file{.name = metadata.value("name", ""),
            .mimeType = metadata.value("mimeType", ""),
            .parents = metadata.value("parents", std::vector<std::string>{})};
  const auto id = add(file);
  return {.body = Json{{"id", id}}.dump()};
}

}  // namespace tandrel::testing

namespace tandrel::testing {

void DriveFake::failOpening(int status, std::string body) {
  std::lock_guard lock(mutex_);
  openStatus_ = status;
  openBody_ = std::move(body);
}

void DriveFake::failChunks(std::vector<ChunkFault> faults) {
  std::lock_guard lock(mutex_);
  // Appended, so faults from several calls are used up in the order they were given.
  chunkFaults_.insert(chunkFaults_.end(), faults.begin(), faults.end());
}

void DriveFake::failQueries(std::vector<QueryFault> faults) {
  std::lock_guard lock(mutex_);
  queryFaults_.insert(queryFaults_.end(), faults.begin(), faults.end());
}

int64_t DriveFake::resentBytes() const {
  std::lock_guard lock(mutex_);
  return resent_;
}

void DriveFake::keepContents(bool keep) {
  std::lock_guard lock(mutex_);
  keepContents_ = keep;
}

FakeHttpServer::Response DriveFake::upload(const FakeHttpServer::Request& request) {
  const auto type = request.query.find("uploadType");
  if (request.method == "POST" && type != request.query.end() && type->second == "multipart") {
    return createWithContent(request);
  }
  if (request.method == "POST") return openUpload(request);
  if (request.method == "PUT") return putUpload(request);
  return {.status = 405};
}

FakeHttpServer::Response DriveFake::openUpload(const FakeHttpServer::Request& request) {
  const auto field = [&](const char* name) {
    const auto found = request.headers.find(name);
    return found == request.headers.end() ? std::string() : found->second;
  };
  const auto type = request.query.find("uploadType");
  const auto metadata = Json::parse(request.body, nullptr, false);
  if (type == request.query.end() || type->second != "resumable" || !metadata.is_object() ||
      field("x-upload-content-length").empty()) {
    return {.status = 400};
  }
  std::lock_guard lock(mutex_);
  // Checked after the request's form, so a malformed request gets 400 even while openings are set
  // to fail. Status 0 lets openings succeed again.
  if (openStatus_ != 0) return {.status = openStatus_, .body = openBody_};
  Session session{.name = metadata.value("name", ""),
                  .mimeType = field("x-upload-content-type"),
                  .parents = metadata.value("parents", std::vector<std::string>{}),
                  .size = driveFakeNumber(field("x-upload-content-length"))};
  const auto id = "s" + std::to_string(sessions_.size() + 1);
  sessions_[id] = std::move(session);
  return {
      .headers = {{"Location",
                   server_.url("/upload/drive/v3/files?uploadType=resumable&upload_id=" + id)}}};
}

FakeHttpServer::Response DriveFake::progressOf(const Session& session) const {
  FakeHttpServer::Response answer{.status = 308};
  // The range names the last byte held, not the count: 524288 confirmed bytes give
  // "bytes=0-524287". With nothing confirmed there is no such byte, so the header is left out.
  if (session.confirmed > 0) {
    answer.headers["Range"] = "bytes=0-" + std::to_string(session.confirmed - 1);
  }
  return answer;
}

// from must not lie beyond session.confirmed; putUpload refuses such a gap first. With 300 bytes
// confirmed, 400 bytes sent from 100 end at 500: 200 count as resent, the other 200 are appended,
// and 500 are confirmed. Without keepContents_ the counts still advance but the data stays empty.
void DriveFake::keep(Session& session, int64_t from, const std::string& bytes) {
  const int64_t end = from + static_cast<int64_t>(bytes.size());
  if (from < session.confirmed) resent_ += std::min(end, session.confirmed) - from;
  if (end <= session.confirmed) return;
  if (keepContents_) session.data += bytes.substr(static_cast<size_t>(session.confirmed - from));
  session.confirmed = end;
}

FakeHttpServer::Response DriveFake::completed(Session& session, int status) {
  // The file id is set on the first completion, so asking again, or sending the last chunk again,
  // answers with the same file and creates no duplicate.
  if (!session.fileId && session.updates) {
    if (File* file = fileLocked(*session.updates)) {
      file->content = session.data;
      file->modifiedTime = nextModifiedTime();
    }
    session.fileId = session.updates;
  }
  if (!session.fileId) {
    session.fileId = addLocked({.name = session.name,
                                .mimeType = session.mimeType,
                                .parents = session.parents,
                                .content = session.data});
  }
  const auto& id = *session.fileId;
  return {.status = status,
          .body = Json{{"id", id}, {"webViewLink", "https://drive.example/file/" + id}}.dump(),
          .headers = {{"Content-Type", "application/json"}}};
}

FakeHttpServer::Response DriveFake::putUpload(const FakeHttpServer::Request& request) {
  const auto range = driveFakeContentRange(request);
  std::lock_guard lock(mutex_);
  const auto found = sessions_.find(driveFakeUploadId(request));
  if (found == sessions_.end()) return {.status = 404};
  auto& session = found->second;
  if (!range || (*range)[2] != session.size) return {.status = 400};
  const bool query = (*range)[0] < 0 && session.size > 0;
  if (query) {
    if (!queryFaults_.empty()) {
      const auto fault = queryFaults_.front();
      queryFaults_.pop_front();
      if (fault.drop) return {.dropConnection = true};
      return {.status = fault.status};
    }
    if (session.fileId) return completed(session, 201);
    return progressOf(session);
  }
  std::optional<ChunkFault> fault;
  if (!chunkFaults_.empty()) {
    // Taken before the chunk is judged, so a chunk that is then refused for a gap has still used
    // up its fault.
    fault = chunkFaults_.front();
    chunkFaults_.pop_front();
  }
  const int64_t from = std::max<int64_t>((*range)[0], 0);
  if (fault && fault->status == 308) {
    // Drive lost the upload so far: a 308 without a range.
    session.confirmed = 0;
    session.data.clear();
    return {.status = 308};
  }
  if (fault && fault->status != 0) return {.status = fault->status};
  if (fault && fault->noProgress) return progressOf(session);
  // A chunk may start before the confirmed end, as a resend does, but not after it, since the
  // bytes between would be missing.
  if (from > session.confirmed) return {.status = 400, .body = "gap in the upload"};
  if (request.cutOff) {
    // Integer division drops the unfinished block: of 700000 bytes received, 2 blocks or 524288
    // bytes are kept. A later status query tells the client to go on from there.
    const size_t whole = request.body.size() / kDriveFakeBlock * kDriveFakeBlock;
    keep(session, from, request.body.substr(0, whole));
    return {.dropConnection = true};
  }
  keep(session, from, request.body);
  if (session.confirmed < session.size) return progressOf(session);
  auto answer = completed(session, 200);
  // Comes after completed on purpose: the file exists although the client hears nothing, and its
  // next status query finds it with status 201.
  if (fault && fault->loseAnswer) return {.dropConnection = true};
  return answer;
}

}  // namespace tandrel::testing
