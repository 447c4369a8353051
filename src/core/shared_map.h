#pragma once

#include <map>
#include <memory>
#include <utility>

namespace tandrel {

// An immutable ordered map shared, read-only, between the records copied from
// the one that built it (see SharedList). Iteration is in key order.
template <class K, class V>
class SharedMap {
 public:
  using Map = std::map<K, V>;
  using const_iterator = typename Map::const_iterator;

  SharedMap() = default;
  SharedMap(Map entries)  // NOLINT(google-explicit-constructor)
      : entries_(entries.empty() ? nullptr : std::make_shared<const Map>(std::move(entries))) {}

  const Map& entries() const { return entries_ ? *entries_ : emptyEntries(); }
  const_iterator begin() const { return entries().begin(); }
  const_iterator end() const { return entries().end(); }
  std::size_t size() const { return entries_ ? entries_->size() : 0; }
  bool empty() const { return size() == 0; }
  // The value under the key, or nullptr.
  const V* find(const K& key) const {
    if (!entries_) return nullptr;
    auto it = entries_->find(key);
    return it == entries_->end() ? nullptr : &it->second;
  }

  // A mutable copy of the entries, for building the next map.
  Map toMap() const { return entries(); }
  bool sharesWith(const SharedMap& other) const { return entries_ == other.entries_; }

  friend bool operator==(const SharedMap& a, const SharedMap& b) {
    return a.entries_ == b.entries_ || a.entries() == b.entries();
  }

 private:
  static const Map& emptyEntries() {
    static const Map empty;
    return empty;
  }

  std::shared_ptr<const Map> entries_;
};

}  // namespace tandrel
