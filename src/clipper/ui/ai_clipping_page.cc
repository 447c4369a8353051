/*
 * Builds the dialog that turns transcripts into reel suggestions and keeps its widgets in step
 * with an AiClippingModel. User input goes into the model, whose changed hook runs refresh(); that
 * reads the state again and updates the sources, costs, warnings, visible stack page, buttons and
 * cards. Source rows and cards are matched by id or key instead of being rebuilt, so existing
 * widgets survive a refresh. The model's close hook leads to closePage(), which hides the dialog
 * and deletes it from the idle loop.
 */
#include "clipper/ui/ai_clipping_page.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <cmath>

#include "ai/ai_providers.h"
#include "ai/reel_from_suggestion.h"
#include "clipper/ui/suggestion_card.h"
#include "clipper/ui/transcription_source_row.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/multi_line_field.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/spin_while_mapped.h"
#include "controls/ui/weak_widget.h"
#include "core/app_failure.h"
#include "core/container.h"
#include "core/formatting.h"
#include "core/main_loop.h"
#include "core/media_kind.h"
#include "core/reel_repository.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/enum_labels.h"
#include "media/project_providers.h"
#include "preview/preview_player.h"
#include "preview/task.h"
#include "preview/ui/player_video_view.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {

namespace {

// Target lengths in seconds. 0 stands for any duration, and 180 is labelled as 3 minutes while 60
// and 90 stay in seconds.
constexpr int kTargets[] = {15, 30, 45, 60, 90, 180, 0};
constexpr ClipStyle kStyles[] = {ClipStyle::edukasi, ClipStyle::lucu, ClipStyle::motivasi,
                                 ClipStyle::cerita, ClipStyle::kontroversial};

// Prefers the localized label and falls back to the built-in one when there is no translation for
// the enum's name.
std::string styleLabel(ClipStyle style) {
  if (auto label = localizedEnumLabel("ClipStyle", nameOf(style))) return *label;
  return std::string(clipStyleLabel(style));
}

// The label is managed, so the container it is packed into takes over its lifetime.
Gtk::Label* leftLabel(const std::string& text, const char* cssClass = nullptr) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  if (cssClass) label->get_style_context()->add_class(cssClass);
  return label;
}

// Without a text the label is just hidden. The text is escaped because it is set as markup: an
// error message containing < or & would otherwise be parsed as tags. The colour is inserted as it
// is, so callers pass a constant.
void setColoredText(Gtk::Label& label, const std::optional<std::string>& text, const char* color) {
  label.set_visible(text.has_value());
  if (!text) return;
  label.set_markup(std::string("<span foreground=\"") + color + "\">" +
                   Glib::Markup::escape_text(*text) + "</span>");
}

// The dialog's button row gives its buttons their smallest width: their
// labels show whole instead of ellipsized.
void showWholeLabels(Gtk::Widget& widget) {
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) label->set_ellipsize(Pango::ELLIPSIZE_NONE);
  // Walks the whole widget tree, since a label can be nested in boxes inside the button.
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) showWholeLabels(*child);
  }
}

// Keeps the player alive until its disposal has finished.
Task<void> disposeHeld(std::shared_ptr<PreviewPlayer> player) { co_await player->dispose(); }

}  // namespace

