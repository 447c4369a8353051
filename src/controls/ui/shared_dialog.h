#pragma once

#include <gtkmm/dialog.h>

#include <functional>
#include <string>

namespace Gtk {
class Box;
class Button;
}  // namespace Gtk

namespace tandrel {

// The frame of the application's small modal dialogs: the title inside the
// dialog, a body area, and a row of a cancel text button and a filled
// confirm button. Escape, the window's close button and cancel answer "no";
// only the confirm button (or accept()) answers "yes". The dialog deletes
// itself after answering; the answer is given exactly once.
class SharedDialog : public Gtk::Dialog {
 public:
  // Calls answered(true) for confirm and answered(false) for anything else.
  SharedDialog(Gtk::Widget& context, const std::string& title, const std::string& confirmLabel,
               bool destructive);
  ~SharedDialog() override;

  Gtk::Button& confirmButton() { return *confirm_; }
  Gtk::Button& cancelButton() { return *cancel_; }
  // Close with "yes" or with "no".
  void accept();
  void dismiss();

 protected:
  Gtk::Box& body() { return *body_; }
  // Puts a widget before the title, on its line.
  void setTitleIcon(Gtk::Widget& icon);
  // A text button between cancel and confirm for a third answer: it answers
  // "no", and secondaryChosen() tells it apart from a cancel.
  Gtk::Button& addSecondaryButton(const std::string& label);
  bool secondaryChosen() const { return secondaryChosen_; }
  // Asked when confirm is pressed: false keeps the dialog open without an
  // answer (a form showing what is wrong with it).
  virtual bool confirmAllowed() { return true; }
  // Asked when cancel, Escape or the close button would answer "no": false
  // keeps the dialog open without an answer (a dialog busy with work that
  // cancel stops first).
  virtual bool dismissAllowed() { return true; }
  // Called once with the answer; the dialog is deleted after it returns.
  virtual void answered(bool confirmed) = 0;
  // Subclasses call this in their destructor when the dialog may be
  // destroyed before answering (its parent went away): answers "no".
  void answerIfOpen();

 private:
  void onResponse(int response);

  Gtk::Box* titleRow_;
  Gtk::Box* body_;
  Gtk::Button* cancel_;
  Gtk::Button* confirm_;
  bool open_ = true;
  bool secondaryChosen_ = false;
};

}  // namespace tandrel
