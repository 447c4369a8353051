#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clipper/bulk_reels.h"
#include "controls/ui/shared_dialog.h"
#include "l10n/app_localizations.h"

namespace Gtk {
class Button;
class Entry;
class Label;
class TextView;
}  // namespace Gtk

namespace tandrel {

template <class T>
class LabeledDropdown;

// One reel of the bulk dialog: a header with the row's default name, the
// title field ("bulk-title-<i>") and the remove button, the quick clip text
// field ("bulk-text-<i>", monospace, three to eight lines) and the row's
// errors. Its border turns red while it has errors.
class BulkReelRow : public Gtk::Box {
 public:
  BulkReelRow(const AppLocalizations& texts, bool multiSource, std::function<void()> onChange);

  // The row's place: its field names, default name and proposed title.
  void setPlace(size_t index, const std::string& name, const std::string& proposedTitle);
  void setRemovable(bool removable);
  void setErrors(const std::vector<std::string>& errors);

  std::string title() const;
  std::string text() const;
  Gtk::Entry& titleField() { return *title_; }
  Gtk::TextView& textField() { return *text_; }
  Gtk::Button& removeButton() { return *remove_; }
  // The error texts shown under the row.
  std::vector<std::string> shownErrors() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Gtk::Label* name_;
  Gtk::Entry* title_;
  Gtk::Button* remove_;
  Gtk::TextView* text_;
  Gtk::Label* hint_;
  Gtk::Box* errors_;
  bool hasErrors_ = false;
};

// Bulk clipping by hand: one row per reel to create, validated together on
// submission. Row errors keep it open; a valid plan closes it and goes to
// onResult, which gets none for a dismissal. Deletes itself once answered.
class BulkReelDialog : public SharedDialog {
 public:
  BulkReelDialog(Gtk::Widget& context, std::vector<MediaAsset> sources, int existingReelCount,
                 DefaultReelName defaultName,
                 std::function<void(std::optional<BulkReelPlan>)> onResult);
  ~BulkReelDialog() override;

  const BulkReelDialogModel& model() const { return model_; }
  const std::vector<BulkReelRow*>& rows() const { return rows_; }
  Gtk::Button& addButton() { return *add_; }

 protected:
  bool confirmAllowed() override;
  void answered(bool confirmed) override;
  void on_show() override;

 private:
  BulkReelRow* makeRow();
  void addRow();
  void removeRow(BulkReelRow* row);
  // Places, remove buttons and errors of every row, and the create count.
  void refresh();
  void refreshCount();

  AppLocalizations texts_;
  BulkReelDialogModel model_;
  std::function<void(std::optional<BulkReelPlan>)> onResult_;
  std::optional<BulkReelPlan> plan_;
  Gtk::Box* rowBox_;
  Gtk::Button* add_;
  std::vector<BulkReelRow*> rows_;
  LabeledDropdown<std::string>* dropdown_ = nullptr;
};

// Shows the dialog over the context's window. Returns it; it deletes itself
// once answered.
BulkReelDialog* showBulkReelDialog(Gtk::Widget& context, std::vector<MediaAsset> sources,
                                   int existingReelCount, DefaultReelName defaultName,
                                   std::function<void(std::optional<BulkReelPlan>)> onResult);

}  // namespace tandrel