// The model and its hooks come first, because the controls take their initial values from it. The
// three stack pages follow, then the subscriptions, and last the first refresh(). The context
// supplies the texts and the parent window during construction and is held weakly afterwards.
AiClippingPage::AiClippingPage(Gtk::Widget& context, tandrel::Container& container,
                               std::string projectId, const std::optional<std::string>& sourceId,
                               UseSuggestion onUse,
                               std::function<void(const std::string&)> openReel)
    : container_(container), projectId_(std::move(projectId)) {
  const auto texts = AppLocalizations::of(context);
  // Decided before onUse is moved into the hooks below, since a moved-from function no longer
  // tells whether it was set.
  const AiClippingMode mode = onUse ? AiClippingMode::clippingScreen : AiClippingMode::standalone;
  auto transcripts = container.read(transcriptRepositoryProvider);
  auto service = container.read(aiServiceProvider);
  std::shared_ptr<const ReelRepository> reels = container.read(reelRepositoryProvider);
  // The functions through which the model reaches storage and the AI service. Two of them capture
  // the container by reference, so it has to outlive the model. usePro reads the setting on each
  // call, so a change made while the page is open takes effect.
  AiClippingServices services{
      .checkAccess =
          [&container](std::function<void(AiAccess)> done) {
            checkAiAccess(container, std::move(done));
          },
      .loadTranscripts =
          [transcripts](const std::vector<MediaAsset>& sources) {
            return selectedSourceTranscripts(*transcripts, sources);
          },
      .suggest =
          [service](const GeminiClient& client, const MediaAsset& asset, const CancelToken& cancel,
                    const std::function<void(int, int)>& progress,
                    const ReelSuggestionRequest& request, const Transcript& transcript,
                    bool usePro) {
            return service->suggestReels(client, asset, cancel, progress, request, transcript,
                                         usePro);
          },
      .estimate =
          [service](const GeminiClient& client, const Transcript& transcript,
                    const ReelSuggestionRequest& request, bool usePro) {
            return service->estimateSuggestionCost(client, transcript, request, usePro);
          },
      .usePro = [&container] { return container.read(settingsProvider).geminiUsePro; },
      .createReel =
          [reels, projectId = projectId_](const MediaAsset& asset, const ReelSuggestion& s) {
            return createReelFromSuggestion(*reels, projectId, asset, s);
          },
  };
  model_ = std::make_shared<AiClippingModel>(mode, sourceId, std::move(services));
  model_->setHooks({
      .changed = [this] { refresh(); },
      .close = [this] { closePage(); },
      .openReel = std::move(openReel),
      .message =
          [weak = std::make_shared<WeakWidget>(context)](const std::string& text) {
            // The widget that opened the page may be gone when a message arrives; the message is
            // then dropped.
            if (Gtk::Widget* shown = weak->get()) showMessageSnackBar(*shown, text);
          },
      .use = std::move(onUse),
  });

  set_modal(true);
  // get_toplevel() returns a plain widget when the context is not inside a window, and the dialog
  // then gets no parent.
  if (auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel())) set_transient_for(*window);
  set_title(mode == AiClippingMode::standalone ? texts.aiMakeReels() : texts.aiFillReel());

  auto* content = get_content_area();
  auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  titleRow->pack_start(*Gtk::make_managed<MaterialIcon>("auto_awesome", 22), false, false);
  auto* title = Gtk::make_managed<Gtk::Label>();
  // The bold title is set as markup, so a title containing & has to be escaped first.
  title->set_markup("<b>" + Glib::Markup::escape_text(get_title()) + "</b>");
  titleRow->pack_start(*title, false, false);
  cost_ = Gtk::make_managed<Gtk::Label>();
  // Keeps the closing show_all() of the constructor from revealing an empty label; refresh()
  // decides when it shows.
  cost_->set_no_show_all(true);
  titleRow->pack_end(*cost_, false, false);
  titleRow->set_border_width(8);
  content->pack_start(*titleRow, false, false);

  stack_ = Gtk::make_managed<Gtk::Stack>();
  stack_->set_size_request(760, 600);
  content->pack_start(*stack_, true, true);

  // Settings.
  auto* paramsScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  auto* params = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  params->set_border_width(12);
  paramsScroll->add(*params);
  sourceList_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  noSources_ = leftLabel(texts.aiProjectHasNoVideos());
  sourceHeading_ = leftLabel(texts.aiSource());
  sourceHint_ = leftLabel(mode == AiClippingMode::standalone ? texts.aiReelsPerSourceHint()
                                                             : texts.aiPickSourceForReel(),
                          "dim-label");
  // These three labels stay in front of the source rows and are the reason syncSources() starts at
  // position 3. They are packed even while hidden, so that offset holds with and without sources.
  for (auto* label : {noSources_, sourceHeading_, sourceHint_}) {
    label->set_no_show_all(true);
    sourceList_->pack_start(*label, false, false);
  }
  params->pack_start(*sourceList_, false, false);

  countLabel_ = leftLabel(texts.aiReelsPerSource(model_->count()));
  params->pack_start(*countLabel_, false, false);
  // The clipping screen gets no slider, so countScale_ stays null there and has to be checked
  // before use.
  if (mode == AiClippingMode::standalone) {
    countScale_ = Gtk::make_managed<Gtk::Scale>(Gtk::ORIENTATION_HORIZONTAL);
    countScale_->set_range(1, 10);
    countScale_->set_increments(1, 1);
    countScale_->set_digits(0);
    countScale_->set_draw_value(false);
    countScale_->set_value(model_->count());
    countScale_->signal_value_changed().connect([this] {
      // refresh() moves the slider too. The flag keeps that from being taken as user input and
      // from starting a refresh inside a refresh.
      if (updating_) return;
      // Rounds to the nearest whole count: a slider value of 2.9999 gives 3, where a plain cast
      // would give 2.
      model_->setCount(static_cast<int>(std::lround(countScale_->get_value())));
      refresh();
    });
    params->pack_start(*countScale_, false, false);
  }

  params->pack_start(*leftLabel(texts.aiTargetDuration()), false, false);
  std::vector<std::pair<int, std::string>> targets;
  for (const int seconds : kTargets) {
    targets.emplace_back(seconds, seconds == 0     ? texts.aiDurationAny()
                                  : seconds == 180 ? texts.aiDurationMinutes(3)
                                                   : texts.aiDurationSeconds(seconds));
  }
  target_ = Gtk::make_managed<SegmentedChoice<int>>(targets, model_->settings().targetSeconds,
                                                    [this](const int& seconds) {
                                                      // The segment is selected here as well, because
                                                      // refresh() does not touch this control.
                                                      model_->setTargetSeconds(seconds);
                                                      target_->select(seconds);
                                                    });
  params->pack_start(*target_, false, false);

  auto* choices = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* styleBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  styleBox->pack_start(*leftLabel(texts.style()), false, false);
  style_ = Gtk::make_managed<Gtk::ComboBoxText>();
  for (const ClipStyle style : kStyles)
    style_->append(std::string(nameOf(style)), styleLabel(style));
  // Set before the signal is connected, so the initial choice is not written back to the model.
  style_->set_active_id(std::string(nameOf(model_->settings().style)));
  style_->signal_changed().connect([this] {
    // Turns the active id back into the enum through the same nameOf() that filled the list. An id
    // without a match leaves the model's style as it is.
    for (const ClipStyle style : kStyles) {
      if (style_->get_active_id() == std::string(nameOf(style))) model_->setStyle(style);
    }
  });
  styleBox->pack_start(*style_, false, false);
  choices->pack_start(*styleBox, true, true);
  auto* languageBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  languageBox->pack_start(*leftLabel(texts.aiOutputLanguage()), false, false);
  language_ = Gtk::make_managed<Gtk::ComboBoxText>();
  for (const AiLanguageChoice& choice : aiLanguageChoices) {
    language_->append(std::string(choice.value), aiLanguageChoiceLabel(choice));
  }
  language_->set_active_id(model_->settings().language);
  language_->signal_changed().connect([this] {
    // The id is empty when no entry is active; the model then keeps its language.
    if (const auto id = language_->get_active_id(); !id.empty()) model_->setLanguage(id);
  });
  languageBox->pack_start(*language_, false, false);
  choices->pack_start(*languageBox, true, true);
  params->pack_start(*choices, false, false);

  params->pack_start(*leftLabel(texts.aiNicheOptional()), false, false);
  niche_ = Gtk::make_managed<MultiLineField>(texts.aiNicheExamples(), 2);
  // Text flows one way, from the field to the model. refresh() does not write it back, so a
  // refresh while the user types leaves the text and the cursor alone.
  niche_->setOnChanged([this](const std::string& text) { model_->setNiche(text); });
  params->pack_start(*niche_, false, false);
  params->pack_start(*leftLabel(texts.extraInstructionsLabel()), false, false);
  instructions_ = Gtk::make_managed<MultiLineField>(texts.extraInstructionsHint(), 4);
  instructions_->setOnChanged([this](const std::string& text) { model_->setInstructions(text); });
  params->pack_start(*instructions_, false, false);

  estimate_ = leftLabel("");
  warning_ = leftLabel("");
  error_ = leftLabel("");
  // Hidden until refresh() finds a text for them, like the cost label in the title row.
  for (auto* label : {estimate_, warning_, error_}) {
    label->set_no_show_all(true);
    params->pack_start(*label, false, false);
  }
  params->pack_start(*leftLabel(texts.aiClippingDataNote(), "dim-label"), false, false);
  stack_->add(*paramsScroll, "params");

  // Running.
  auto* running = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  running->set_valign(Gtk::ALIGN_CENTER);
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->set_size_request(32, 32);
  spinWhileMapped(*spinner);
  running->pack_start(*spinner, false, false);
  progress_ = Gtk::make_managed<Gtk::Label>(texts.aiReadingTranscript());
  progress_->set_justify(Gtk::JUSTIFY_CENTER);
  running->pack_start(*progress_, false, false);
  stack_->add(*running, "running");

  // Results.
  auto* results = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  playerSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  results->pack_start(*playerSlot_, false, false);
  auto* cardScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  cardList_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  cardList_->set_border_width(8);
  cardScroll->add(*cardList_);
  // Shown with the first result (the empty state takes its place).
  cardScroll->show_all();
  // Has to come after show_all(): a widget with this flag ignores that call, and its children
  // would then stay hidden even once it is shown itself.
  cardScroll->set_no_show_all(true);
  cardScroll->hide();
  cardScroll_ = cardScroll;
  results->pack_start(*cardScroll, true, true);
  empty_ = Gtk::make_managed<EmptyStateView>("search_off", texts.allCandidatesHandled(), "");
  // Its own parts show with it.
  empty_->show_all();
  empty_->set_no_show_all(true);
  empty_->hide();
  results->pack_start(*empty_, true, true);
  stack_->add(*results, "results");

  // The assets and the transcribed ids arrive separately and in either order, so each callback
  // stores its own part and hands both to the model. A failed result is ignored, which keeps the
  // last good list on screen. The widgets used by syncSources() exist by now, so a value delivered
  // during listen() finds them.
  assets_ = container.read(projectAssetsProvider(projectId_))
                ->listen([this](const Result<std::vector<MediaAsset>>& result) {
                  if (!result.ok()) return;
                  assetList_ = result.value();
                  model_->setSources(assetList_, transcribedIds_);
                  syncSources();
                });
  transcribed_ = container.read(transcribedAssetIdsProvider(projectId_))
                     ->listen([this](const Result<std::set<std::string>>& result) {
                       if (!result.ok()) return;
                       transcribedIds_ = result.value();
                       model_->setSources(assetList_, transcribedIds_);
                       syncSources();
                     });
  // Reveals everything except the widgets flagged with no_show_all; the two calls after it set the
  // visibility of those.
  content->show_all();
  syncSources();
  refresh();
}

