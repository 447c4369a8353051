#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <gtkmm/button.h>
#include <optional>
#include <string>
#include <vector>

#include "clipper/quick_clip_text.h"
#include "l10n/app_localizations.h"

namespace tandrel {

class AccentButton;
class ClipperScreenModel;
template <class T>
class LabeledDropdown;

// The quick clip box of the clipping screen's segments tab: with two or
// more analysed sources the source for lines without "@n", the text of one
// segment per line (monospace, four to eight lines high, an example as
// hint), one error line per rejected line of the last parse, and the
// replace and append buttons. The text lives in the screen's model; the
// box writes every edit there and shows what the model writes back.
class QuickClipBox : public Gtk::Box {
 public:
  QuickClipBox(ClipperScreenModel& model, const AppLocalizations& texts);

  void update(unsigned parts);

  // None with fewer than two analysed sources.
  LabeledDropdown<std::string>* sourceDropdown() const { return dropdown_; }
  Gtk::TextView& textView() { return view_; }
  std::string text() const;
  const Gtk::Label& fieldLabel() const { return label_; }
  const Gtk::Label& hint() const { return hint_; }
  std::vector<std::string> errorTexts() const;
  Gtk::Button& replaceButton() { return replace_; }
  AccentButton& appendButton() { return *append_; }

 private:
  void showSources();
  void showText();
  void showErrors();

  ClipperScreenModel& model_;
  AppLocalizations texts_;
  bool updating_ = false;
  LabeledDropdown<std::string>* dropdown_ = nullptr;
  std::vector<SourceMenuItem> items_;
  Gtk::Label label_;
  Gtk::Overlay field_;
  Gtk::ScrolledWindow scroller_;
  Gtk::TextView view_;
  Gtk::Label hint_;
  Gtk::Box errors_{Gtk::ORIENTATION_VERTICAL, 2};
  std::vector<QuickClipError> shownErrors_;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button replace_;
  AccentButton* append_;
  std::optional<bool> several_;
};

// The box's hint: three example lines, the third naming source 2 when there
// are several sources.
std::string quickClipExample(bool severalSources);

}  // namespace tandrel
