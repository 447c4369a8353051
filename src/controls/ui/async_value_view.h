#pragma once

#include <gtkmm/bin.h>

#include <exception>
#include <functional>
#include <utility>

#include "core/async_value.h"
#include "core/container.h"

namespace tandrel {

// What an AsyncValueView shows, without the value's type.
class AsyncValueFrame : public Gtk::Bin {
 public:
  enum class Display { kNone, kLoading, kError, kData };

  AsyncValueFrame();
  // A centred spinner.
  void showLoading();
  // The error state: icon "error_outline", the localized error title and
  // the error's user message.
  void showError(const std::exception_ptr& error);
  // The data view (managed; the frame owns it).
  void showData(Gtk::Widget* view);
  Display display() const { return display_; }
  // Marks what is shown as being created again (dimmed, style class
  // "refreshing").
  void setRefreshing(bool refreshing);
  bool refreshing() const { return refreshing_; }

 private:
  void replace(Gtk::Widget* view, Display display);
  Display display_ = Display::kNone;
  bool refreshing_ = false;
};

// Shows an asynchronous value: a spinner while loading with neither data
// nor error, the error state for an error, else what `data` builds from the
// value; while the value is created again the previous display stays,
// marked as refreshing. It follows the provider it watches for as long as it lives.
template <class T>
class AsyncValueView : public AsyncValueFrame {
 public:
  using Builder = std::function<Gtk::Widget*(const T&)>;

  explicit AsyncValueView(Builder data) : data_(std::move(data)) {}

  // Follows a future provider of the container.
  AsyncValueView(tandrel::Container& container, const FutureProvider<T>& provider, Builder data)
      : data_(std::move(data)) {
    setValue(container.read(provider));
    subscription_ = container.listen(
        provider, [this, &container, &provider] { setValue(container.read(provider)); });
  }

  void setValue(const AsyncValue<T>& value) {
    setRefreshing(value.isRefreshing());
    // A refresh keeps the shown value or error until the new one arrives.
    if (value.isRefreshing() && display() != Display::kNone) return;
    if (value.hasError()) {
      showError(value.error());
    } else if (const T* data = value.valueOrNull()) {
      showData(data_(*data));
    } else {
      showLoading();
    }
  }

 private:
  Builder data_;
  Subscription subscription_;
};

}  // namespace tandrel