AiClippingPage::~AiClippingPage() {
  // Closes the model while the page's members still exist, because its hooks capture this.
  model_->close();
  // Disposal can outlast the page: detach() lets the coroutine run on, and its own shared pointer
  // holds the player meanwhile.
  if (player_) detach(disposeHeld(player_));
}

// Escape and the window's close button arrive here as RESPONSE_DELETE_EVENT. The request goes to
// the model instead of straight to closePage(), so that a run ends together with the page. The
// buttons of the action area are packed by hand and emit no response; their handlers call the
// model themselves.
void AiClippingPage::on_response(int responseId) {
  if (responseId == Gtk::RESPONSE_DELETE_EVENT || responseId == Gtk::RESPONSE_CLOSE) {
    model_->close();
  }
}

// The flag admits one call only, since a second idle callback would delete the page twice. It also
// turns refresh() into a no-op for the time between hiding and deletion. Deleting itself requires
// that the page was created with new, as openAiClipping() does.
void AiClippingPage::closePage() {
  if (closed_) return;
  closed_ = true;
  hide();
  // Deleted once the current signal has returned.
  Glib::signal_idle().connect_once([this] { delete this; });
}

// Brings the rows in line with the model's sources: rows of vanished assets go first, then each
// remaining source gets a new or updated row and its place in the order. It can run repeatedly
// without effect when nothing has changed, which matters because both subscriptions and each
// refresh() call it.
void AiClippingPage::syncSources() {
  const auto& sources = model_->sources();
  noSources_->set_visible(sources.empty());
  sourceHeading_->set_visible(!sources.empty());
  sourceHint_->set_visible(!sources.empty());
  std::set<std::string> ids;
  for (const MediaAsset& asset : sources) ids.insert(asset.id);
  // The iterator advances by hand because erase() invalidates the current one and returns the
  // next.
  for (auto it = sourceRows_.begin(); it != sourceRows_.end();) {
    if (ids.contains(it->first)) {
      ++it;
      continue;
    }
    sourceList_->remove(*it->second);
    // In gtkmm a managed widget survives remove(), so it is deleted explicitly. Its map entry goes
    // right after, leaving no dangling pointer behind.
    delete it->second;
    it = sourceRows_.erase(it);
  }
  // Rows follow the header labels, in the model's order; a kept row only
  // takes its new state.
  int position = 3;
  for (const MediaAsset& asset : sources) {
    TranscriptionSourceRow::Props props{
        .title = model_->sourceNumberLabel(asset).value_or(displayTitle(asset)),
        .asset = asset,
        .hasTranscript = model_->isTranscribed(asset.id),
        .selected = model_->isSelected(asset.id)};
    auto found = sourceRows_.find(asset.id);
    if (found == sourceRows_.end()) {
      // The tick callback keeps its own copy of the id, because asset refers into the model's
      // list, which a later setSources() may replace.
      auto* row = Gtk::make_managed<TranscriptionSourceRow>(
          container_, AppLocalizations::of(*this), std::move(props),
          [this, id = asset.id](bool selected) { model_->setTicked(id, selected); });
      sourceList_->pack_start(*row, false, false);
      // The constructor's show_all() does not reach rows added later. show() reveals just the row
      // itself and leaves the visibility of its inner parts to the row.
      row->show();
      found = sourceRows_.emplace(asset.id, row).first;
    } else {
      found->second->update(std::move(props));
    }
    // The first source goes to child 3 and the second to child 4, behind the labels at 0 to 2.
    // This also moves a row that was just appended at the end into its proper place.
    sourceList_->reorder_child(*found->second, position++);
  }
}

