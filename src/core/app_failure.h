#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// Base of the application's own errors. The message is already written for
// the user in the current language; details are for the log only.
class AppFailure : public std::exception {
 public:
  explicit AppFailure(std::string message, std::optional<std::string> details = std::nullopt);

  const std::string& message() const { return message_; }
  const std::optional<std::string>& details() const { return details_; }
  // The type's own name, e.g. "ProcessFailure".
  virtual std::string_view typeName() const = 0;
  // Type name, ": ", message, and a line break with the details when present.
  std::string toString() const;
  const char* what() const noexcept override;

 private:
  std::string message_;
  std::optional<std::string> details_;
  mutable std::string what_;
};

// NOLINTBEGIN(bugprone-macro-parentheses): Name is a class name, not an expression
#define TANDREL_FAILURE_KIND(Name)                               \
  class Name : public AppFailure {                               \
   public:                                                       \
    using AppFailure::AppFailure;                                \
    std::string_view typeName() const override { return #Name; } \
  }

TANDREL_FAILURE_KIND(BinaryNotFoundFailure);
TANDREL_FAILURE_KIND(CancelledFailure);
TANDREL_FAILURE_KIND(ValidationFailure);
TANDREL_FAILURE_KIND(NetworkFailure);
// A file could not be written, synced or moved (disk full, permissions).
TANDREL_FAILURE_KIND(FileSystemFailure);
#undef TANDREL_FAILURE_KIND
// NOLINTEND(bugprone-macro-parentheses)

class ProcessFailure : public AppFailure {
 public:
  explicit ProcessFailure(std::string message, std::optional<std::string> details = std::nullopt,
                          std::optional<int> exitCode = std::nullopt)
      : AppFailure(std::move(message), std::move(details)), exitCode_(exitCode) {}
  std::string_view typeName() const override { return "ProcessFailure"; }
  // Set when the program ended with a non-zero exit status.
  std::optional<int> exitCode() const { return exitCode_; }

 private:
  std::optional<int> exitCode_;
};

// The one text shown to the user for any thrown value: an AppFailure's
// message, else the value's text form. Never throws.
std::string userMessageOf(const std::exception_ptr& error);

}  // namespace tandrel
