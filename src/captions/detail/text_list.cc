/*
 * Stores a list of texts as a JSON array and reads it back in the same order, keeping duplicates
 * and empty texts.
 */
#include "captions/detail/text_list.h"

#include <vector>

#include "core/json_read.h"

namespace tandrel::detail {

Json textListToJson(const SharedList<std::string>& texts) { return Json(texts.items()); }

SharedList<std::string> textListFromJson(const Json& object, std::string_view key) {
  std::vector<std::string> texts;
  for (const auto& element : arrayOrEmpty(object, key)) {
    texts.push_back(valueAs<std::string>(element, key));
  }
  return texts;
}

}  // namespace tandrel::detail