// Replaces the action buttons when the phase differs from the one they were built for; buttonsFor_
// starts empty, so the first call builds them. Without the early return each refresh during a run
// would recreate the cancel button, possibly between the press and the release of a click.
void AiClippingPage::rebuildButtons() {
  if (buttonsFor_ == model_->phase()) return;
  buttonsFor_ = model_->phase();
  const auto texts = AppLocalizations::of(*this);
  auto* area = get_action_area();
  for (auto* child : area->get_children()) area->remove(*child), delete child;
  // Both pointers are cleared along with the buttons they referred to. The running phase sets
  // neither again, and the results phase sets only generate_, so users of these pointers have to
  // check the phase or for null.
  generate_ = nullptr;
  estimateButton_ = nullptr;
  auto add = [&](Gtk::Button* button) {
    area->pack_start(*button, false, false);
    return button;
  };
  auto plain = [&](const std::string& label, std::function<void()> action) {
    auto* button = Gtk::make_managed<Gtk::Button>(label);
    button->signal_clicked().connect(std::move(action));
    return add(button);
  };
  auto accent = [&](const std::string& label, const std::string& icon, bool filled,
                    std::function<void()> action) {
    auto* button = Gtk::make_managed<AccentButton>(label, icon, std::move(action), filled);
    showWholeLabels(*button);
    return add(button);
  };
  switch (model_->phase()) {
    case AiClippingPhase::params:
      plain(texts.close(), [this] { model_->close(); });
      estimateButton_ = accent(texts.aiEstimateCost(), "", false, [this] { model_->estimate(); });
      estimateButton_->set_name("ai-estimate");
      generate_ = accent(texts.aiFindClips(), "auto_awesome", true, [this] { model_->generate(); });
      break;
    case AiClippingPhase::running:
      plain(texts.cancel(), [this] { model_->cancel(); });
      break;
    case AiClippingPhase::results:
      plain(texts.close(), [this] { model_->close(); });
      accent(texts.aiChangeSettings(), "tune", false, [this] { model_->changeSettings(); });
      generate_ = accent(texts.aiGenerateAgain(), "refresh", true, [this] { model_->generate(); });
      break;
  }
  area->show_all();
}

