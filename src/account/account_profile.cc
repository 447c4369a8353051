/*
 * Turns the server's JSON reply about the signed-in user into an AccountProfile. Small readers
 * fetch each member and fall back to an empty value, so a reply of any shape gives a profile and
 * no exception for a missing or mistyped member.
 */
#include "account/account_profile.h"

#include <nlohmann/json.hpp>

namespace tandrel {
namespace {

const nlohmann::json& objectMember(const nlohmann::json& json, const char* key) {
  // Static because the function returns a reference, which must stay valid after the return; the
  // caller reads from it without a copy.
  static const nlohmann::json kEmpty = nlohmann::json::object();
  const auto it = json.find(key);
  return it != json.end() && it->is_object() ? *it : kEmpty;
}

std::string textMember(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<DateTime> dateMember(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  try {
    return DateTime::parseIso8601(it->get<std::string>());
  } catch (const std::exception&) {
    // An unreadable date costs only this one field, not the whole profile.
    return std::nullopt;
  }
}

}  // namespace

AccountProfile accountProfileFromJson(const nlohmann::json& reply) {
  const auto& empty = nlohmann::json::object();
  // find results below belong to these objects, so reply must outlive the whole function. A reply
  // that is not an object leaves both empty, and every field at its default.
  const auto& user = reply.is_object() ? objectMember(reply, "user") : empty;
  const auto& merchant = reply.is_object() ? objectMember(reply, "merchant") : empty;
  const auto verified = user.find("email_verified_at");
  return {.name = textMember(user, "name"),
          .email = textMember(user, "email"),
          .businessName = textMember(merchant, "business_name"),
          .country = textMember(merchant, "country"),
          .createdAt = dateMember(user, "created_at"),
          .lastLoginAt = dateMember(user, "last_login_at"),
          .emailVerified = verified != user.end() && !verified->is_null()};
}

}  // namespace tandrel
