#pragma once

#include <gtkmm/checkbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textview.h>

#include <memory>
#include <string>

#include "controls/ui/shared_dialog.h"
#include "controls/ui/weak_widget.h"

namespace tandrel {

class Container;

// The kinds of feedback, in menu order.
enum class FeedbackCategory { bug, feature, question, other };

// The value name the request carries: "bug", "feature", "question", "other".
std::string feedbackCategoryName(FeedbackCategory category);

// Sends a message of one kind to the cloud service, optionally with the
// diagnostics report; stays open with the texts and an error line when the
// send fails. Deletes itself when closed.
class FeedbackDialog : public SharedDialog {
 public:
  static constexpr int kMaxWidth = 520;
  static constexpr int kSubjectLimit = 120;
  static constexpr int kDescriptionLimit = 5000;

  FeedbackDialog(Gtk::Widget& context, tandrel::Container& container, FeedbackCategory category);
  ~FeedbackDialog() override;

  void setCategory(FeedbackCategory category);
  FeedbackCategory category() const { return category_; }
  Gtk::Entry& subject() { return subject_; }
  Gtk::TextView& description() { return description_; }
  Gtk::CheckButton& includeDiagnostics() { return diagnostics_; }
  std::string errorText() const { return error_.get_visible() ? error_.get_text() : ""; }
  bool sending() const { return sending_; }
  // The ring shown on the send button while sending.
  const Gtk::Spinner& sendRing() const { return sendRing_; }

 protected:
  bool confirmAllowed() override;
  void answered(bool confirmed) override;

 private:
  bool validate();
  void send();
  void setSending(bool sending);

  tandrel::Container& container_;
  WeakWidget context_;
  FeedbackCategory category_;
  // The kinds' menu: value name, icon name, label.
  struct KindColumns : Gtk::TreeModelColumnRecord {
    KindColumns() {
      add(name);
      add(icon);
      add(label);
    }
    Gtk::TreeModelColumn<Glib::ustring> name;
    Gtk::TreeModelColumn<Glib::ustring> icon;
    Gtk::TreeModelColumn<Glib::ustring> label;
  };
  KindColumns kindColumns_;
  Glib::RefPtr<Gtk::ListStore> kindModel_;
  Gtk::ComboBox kinds_;
  Gtk::Widget* sendIcon_ = nullptr;
  Gtk::Spinner sendRing_;
  Gtk::Entry subject_;
  Gtk::Label subjectRequired_;
  Gtk::TextView description_;
  Gtk::Label descriptionRequired_;
  Gtk::CheckButton diagnostics_;
  Gtk::Label error_;
  bool sending_ = false;
  bool sent_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Shows the feedback dialog over the context (kind feature unless given).
FeedbackDialog* showFeedbackDialog(Gtk::Widget& context, Container& container,
                                   FeedbackCategory category = FeedbackCategory::feature);

}  // namespace tandrel
