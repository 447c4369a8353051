/*
 * Asks for a target language, a mode and a glossary, then runs the caption translation while the
 * dialog stays open and shows its progress. A press on Translate first checks AI access, then
 * creates a cancel token and starts the run, whose callbacks report progress and the end. A
 * counter, run_, gives each press and each started run a new number, so late answers can be told
 * from current ones. Every way out leads to close(), which cancels a live run, reports to the
 * owner and schedules the deletion of the dialog.
 */
#include "editor/ui/captions/caption_translation_dialog.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <glibmm/main.h>
#include <initializer_list>

#include "ai/ai_access.h"
#include "ai/ai_providers.h"
#include "ai/reel_caption_translation.h"
#include "ai/reel_suggestion.h"
#include "captions/caption_track.h"
#include "captions/caption_translation.h"
#include "controls/brand_colors.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/multi_line_field.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/text_style.h"
#include "controls/ui/weak_widget.h"
#include "core/app_failure.h"
#include "core/main_loop.h"
#include "core/trim_white_space.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

constexpr int kTranslationDialogWidth = 380;

LabeledDropdown<std::string>::Options translationLanguageOptions() {
  LabeledDropdown<std::string>::Options options;
  for (const AiLanguageChoice& choice : aiLanguageChoices) {
    // "auto" is a choice in the shared language list but names no language, so it cannot be a
    // translation target.
    if (choice.value == "auto") continue;
    options.emplace_back(std::string(choice.value), std::string(choice.label));
  }
  options.emplace_back(kOtherTranslationLanguage, currentTexts().translationOtherLanguage());
  return options;
}

// The match is exact, including case. A stored language that fails it is shown through the "other"
// entry with its name in the text field, so it can be kept unchanged.
bool offeredTranslationLanguage(const std::string& value) {
  for (const AiLanguageChoice& choice : aiLanguageChoices) {
    if (choice.value != "auto" && choice.value == value) return true;
  }
  return false;
}

std::string joinedGlossary(const SharedList<std::string>& terms) {
  std::string joined;
  for (const std::string& term : terms) {
    if (!joined.empty()) joined += ", ";
    joined += term;
  }
  return joined;
}

}  // namespace

