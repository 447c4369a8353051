/*
 * Lets the user tick media sources and reports the ticked ids. Each check button adds its id to
 * chosen_ or removes it, and that set decides both whether confirm is enabled and what answered
 * passes on. angleSourceCandidates is a separate filter over a list of sources and keeps their
 * order.
 */
#include "media/ui/multicam_angle_sources_dialog.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <utility>

#include "l10n/app_localizations.h"

namespace tandrel {

MulticamAngleSourcesDialog::MulticamAngleSourcesDialog(
    Gtk::Widget& context, const std::vector<MediaAsset>& sources,
    std::function<void(std::optional<std::set<std::string>>)> onResult)
    : SharedDialog(context, AppLocalizations::of(context).multicamOtherCamerasTitle(),
                   AppLocalizations::of(context).add(), false),
      onResult_(std::move(onResult)) {
  set_name("multicam-angle-sources-dialog");
  set_size_request(360, -1);
  const auto texts = AppLocalizations::of(context);
  if (sources.empty()) {
    auto* none = Gtk::make_managed<Gtk::Label>(texts.multicamImportCamerasFirst());
    none->set_line_wrap(true);
    none->set_xalign(0);
    body().pack_start(*none, Gtk::PACK_SHRINK);
  } else {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(360);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    for (const auto& source : sources) {
      auto* row = Gtk::make_managed<Gtk::CheckButton>(source.title);
      // The id is copied because source refers into the caller's vector, which need not outlive
      // the dialog.
      row->signal_toggled().connect([this, row, id = source.id] {
        if (row->get_active()) {
          chosen_.insert(id);
        } else {
          chosen_.erase(id);
        }
        confirmButton().set_sensitive(!chosen_.empty());
      });
      rows_[source.id] = row;
      list->pack_start(*row, Gtk::PACK_SHRINK);
    }
    scroller->add(*list);
    body().pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  }
  // Nothing is ticked yet and no toggle has fired, so the button has to be disabled here; with no
  // sources it stays that way.
  confirmButton().set_sensitive(false);
  body().show_all();
}

// Called here and not left to the base destructor, where virtual calls no longer reach this class
// and onResult_ is already destroyed.
MulticamAngleSourcesDialog::~MulticamAngleSourcesDialog() { answerIfOpen(); }

Gtk::CheckButton* MulticamAngleSourcesDialog::row(const std::string& assetId) {
  const auto it = rows_.find(assetId);
  return it == rows_.end() ? nullptr : it->second;
}

void MulticamAngleSourcesDialog::answered(bool confirmed) {
  // Taking the callback out first means a second call finds it empty and returns.
  auto done = std::exchange(onResult_, nullptr);
  if (!done) return;
  if (confirmed && !chosen_.empty()) return done(chosen_);
  done(std::nullopt);
}

std::vector<MediaAsset> angleSourceCandidates(const std::vector<MediaAsset>& sources,
                                              const std::string& segmentAssetId) {
  std::vector<MediaAsset> out;
  for (const auto& source : sources) {
    // A missing width counts as 0, so a source without one is left out just like one with no
    // duration.
    if (source.id != segmentAssetId && source.width.value_or(0) >= 1 && source.durationMs >= 1) {
      out.push_back(source);
    }
  }
  return out;
}

}  // namespace tandrel