// Reads the model and writes the widgets, so it may be called after any change, however small.
// Once the page is closed it does nothing, as the page is only waiting for its deletion.
void AiClippingPage::refresh() {
  if (closed_) return;
  const auto texts = AppLocalizations::of(*this);
  syncSources();
  // set_value() emits its signal before it returns, so the flag is needed just around this call.
  updating_ = true;
  if (countScale_) countScale_->set_value(model_->count());
  updating_ = false;
  countLabel_->set_text(texts.aiReelsPerSource(model_->count()));
  const auto cost = model_->costText();
  cost_->set_visible(cost.has_value());
  if (cost) cost_->set_text(*cost);
  estimate_->set_visible(model_->estimateText().has_value());
  if (model_->estimateText()) estimate_->set_text(*model_->estimateText());
  setColoredText(*warning_, model_->selectionWarning(), "#FF9F0A");
  setColoredText(*error_, model_->errorText(), "#E5484D");
  // Until the run reports its own progress, the text for reading the transcript stands in.
  progress_->set_text(model_->progressText().value_or(texts.aiReadingTranscript()));
  switch (model_->phase()) {
    case AiClippingPhase::params:
      stack_->set_visible_child("params");
      break;
    case AiClippingPhase::running:
      stack_->set_visible_child("running");
      break;
    case AiClippingPhase::results:
      stack_->set_visible_child("results");
      break;
  }
  rebuildButtons();
  // Has to follow rebuildButtons(), which has just made sure that both pointers belong to the
  // params row. In the results phase estimateButton_ is null and generate_ keeps its default
  // sensitivity.
  if (model_->phase() == AiClippingPhase::params) {
    estimateButton_->set_sensitive(model_->canRequest());
    generate_->set_sensitive(model_->canRequest());
  }
  refreshResults();
}