CaptionTranslationDialog::CaptionTranslationDialog(Gtk::Widget& context,
                                                   tandrel::Container& container,
                                                   TimelineController& controller,
                                                   std::function<void()> onClosed)
    : Gtk::Dialog(currentTexts().translateCaptions(), true),
      container_(container),
      controller_(controller),
      onClosed_(std::move(onClosed)) {
  set_name("caption-translation-dialog");
  get_style_context()->add_class("shared-dialog");
  if (auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel())) {
    set_transient_for(*window);
  }
  property_destroy_with_parent() = true;
  set_resizable(false);
  const auto& texts = currentTexts();
  const auto& translation = controller_.composition().captions.translation;
  std::string otherText;
  // A track without a translation starts at English; otherwise the dialog opens with the language,
  // mode and glossary used before.
  if (!translation) {
    selected_ = "English";
  } else if (offeredTranslationLanguage(translation->language)) {
    selected_ = translation->language;
  } else {
    selected_ = kOtherTranslationLanguage;
    otherText = translation->language;
  }
  if (translation) selectedMode_ = translation->mode;

  auto* area = get_content_area();
  area->set_spacing(12);
  area->set_border_width(20);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  column->set_size_request(kTranslationDialogWidth, -1);
  auto* title = Gtk::make_managed<Gtk::Label>(texts.translateCaptions());
  title->get_style_context()->add_class("dialog-title");
  title->set_xalign(0);
  column->pack_start(*title, Gtk::PACK_SHRINK);
  auto* description = Gtk::make_managed<Gtk::Label>(texts.translateCaptionsHint());
  description->get_style_context()->add_class("body-small");
  description->set_xalign(0);
  description->set_line_wrap(true);
  description->set_max_width_chars(1);
  column->pack_start(*description, Gtk::PACK_SHRINK);

  language_ = Gtk::make_managed<LabeledDropdown<std::string>>(
      texts.translationTargetLanguage(), selected_, translationLanguageOptions(),
      [this](const std::string& value) {
        selected_ = value;
        showState();
      });
  language_->set_name("caption-translation-language");
  column->pack_start(*language_, Gtk::PACK_SHRINK);
  otherLanguage_ = Gtk::make_managed<Gtk::Entry>();
  otherLanguage_->set_name("caption-translation-other");
  otherLanguage_->set_placeholder_text(texts.languageNameHint());
  otherLanguage_->set_text(otherText);
  // Kept out of show_all in openCaptionTranslationDialog(); showState() shows the entry only for
  // the "other" choice.
  otherLanguage_->set_no_show_all(true);
  column->pack_start(*otherLanguage_, Gtk::PACK_SHRINK);

  mode_ = Gtk::make_managed<SegmentedChoice<CaptionTranslationMode>>(
      std::vector<std::pair<CaptionTranslationMode, std::string>>{
          {CaptionTranslationMode::bilingual, texts.translationModeBilingual()},
          {CaptionTranslationMode::replace, texts.translationModeReplace()}},
      selectedMode_, [this](const CaptionTranslationMode& mode) {
        selectedMode_ = mode;
        mode_->select(mode);
      });
  mode_->set_name("caption-translation-mode");
  column->pack_start(*mode_, Gtk::PACK_SHRINK);

  auto* glossaryLabel = Gtk::make_managed<Gtk::Label>(texts.translationGlossary());
  glossaryLabel->set_xalign(0);
  styleLabel(*glossaryLabel, {.size = 12, .color = kSecondaryColor});
  column->pack_start(*glossaryLabel, Gtk::PACK_SHRINK);
  glossary_ = Gtk::make_managed<MultiLineField>(texts.translationGlossaryHint(), 3);
  glossary_->set_name("caption-translation-glossary");
  if (translation) glossary_->setText(joinedGlossary(translation->glossary));
  column->pack_start(*glossary_, Gtk::PACK_SHRINK);

  progressRows_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  // Hidden until setProgress() receives a text, even after the dialog's show_all.
  progressRows_->set_no_show_all(true);
  progress_ = Gtk::make_managed<LinearProgress>(kBrandAccent, std::nullopt);
  progressRows_->pack_start(*progress_, Gtk::PACK_SHRINK);
  progressText_ = Gtk::make_managed<Gtk::Label>();
  progressText_->set_name("caption-translation-progress");
  progressText_->set_xalign(0);
  styleLabel(*progressText_, {.size = 12, .color = kSecondaryColor});
  progressRows_->pack_start(*progressText_, Gtk::PACK_SHRINK);
  column->pack_start(*progressRows_, Gtk::PACK_SHRINK);

  errorText_ = Gtk::make_managed<Gtk::Label>();
  errorText_->set_name("caption-translation-error");
  errorText_->set_xalign(0);
  errorText_->set_line_wrap(true);
  errorText_->set_max_width_chars(1);
  styleLabel(*errorText_, {.size = 12, .color = kErrorColor});
  errorText_->set_no_show_all(true);
  column->pack_start(*errorText_, Gtk::PACK_SHRINK);
  area->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);

  cancel_ = add_button(texts.cancel(), Gtk::RESPONSE_CANCEL);
  cancel_->get_style_context()->add_class("flat");
  translate_ = Gtk::make_managed<Gtk::Button>();
  translate_->set_name("caption-translation-translate");
  auto* translateRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  translateRow->pack_start(*Gtk::make_managed<MaterialIcon>("translate", 16), Gtk::PACK_SHRINK);
  translateRow->pack_start(*Gtk::make_managed<Gtk::Label>(texts.translationTranslateButton()),
                           Gtk::PACK_SHRINK);
  translate_->add(*translateRow);
  translate_->get_style_context()->add_class("suggested-action");
  // Both buttons answer through the response signal, so a single handler decides what each of them
  // does. A response alone does not close the dialog, which lets it stay open during a run.
  add_action_widget(*translate_, Gtk::RESPONSE_ACCEPT);
  if (auto* actions = get_action_area()) {
    actions->set_border_width(12);
    actions->set_spacing(8);
  }
  signal_response().connect([this](int response) {
    runGuarded([this, response] {
      if (response == Gtk::RESPONSE_ACCEPT) {
        translate();
      } else if (response == Gtk::RESPONSE_CANCEL) {
        // Cancel during a run only stops the run. Other responses, such as the window's close
        // button, close the dialog even while it is busy.
        cancelOrClose();
      } else {
        close();
      }
    });
  });
  // Hidden without our close (its parent went away): a close all the same.
  signal_hide().connect([this] { runGuarded([this] { close(); }); });
  // Needed once before the first show, since the stored language may already call for the
  // free-text entry.
  showState();
}

CaptionTranslationDialog::~CaptionTranslationDialog() {
  // Closing while busy stops the run; its end then finds the dialog gone.
  if (token_) token_->cancel();
}

// Only typed names are trimmed, so an entry of nothing but spaces comes back empty, which
// translate() refuses.
std::string CaptionTranslationDialog::targetLanguage() const {
  if (selected_ == kOtherTranslationLanguage)
    return trimWhiteSpace(otherLanguage_->get_text().raw());
  return selected_;
}

// Brings the inputs in line with selected_ and busy(), so it must be called after either changes.
// The Cancel button is left out on purpose of the loop: it has to stay usable to stop a run.
void CaptionTranslationDialog::showState() {
  const bool idle = !busy();
  const bool other = selected_ == kOtherTranslationLanguage;
  if (otherLanguage_->get_visible() != other) otherLanguage_->set_visible(other);
  for (Gtk::Widget* input : std::initializer_list<Gtk::Widget*>{language_, otherLanguage_, mode_,
                                                                glossary_, translate_}) {
    input->set_sensitive(idle);
  }
}

