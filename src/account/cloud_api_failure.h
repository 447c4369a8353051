#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "core/app_failure.h"

namespace tandrel {

// A refusal by the cloud service, or one of the client's own endings
// ("app_token_invalid", "http_<status>", "cancelled", "timeout",
// "access_denied"). The message is what the user sees.
class CloudApiFailure : public AppFailure {
 public:
  CloudApiFailure(std::string message, std::string code, int status,
                  std::optional<nlohmann::json> data = std::nullopt)
      : AppFailure(std::move(message), code + " (" + std::to_string(status) + ")"),
        code_(std::move(code)),
        status_(status),
        data_(std::move(data)) {}
  std::string_view typeName() const override { return "CloudApiFailure"; }

  const std::string& code() const { return code_; }
  // The reply's HTTP status; 0 when no reply was involved.
  int status() const { return status_; }
  // The member "data" of the service's error object.
  const std::optional<nlohmann::json>& data() const { return data_; }

 private:
  std::string code_;
  int status_;
  std::optional<nlohmann::json> data_;
};

}  // namespace tandrel