// Matches cards to results by key, the way syncSources() matches rows to assets. A card's content
// is fixed when it is created; later passes change just its busy state and its position. Keys have
// to be unique, because two results with the same key would share one card.
void AiClippingPage::refreshResults() {
  const auto texts = AppLocalizations::of(*this);
  std::set<int> keys;
  for (const AiClippingResult& result : model_->results()) keys.insert(result.key);
  for (auto it = cards_.begin(); it != cards_.end();) {
    if (keys.contains(it->first)) {
      ++it;
      continue;
    }
    cardList_->remove(*it->second);
    delete it->second;
    it = cards_.erase(it);
  }
  for (const AiClippingResult& result : model_->results()) {
    auto found = cards_.find(result.key);
    if (found == cards_.end()) {
      // The actions capture the key and not the result, since the result list can change before a
      // button is clicked.
      const int key = result.key;
      auto* card = Gtk::make_managed<SuggestionCard>(
          texts, model_->mode(), result.suggestion, model_->sourceNumberLabel(result.asset),
          SuggestionCardActions{
              .preview = [this, key] { preview(key); },
              .dismiss = [this, key] { model_->dismiss(key); },
              .use = [this, key](bool replace) { model_->use(key, replace); },
              .open = [this, key] { model_->open(key); },
              .save = [this, key] { model_->save(key); },
          });
      cardList_->pack_start(*card, false, false);
      card->show();
      found = cards_.emplace(key, card).first;
    }
    found->second->setBusy(model_->cardBusy(result.key));
  }
  // Cards in result order.
  int position = 0;
  for (const AiClippingResult& result : model_->results()) {
    // at() finds each key because the loop above has created any card that was lacking. Positions
    // start at 0, as the list holds nothing but cards.
    cardList_->reorder_child(*cards_.at(result.key), position++);
  }
  // The list and the empty state share the space below the player.
  empty_->set_visible(model_->results().empty());
  cardScroll_->set_visible(!model_->results().empty());
  // The video view is created once, when the model wants the player shown, a player exists and the
  // slot is still empty. It stays in the slot afterwards, so later previews load a new playlist
  // into the same player.
  if (model_->playerShown() && player_ && playerSlot_->get_children().empty()) {
    auto* view = Gtk::make_managed<PlayerVideoView>(player_);
    view->set_size_request(-1, 260);
    playerSlot_->pack_start(*view, false, false);
    view->show_all();
  }
}

// Plays a suggestion's ranges as one playlist. Two ranges of 5000 to 8000 and 12000 to 15000 ms
// become two entries of 3 seconds each, both with the same path and at normal speed. The player is
// created on the first preview and then reused.
void AiClippingPage::preview(int key) {
  if (!player_) player_ = std::make_shared<PreviewPlayer>();
  const auto plan = model_->preview(key);
  // No plan means there is nothing to play for this key; whatever the player has loaded stays as
  // it is.
  if (!plan) return;
  std::vector<PlaybackEntry> entries;
  for (const SourceRange& range : plan->ranges) {
    entries.push_back(
        {.path = plan->path, .inMs = range.start, .outMs = range.end, .rate = 1, .tailMs = 0});
  }
  // Puts the video view in place before loading starts. The load then runs detached, so the click
  // handler returns without waiting for it.
  refreshResults();
  detach(player_->loadPlaylist(std::move(entries), 0));
}

AiClippingPage* openAiClipping(Gtk::Widget& context, Container& container,
                               const std::string& projectId,
                               const std::optional<std::string>& sourceId, UseSuggestion onUse,
                               std::function<void(const std::string&)> openReel) {
  // The caller does not own the returned page: it deletes itself after closing, so the pointer is
  // valid only until then. show() returns at once instead of waiting for a response as a dialog's
  // run() would.
  auto* page = new AiClippingPage(context, container, projectId, sourceId, std::move(onUse),
                                  std::move(openReel));
  page->show();
  return page;
}

}  // namespace tandrel