// No text hides the rows. When they appear, their children are shown too, because show_all passed
// them over.
void CaptionTranslationDialog::setProgress(std::optional<std::string> text) {
  progressText_->set_text(text.value_or(""));
  if (progressRows_->get_visible() != text.has_value()) {
    progressRows_->set_visible(text.has_value());
    if (text) progressRows_->show_all_children();
  }
}

// An empty optional clears the message and gives its space back.
void CaptionTranslationDialog::setError(std::optional<std::string> text) {
  errorText_->set_text(text.value_or(""));
  errorText_->set_visible(text.has_value());
}

// Starts in two steps, because the access answer arrives through a callback. The dialog is not
// busy until that answer, so the button can be pressed again meanwhile. The language is the one
// chosen at the press; mode and glossary are read when the run starts.
void CaptionTranslationDialog::translate() {
  if (busy() || closed_) return;
  const std::string language = targetLanguage();
  const auto& texts = currentTexts();
  if (language.empty()) {
    setError(texts.languageNameHint());
    return;
  }
  const WeakWidget weak(*this);
  // Makes the latest press the only valid one. With run_ at 0, two quick presses get 1 and 2; the
  // answer for 1 is then dropped, and the answer for 2 starts the run as number 3.
  const uint64_t asked = ++run_;
  checkAiAccess(container_, [this, weak, asked, language](const AiAccess& access) {
    // Gone, closed, or another press answered first.
    if (weak.get() == nullptr || closed_ || busy() || asked != run_) return;
    if (!access.ok) {
      setError(access.message);
      return;
    }
    const CancelToken token;
    // Set before showState(), so that the inputs are disabled for the run. The same token goes to
    // the translation, so cancelling the member stops the work.
    token_ = token;
    const uint64_t run = ++run_;
    setError(std::nullopt);
    // A placeholder until the first real count is reported.
    setProgress(currentTexts().translatingProgress(0, 1));
    showState();
    translateReelCaptions(
        container_, controller_, access.client,
        {.language = language, .mode = selectedMode_, .glossaryText = glossary_->text()}, token,
        [this, weak, run](int done, int total) {
          if (weak.get() == nullptr || !holds(run)) return;
          setProgress(currentTexts().translatingProgress(done, total));
        },
        [this, weak, run] { return weak.get() != nullptr && !closed_ && holds(run); },
        [this, weak, run](Result<int> result) {
          if (weak.get() == nullptr || closed_ || !holds(run)) return;
          // Dropped before the state is shown again; otherwise the inputs would stay disabled
          // after the run.
          token_.reset();
          if (!result.ok()) {
            // Stays empty for a cancelled run, which then ends without an error text. The
            // exception is rethrown because that is how its type can be told apart.
            std::optional<std::string> message;
            try {
              std::rethrow_exception(result.error());
            } catch (const CancelledFailure&) {
            } catch (...) {
              message = userMessageOf(result.error());
            }
            setError(message);
            setProgress(std::nullopt);
            showState();
            return;
          }
          // The host and the count are taken before close(), which hides the dialog and runs the
          // owner's callback. The dialog object itself lives on until the main loop is idle.
          MessageBarHost* host = MessageBarHost::nearest(*this);
          const int untranslated = result.value();
          close();
          // The result counts the lines left untranslated, so a complete translation closes
          // without a message.
          if (host != nullptr && untranslated > 0) {
            host->showMessage({currentTexts().translationLinesKept(untranslated), false});
          }
        });
  });
}

void CaptionTranslationDialog::cancelOrClose() {
  if (!busy()) {
    close();
    return;
  }
  // Relies on busy() being true only while token_ is set. Giving up the token at once, without
  // waiting for the run to end, makes the inputs usable immediately.
  token_->cancel();
  token_.reset();
  setProgress(std::nullopt);
  showState();
}

void CaptionTranslationDialog::close() {
  if (closed_) return;
  // Set before hide(), because hiding emits the signal whose handler calls close() again. That
  // second call, or a later one, returns above, so onClosed_ runs once and one deletion is
  // scheduled.
  closed_ = true;
  if (token_) token_->cancel();
  token_.reset();
  hide();
  if (onClosed_) onClosed_();
  // Deleted from the main loop, outside the signal that runs now.
  Glib::signal_idle().connect_once([this] { delete this; });
}

CaptionTranslationDialog* openCaptionTranslationDialog(Gtk::Widget& context,
                                                       tandrel::Container& container,
                                                       TimelineController& controller,
                                                       std::function<void()> onClosed) {
  // The dialog owns itself: close() ends in its deletion, so the caller must not delete it or use
  // the returned pointer after onClosed has run.
  auto* dialog = new CaptionTranslationDialog(context, container, controller, std::move(onClosed));
  dialog->show_all();
  dialog->present();
  return dialog;
}

}  // namespace tandrel
