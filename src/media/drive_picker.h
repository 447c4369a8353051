#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cancel_token.h"
#include "core/drive_file_entry.h"
#include "core/open_link.h"
#include "core/provider.h"

namespace tandrel {

// Lets the user choose Drive files on the picker web page in the default
// browser. The page gets the request (token, app, port, state, lang) in its
// address and hands the chosen files back by navigating the same browser to
// a one-shot listener on 127.0.0.1: GET "/picked" with "state" and "files"
// (a JSON array of {"id", "name"}). Thread-safe; logs as "DrivePicker".
class DrivePicker {
 public:
  struct Options {
    // A pick without an answer ends after this long.
    std::chrono::milliseconds limit{std::chrono::minutes(10)};
  };

  DrivePicker(std::string pageAddress, OpenLink openLink, Options options);
  DrivePicker(std::string pageAddress, OpenLink openLink)
      : DrivePicker(std::move(pageAddress), std::move(openLink), Options{}) {}

  // The files chosen in the browser, possibly none; none either once
  // `cancel` fires. The listener lives only while this runs and is closed
  // in every outcome. Throws NetworkFailure with the picker-timeout text
  // when the limit passes, and what the link opener throws (its message
  // without the address's query). Blocks: call it from a worker.
  std::vector<DriveFileEntry> pick(const CancelToken& cancel, const std::string& accessToken,
                                   const std::string& app, const std::string& language) const;

  const std::string& pageAddress() const { return pageAddress_; }

 private:
  std::string pageAddress_;
  OpenLink openLink_;
  Options options_;
};

// The picker page address of the build: the product's site + "/drive-picker".
std::string builtInDrivePickerAddress();

// The Google Cloud project number in an OAuth client id: the digits before its
// first "-" when that part is all digits; none otherwise.
std::optional<std::string> drivePickerAppId(std::string_view clientId);

// Whether a text is a Drive file id the picker may answer: 10 to 200
// letters, digits, "_" and "-".
bool isAcceptedDriveFileId(std::string_view id);

// The picker's "files" value as entries, in order: elements that are
// objects with an accepted "id" and a "name" that is not blank (trimmed).
// Empty or absent text, anything but an array, gives none; text that is not
// JSON is logged at WARNING as "bad picker result" and gives none.
std::vector<DriveFileEntry> parsePickedDriveFiles(std::string_view files);

// The page the browser shows after a callback: the picked texts on success,
// else the nothing-picked ones, HTML-escaped, in the current language. No
// script.
std::string drivePickerResultPage(bool success);

// The one picker, over the link opener of the container.
extern const Provider<std::shared_ptr<const DrivePicker>> drivePickerProvider;

}  // namespace tandrel
