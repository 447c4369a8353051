#pragma once

#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "core/db/row_records.h"
#include "core/listener_list.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

class Container;

// A compact row under a source without a transcript: what can be done (its
// own subtitles, the installed model, or the missing model), or the error of
// its last transcription, with one button that gets the transcript. Follows
// the settings and the model store. Main thread only.
class TranscriptionNotice : public Gtk::Box {
 public:
  TranscriptionNotice(tandrel::Container& container, MediaAsset asset,
                      std::optional<std::string> error = std::nullopt);

  Gtk::Label& text() { return *text_; }
  Gtk::Button& button() { return *button_; }
  void press();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void update();
  bool hasSubtitle() const;

  tandrel::Container& container_;
  MediaAsset asset_;
  std::optional<std::string> error_;
  Gtk::Label* text_ = nullptr;
  Gtk::Button* button_ = nullptr;
  Gtk::Box* iconSlot_ = nullptr;
  Subscription settingsChanged_;
  Subscription storeChanged_;
};

}  // namespace tandrel
