#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

#include "core/db/date_time.h"

namespace tandrel {

// The signed-in user as "/v1/app/session/me" describes them.
struct AccountProfile {
  std::string name{};
  std::string email{};
  std::string businessName{};
  std::string country{};
  std::optional<DateTime> createdAt{};
  std::optional<DateTime> lastLoginAt{};
  bool emailVerified = false;
  bool operator==(const AccountProfile&) const = default;
};

// Lenient: "user" and "merchant" that are not objects read as empty; a
// member of another type reads as missing; a date that is not ISO 8601 is
// none; any non-null "email_verified_at" counts as verified.
AccountProfile accountProfileFromJson(const nlohmann::json& reply);

}  // namespace tandrel
