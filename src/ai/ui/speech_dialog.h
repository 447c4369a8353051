#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controls/ui/shared_dialog.h"
#include "core/db/row_records.h"

namespace Gtk {
class CheckButton;
class Entry;
class Label;
}  // namespace Gtk

namespace tandrel {

class Container;
class GeminiClient;
class LinearProgress;
class MultiLineField;
template <class T>
class LabeledDropdown;

// What the speech dialog ends with: the synthesized take, the spoken text
// (trimmed) and whether the text is also to be put on screen.
struct SpeechDialogResult {
  AudioLibraryRow take;
  std::string text;
  bool addText = true;
  bool operator==(const SpeechDialogResult&) const = default;
};

// Makes (or finds) the take of a text: the allowed client, trimmed style,
// trimmed text, voice name. Runs on a worker thread and may throw.
using SynthesizeSpeech = std::function<AudioLibraryRow(
    std::shared_ptr<const GeminiClient> client, const std::string& style, const std::string& text,
    const std::string& voice)>;

// Turns a text into a voice-over take with one of the prebuilt voices and an
// optional speaking style. Generate asks the AI access check (a refusal is
// shown inside the dialog), then runs the synthesis on a worker; success
// closes the dialog with its result, a failure shows its message and keeps
// what was entered. Close, Escape and the window's close button end it
// without a result; a synthesis that ends after that changes nothing.
class SpeechDialog : public SharedDialog {
 public:
  using OnResult = std::function<void(std::optional<SpeechDialogResult>)>;
  SpeechDialog(Gtk::Widget& context, tandrel::Container& container, SynthesizeSpeech synthesize,
               OnResult onResult);
  ~SpeechDialog() override;

  MultiLineField& textField() { return *text_; }
  Gtk::Entry& styleField() { return *style_; }
  LabeledDropdown<std::string>& voiceChoice() { return *voiceChoice_; }
  Gtk::CheckButton& addTextCheck() { return *addText_; }
  LinearProgress& progress() { return *progress_; }
  Gtk::Label& errorLabel() { return *error_; }
  Gtk::Button& generateButton() { return confirmButton(); }
  Gtk::Button& closeButton() { return cancelButton(); }

  const std::string& voice() const { return voice_; }
  bool addText() const { return addTextFlag_; }
  bool loading() const { return loading_; }
  const std::optional<std::string>& error() const { return errorText_; }

  void generate();

 protected:
  bool confirmAllowed() override;
  void answered(bool confirmed) override;

 private:
  void update();

  tandrel::Container& container_;
  SynthesizeSpeech synthesize_;
  OnResult onResult_;
  // Let go when the dialog answers: a synthesis ending later finds it gone.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  std::string voice_;
  bool addTextFlag_ = true;
  bool loading_ = false;
  bool accessPending_ = false;
  std::optional<std::string> errorText_;
  std::optional<SpeechDialogResult> result_;
  MultiLineField* text_;
  LabeledDropdown<std::string>* voiceChoice_;
  Gtk::Entry* style_;
  Gtk::CheckButton* addText_;
  LinearProgress* progress_;
  Gtk::Label* error_;
};

// Opens the dialog modal over the context's window; onResult is called once,
// with none when the dialog closes without a take. The dialog deletes itself.
SpeechDialog* showSpeechDialog(Gtk::Widget& context, tandrel::Container& container,
                               SynthesizeSpeech synthesize, SpeechDialog::OnResult onResult);

}  // namespace tandrel
