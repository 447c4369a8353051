#pragma once

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace tandrel {

// An immutable list whose items are shared, read-only, between every record
// copied from the one that built it: copying is a pointer copy, so a record
// derived by one edit shares every list it did not change. Equality compares
// the items (a shared pointer answers at once); `sharesWith` is the
// "same object" check.
template <class T>
class SharedList {
 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;

  SharedList() = default;
  SharedList(std::vector<T> items)  // NOLINT(google-explicit-constructor)
      : items_(items.empty() ? nullptr : std::make_shared<const std::vector<T>>(std::move(items))) {
  }
  SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}

  const std::vector<T>& items() const { return items_ ? *items_ : emptyItems(); }
  const_iterator begin() const { return items().begin(); }
  const_iterator end() const { return items().end(); }
  std::size_t size() const { return items_ ? items_->size() : 0; }
  bool empty() const { return size() == 0; }
  const T& operator[](std::size_t i) const { return (*items_)[i]; }
  const T& front() const { return items_->front(); }
  const T& back() const { return items_->back(); }

  // A mutable copy of the items, for building the next list.
  std::vector<T> toVector() const { return items(); }
  // The list with one more item at the end: the items are copied once,
  // into room made for it.
  SharedList withAppended(T item) const {
    std::vector<T> next;
    next.reserve(size() + 1);
    next.insert(next.end(), begin(), end());
    next.push_back(std::move(item));
    return SharedList(std::move(next));
  }
  bool sharesWith(const SharedList& other) const { return items_ == other.items_; }

  friend bool operator==(const SharedList& a, const SharedList& b) {
    return a.items_ == b.items_ || a.items() == b.items();
  }

 private:
  static const std::vector<T>& emptyItems() {
    static const std::vector<T> empty;
    return empty;
  }

  std::shared_ptr<const std::vector<T>> items_;
};

}  // namespace tandrel
