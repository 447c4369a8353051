/*
 * Builds the log text of an application error and picks the text a user sees for a caught
 * exception.
 */
#include "core/app_failure.h"

#include "core/logging.h"

namespace tandrel {

AppFailure::AppFailure(std::string message, std::optional<std::string> details)
    : message_(std::move(message)), details_(std::move(details)) {}

std::string AppFailure::toString() const {
  std::string text(typeName());
  text += ": ";
  text += message_;
  if (details_) {
    text += '\n';
    text += *details_;
  }
  return text;
}

const char* AppFailure::what() const noexcept {
  try {
    // Built on the first call and kept in what_, so the returned pointer outlasts this call.
    if (what_.empty()) what_ = toString();
    return what_.c_str();
  } catch (...) {
    return "AppFailure";
  }
}

std::string userMessageOf(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const AppFailure& failure) {
    return failure.message();
  } catch (...) {
    // A second throw while the text is being made ends in an empty string.
    try {
      return describeException(error);
    } catch (...) {
      return {};
    }
  }
}

}  // namespace tandrel
