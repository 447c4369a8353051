/*
 * Runs a file choice in the browser and turns its answer into Drive entries. pick() starts a local
 * listener, opens the page with the listener's port and a random state in the address, then blocks
 * on a shared PickOutcome. A matching callback, a cancellation or the time limit ends the wait,
 * and whichever comes first decides the result. The access token travels in the address's query,
 * so text meant for logs or errors has the query cut off first.
 */
#include "media/drive_picker.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>

#include "core/app_failure.h"
#include "core/container.h"
#include "core/logging.h"
#include "core/open_link_provider.h"
#include "l10n/current_texts.h"
#include "media/browser_callback_listener.h"
#include "media/pkce.h"

#ifndef TANDREL_DRIVE_PICKER_URL
// Used only when the build does not define its own address.
#define TANDREL_DRIVE_PICKER_URL "https://quorvel.com/drive-picker"
#endif

namespace tandrel {
namespace {

const Logger& pickerLog() { return logger("DrivePicker"); }

// The random state of one pick: 16 bytes, 22 characters.
constexpr size_t kPickerStateBytes = 16;
constexpr size_t kMinDriveIdLength = 10;
constexpr size_t kMaxDriveIdLength = 200;

bool isDriveIdCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

std::string pickerTrimmed(std::string_view text) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Works one character at a time into a new string, so the "&" of an entity it has just written is
// not escaped again: "a<b" becomes "a&lt;b".
std::string pickerHtmlEscaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// The result of one pick, completed at most once. Shared by the listener's
// threads and the waiting caller.
struct PickOutcome {
  // Also locked directly by pick(), which waits on it and marks a timeout while holding it.
  std::mutex mutex;
  std::condition_variable changed;
  // Guarded by mutex.
  bool done = false;
  std::vector<DriveFileEntry> files;

