#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include "clipper/clipper_reframe.h"
#include "l10n/app_localizations.h"

namespace tandrel {

class ClipperScreenModel;
class MaterialIcon;

// The reel panel's row for the face modes: a face icon (green once every
// segment is ready), how far the face analysis is, the button that gives a
// hand-placed selected segment back to the plan, the face-pan switch and
// the analyse-again button (only while idle with segments left). Hidden in
// the other modes; updated in place.
class ReframeStatusRow : public Gtk::Box {
 public:
  ReframeStatusRow(ClipperScreenModel& model, const AppLocalizations& texts);

  void update(unsigned parts);

  const ReframeStatus& status() const { return status_; }
  const MaterialIcon& icon() const { return *icon_; }
  const Gtk::Label& text() const { return text_; }
  Gtk::Button& followFacesButton() { return followFaces_; }
  Gtk::Switch& facePanSwitch() { return facePan_; }
  const Gtk::EventBox& facePanTooltip() const { return facePanBox_; }
  Gtk::Button& analyseAgainButton() { return again_; }

 private:
  void show();

  ClipperScreenModel& model_;
  AppLocalizations texts_;
  ReframeStatus status_;
  bool updating_ = false;
  MaterialIcon* icon_;
  Gtk::Label text_;
  Gtk::Button followFaces_;
  Gtk::EventBox facePanBox_;
  Gtk::Switch facePan_;
  Gtk::Button again_;
};

}  // namespace tandrel
