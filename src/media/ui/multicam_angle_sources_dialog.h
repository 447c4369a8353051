#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "controls/ui/shared_dialog.h"
#include "core/db/row_records.h"

namespace Gtk {
class CheckButton;
}

namespace tandrel {

// Picks sources to add as camera angles. Confirm is enabled while at least
// one is ticked and answers the ticked ids.
class MulticamAngleSourcesDialog : public SharedDialog {
 public:
  MulticamAngleSourcesDialog(Gtk::Widget& context, const std::vector<MediaAsset>& sources,
                             std::function<void(std::optional<std::set<std::string>>)> onResult);
  ~MulticamAngleSourcesDialog() override;

  // The row of a source; null when not offered.
  Gtk::CheckButton* row(const std::string& assetId);

 protected:
  void answered(bool confirmed) override;

 private:
  std::set<std::string> chosen_;
  std::map<std::string, Gtk::CheckButton*> rows_;
  std::function<void(std::optional<std::set<std::string>>)> onResult_;
};

// The sources offered as further angles of a segment: those with a picture
// and a duration, the segment's own source left out.
std::vector<MediaAsset> angleSourceCandidates(const std::vector<MediaAsset>& sources,
                                              const std::string& segmentAssetId);

}  // namespace tandrel
