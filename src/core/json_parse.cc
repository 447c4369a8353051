#include "core/json_parse.h"

#include <string>
#include <utility>
#include <vector>

#include "core/json_read.h"

namespace tandrel {

namespace {

// Builds the value bottom-up: members and elements are gathered in plain
// vectors (which move their values when they grow) and become an object or
// array when the container closes.
class DocumentBuilder : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return add(Json()); }
  bool boolean(bool value) override { return add(Json(value)); }
  bool number_integer(number_integer_t value) override { return add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return add(Json(value)); }
  bool string(string_t& value) override { return add(Json(std::move(value))); }
  bool binary(binary_t& value) override { return add(Json::binary(std::move(value))); }

  bool start_object(std::size_t) override {
    frames_.push_back({true, {}, {}, {}});
    return true;
  }
  bool key(string_t& value) override {
    frames_.back().pendingKey = std::move(value);
    return true;
  }
  bool end_object() override {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    Json object = Json::object();
    auto& members = object.get_ref<Json::object_t&>();
    members.reserve(frame.members.size());
    for (auto& [key, value] : frame.members) members[key] = std::move(value);
    return add(std::move(object));
  }
  bool start_array(std::size_t) override {
    frames_.push_back({false, {}, {}, {}});
    return true;
  }
  bool end_array() override {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    return add(Json(std::move(frame.elements)));
  }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    throw JsonReadError(std::string("not valid JSON: ") + error.what());
  }

  Json result() && { return std::move(root_); }

 private:
  struct Frame {
    bool isObject;
    std::vector<std::pair<std::string, Json>> members;
    Json::array_t elements;
    std::string pendingKey;
  };

  bool add(Json value) {
    if (frames_.empty()) {
      root_ = std::move(value);
    } else if (Frame& top = frames_.back(); top.isObject) {
      top.members.emplace_back(std::move(top.pendingKey), std::move(value));
    } else {
      top.elements.push_back(std::move(value));
    }
    return true;
  }

  std::vector<Frame> frames_;
  Json root_;
};

}  // namespace

Json parseJsonDocument(std::string_view text) {
  DocumentBuilder builder;
  Json::sax_parse(text.begin(), text.end(), &builder);
  return std::move(builder).result();
}

}  // namespace tandrel