  // False when the pick had already ended.
  bool finish(std::vector<DriveFileEntry> result) {
    // Test and set share one lock, so when a callback and a cancellation race, the first one's
    // files stand and the second changes nothing.
    std::lock_guard lock(mutex);
    if (done) return false;
    done = true;
    files = std::move(result);
    changed.notify_all();
    return true;
  }
  bool isDone() {
    std::lock_guard lock(mutex);
    return done;
  }
};

// The address without its query: what logs and messages may show.
std::string pickerAddressWithoutQuery(const std::string& address) {
  // Without a "?" find answers npos, and substr then keeps the whole address.
  return address.substr(0, address.find('?'));
}

std::string pickerScrubbed(std::string text, const std::string& address) {
  const std::string shown = pickerAddressWithoutQuery(address);
  for (size_t at = 0; (at = text.find(address, at)) != std::string::npos; at += shown.size()) {
    text.replace(at, address.size(), shown);
  }
  return text;
}

}  // namespace

DrivePicker::DrivePicker(std::string pageAddress, OpenLink openLink, Options options)
    : pageAddress_(std::move(pageAddress)), openLink_(std::move(openLink)), options_(options) {}

std::string builtInDrivePickerAddress() { return TANDREL_DRIVE_PICKER_URL; }

// "1234-abc.apps" gives "1234"; "-abc", "12a4-abc" and a text without a dash give none.
std::optional<std::string> drivePickerAppId(std::string_view clientId) {
  const auto dash = clientId.find('-');
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  const auto number = clientId.substr(0, dash);
  for (const char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::string(number);
}

// The size is checked first, so an empty id is refused before the loop, which would otherwise
// accept it.
bool isAcceptedDriveFileId(std::string_view id) {
  if (id.size() < kMinDriveIdLength || id.size() > kMaxDriveIdLength) return false;
  for (const char c : id) {
    if (!isDriveIdCharacter(c)) return false;
  }
  return true;
}

std::vector<DriveFileEntry> parsePickedDriveFiles(std::string_view files) {
  std::vector<DriveFileEntry> entries;
  if (files.empty()) return entries;
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(files);
  } catch (const nlohmann::json::parse_error& error) {
    pickerLog().warning(std::string("bad picker result: ") + error.what());
    return entries;
  }
  if (!json.is_array()) return entries;
  for (const auto& element : json) {
    // A bad element is skipped alone; the valid ones around it are still answered.
    if (!element.is_object()) continue;
    const auto id = element.find("id");
    const auto name = element.find("name");
    if (id == element.end() || !id->is_string() || name == element.end() || !name->is_string()) {
      continue;
    }
    // get_ref throws on another type, so it relies on the is_string checks above.
    const auto& idText = id->get_ref<const std::string&>();
    auto trimmed = pickerTrimmed(name->get_ref<const std::string&>());
    if (!isAcceptedDriveFileId(idText) || trimmed.empty()) continue;
    entries.push_back({.id = idText, .name = std::move(trimmed), .modifiedTime = std::nullopt});
  }
  return entries;
}

std::string drivePickerResultPage(bool success) {
  const auto& texts = currentTexts();
  const std::string heading =
      success ? texts.drivePickerPageFilesPicked() : texts.drivePickerPageNoFiles();
  const std::string message =
      success ? texts.drivePickerPageDownloading() : texts.drivePickerPageRetry();
  return "<!doctype html>\n"
         "<html><head><meta charset=\"utf-8\"><title>Quorvel</title>\n"
         "<style>html,body{height:100%;margin:0}"
         "body{display:grid;place-items:center;text-align:center;background:#0b0b10;"
         "color:#fafafa;font-family:system-ui,sans-serif}"
         "h1{font-size:22px}p{color:#a1a1aa}</style></head>\n"
         "<body><div><h1>" +
         pickerHtmlEscaped(heading) + "</h1><p>" + pickerHtmlEscaped(message) +
         "</p></div></body></html>\n";
}

std::vector<DriveFileEntry> DrivePicker::pick(const CancelToken& cancel,
                                              const std::string& accessToken,
                                              const std::string& app,
                                              const std::string& language) const {
  const auto state = randomUrlSafeToken(kPickerStateBytes);
  // Shared because the request handler and the cancel callback each keep a copy beside this call's
  // own.
  auto outcome = std::make_shared<PickOutcome>();
  // The listener has to exist before the address is built, since its port goes into it.
  BrowserCallbackListener listener;
  const int port = listener.port();

  // Every request gets a page; only the first "/picked" with this pick's
  // state ends it. A tab icon, a stale tab or another local program gets the
  // nothing-picked page and changes nothing.
  listener.serve([outcome, state](const httplib::Request& request, httplib::Response& response) {
    // The state ties a request to this pick, so a tab left over from an earlier one is not
    // accepted.
    const bool accepted = request.path == "/picked" && request.has_param("state") &&
                          request.get_param_value("state") == state && !outcome->isDone();
    std::vector<DriveFileEntry> files;
    // An accepted request without "files", or with none that are valid, still ends the pick, with
    // an empty list and the nothing-picked page.
    if (accepted && request.has_param("files")) {
      files = parsePickedDriveFiles(request.get_param_value("files"));
    }
    response.status = 200;
    response.set_header("Cache-Control", "no-store");
    response.set_header("Connection", "close");
    response.set_content(drivePickerResultPage(!files.empty()), "text/html; charset=UTF-8");
    // The files are moved away here, so the page above, which depends on whether there are any,
    // has to be built first.
    if (accepted) outcome->finish(std::move(files));
  });

  // On a token that is already cancelled this runs at once, and the wait below then returns
  // without blocking.
  std::stop_callback onCancel(cancel.whenCancelled(), [outcome] { outcome->finish({}); });

  // The values are percent-encoded so that a "&" or "=" in one cannot split the query. The page
  // address must have no query of its own, because "?" is added here.
  const std::string address = pageAddress_ + "?token=" + percentEncode(accessToken) +
                              "&app=" + percentEncode(app) + "&port=" + std::to_string(port) +
                              "&state=" + percentEncode(state) + "&lang=" + percentEncode(language);
  // What the opener answers is not looked at: a page that did not open ends
  // with the time limit.
  try {
    (void)openLink_(address);
  } catch (const AppFailure& failure) {
    // An opener's error may quote the address it was given, and with it the access token, so
    // message and details are both scrubbed.
    throw NetworkFailure(pickerScrubbed(failure.message(), address),
                         pickerScrubbed(failure.details().value_or(""), address));
  } catch (const std::exception& error) {
    throw NetworkFailure(pickerScrubbed(error.what(), address));
  }

  // Declared last so that it is released first on leaving. Destroying onCancel can wait for a
  // running finish(), which needs this same mutex.
  std::unique_lock lock(outcome->mutex);
  // The predicate is tested before waiting, so an answer that came while the browser was opening
  // is not missed, and a spurious wake-up does not end the pick.
  if (!outcome->changed.wait_for(lock, options_.limit, [&] { return outcome->done; })) {
    // Set directly, since finish() would lock the mutex already held here. A callback that arrives
    // later then finds the pick ended.
    outcome->done = true;
    pickerLog().info("no picker answer from " + pickerAddressWithoutQuery(address) + " in time");
    throw NetworkFailure(currentTexts().drivePickerTimedOut());
  }
  // Copied while the lock is held. A cancelled pick and one where nothing was chosen look the same
  // to the caller.
  return outcome->files;
}

const Provider<std::shared_ptr<const DrivePicker>> drivePickerProvider{
    "drivePickerProvider", [](ProviderRef& ref) {
      // This constructor leaves the limit at its default of ten minutes.
      return std::make_shared<const DrivePicker>(builtInDrivePickerAddress(),
                                                 ref.read(openLinkProvider));
    }};

}  // namespace tandrel
