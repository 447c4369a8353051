#pragma once

#include <gtkmm/dialog.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "captions/caption_enums.h"
#include "core/cancel_token.h"

namespace Gtk {
class Box;
class Button;
class Entry;
class Label;
}  // namespace Gtk

namespace tandrel {

class Container;
class LinearProgress;
class MultiLineField;
class TimelineController;
template <class T>
class LabeledDropdown;
template <class T>
class SegmentedChoice;

// The value of the language list that stands for a typed language.
inline constexpr const char* kOtherTranslationLanguage = "__other__";

// The modal dialog that translates the open reel's captions: target
// language (the AI output languages, or one typed), display mode and
// glossary, then the translation with progress per batch. Errors show in
// the dialog; the cancel button stops a run and keeps the dialog open,
// closing the dialog stops it too. Only the run whose token the dialog
// still holds may touch it, so a stopped run that ends late changes
// nothing. On success the dialog closes and, when some lines kept their
// source words, their count shows in the message bar of the window it was
// opened from. Deletes itself after closing.
class CaptionTranslationDialog : public Gtk::Dialog {
 public:
  CaptionTranslationDialog(Gtk::Widget& context, tandrel::Container& container,
                           TimelineController& controller, std::function<void()> onClosed);
  ~CaptionTranslationDialog() override;

  // The chosen language, or the typed one trimmed for "__other__".
  std::string targetLanguage() const;
  void translate();
  bool busy() const { return token_.has_value(); }

  LabeledDropdown<std::string>& languageDropdown() { return *language_; }
  Gtk::Entry& otherLanguageField() { return *otherLanguage_; }
  SegmentedChoice<CaptionTranslationMode>& modeChoice() { return *mode_; }
  MultiLineField& glossaryField() { return *glossary_; }
  Gtk::Box& progressRows() { return *progressRows_; }
  Gtk::Label& progressText() { return *progressText_; }
  Gtk::Label& errorText() { return *errorText_; }
  Gtk::Button& cancelButton() { return *cancel_; }
  Gtk::Button& translateButton() { return *translate_; }
  const std::string& selectedLanguage() const { return selected_; }
  CaptionTranslationMode selectedMode() const { return selectedMode_; }

 private:
  void cancelOrClose();
  void close();
  void showState();
  void setProgress(std::optional<std::string> text);
  void setError(std::optional<std::string> text);
  // Whether the run is still the dialog's own.
  bool holds(uint64_t run) const { return token_ && run == run_; }

  tandrel::Container& container_;
  TimelineController& controller_;
  std::function<void()> onClosed_;
  std::string selected_;
  CaptionTranslationMode selectedMode_ = CaptionTranslationMode::bilingual;
  std::optional<CancelToken> token_;
  uint64_t run_ = 0;
  bool closed_ = false;

  LabeledDropdown<std::string>* language_;
  Gtk::Entry* otherLanguage_;
  SegmentedChoice<CaptionTranslationMode>* mode_;
  MultiLineField* glossary_;
  Gtk::Box* progressRows_;
  LinearProgress* progress_;
  Gtk::Label* progressText_;
  Gtk::Label* errorText_;
  Gtk::Button* cancel_;
  Gtk::Button* translate_;
};

// Shows the dialog for the controller over the context's window; onClosed
// runs once when it closes.
CaptionTranslationDialog* openCaptionTranslationDialog(Gtk::Widget& context,
                                                       tandrel::Container& container,
                                                       TimelineController& controller,
                                                       std::function<void()> onClosed = {});

}  // namespace tandrel
