#pragma once

#include <gtkmm/dialog.h>
#include <gtkmm/listbox.h>
#include <gtkmm/textview.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/open_source_notices.h"

namespace tandrel {

class Container;
class NoticeTextStore;

// The licence page: the names of every entry on the left, the selected
// entry's text on the right. Texts not read yet are read on a worker while
// the dialog is open; what was read stays for the next opening. Closing it
// while they load drops the result. Deletes itself when closed.
class LicencesDialog : public Gtk::Dialog {
 public:
  LicencesDialog(Gtk::Widget& context, tandrel::Container& container);
  ~LicencesDialog() override;

  std::vector<std::string> entryNames() const;
  int selectedIndex() const { return selected_; }
  void select(int index);
  // The text on the right ("Loading…" while the selected text is read).
  std::string shownText() const;
  bool loading() const { return loading_; }

 private:
  void showSelected();
  void closeAndDelete();

  std::shared_ptr<NoticeTextStore> store_;
  std::vector<OpenSourceNotice> notices_;
  std::vector<std::optional<std::string>> texts_;
  Gtk::ListBox list_;
  Gtk::TextView view_;
  int selected_ = -1;
  bool loading_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Opens the licence page over the context's window; returns the dialog.
LicencesDialog* showLicencesDialog(Gtk::Widget& context, tandrel::Container& container);

}  // namespace tandrel
