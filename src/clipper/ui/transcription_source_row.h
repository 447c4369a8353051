#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

#include "clipper/transcription_source_row_model.h"
#include "core/db/row_records.h"
#include "core/subscription.h"
#include "l10n/app_localizations.h"

namespace Gtk {
class CheckButton;
class Label;
}  // namespace Gtk

namespace tandrel {

class Container;
class LinearProgress;

// One source of the AI clipping page: a check box with the source's title and
// transcript state, and while ticked without a transcript either the running
// transcription's progress or the notice that gets the transcript. Follows
// the job queue; every change updates the row in place. Main thread only.
class TranscriptionSourceRow : public Gtk::Box {
 public:
  struct Props {
    // The title as shown (numbered when the page numbers its sources).
    std::string title;
    MediaAsset asset;
    bool hasTranscript = false;
    bool selected = false;
  };
  // onChanged hears the user's ticks, not those of update(). The texts are
  // those of the row's view.
  TranscriptionSourceRow(tandrel::Container& container, const AppLocalizations& texts, Props props,
                         std::function<void(bool selected)> onChanged);

  void update(Props props);
  const Props& props() const { return props_; }

 private:
  void refresh();

  tandrel::Container& container_;
  AppLocalizations texts_;
  Props props_;
  std::function<void(bool)> onChanged_;
  Gtk::CheckButton* check_ = nullptr;
  Gtk::Label* title_ = nullptr;
  Gtk::Label* subtitle_ = nullptr;
  Gtk::Box* block_ = nullptr;
  TranscriptionSourceRowModel::Block shownBlock_ = TranscriptionSourceRowModel::Block::none;
  std::optional<std::string> shownError_;
  LinearProgress* progress_ = nullptr;
  Gtk::Label* progressLine_ = nullptr;
  bool updating_ = false;
  Subscription queueChanged_;
};

}  // namespace tandrel
