/*
 * Lets the user pick a reel and a platform, has the AI service write post texts from the reel's
 * content, and shows the result for copying or for storing in the reel. The widgets are a view of
 * state_: handlers change state_ and call update(), which writes the values back into the widgets,
 * with updating_ set so that those writes are not taken for user input. Generating runs an access
 * check, then a background job, then a completion that stores the material. The two actions that
 * change the reel copy what they need from state_ first and do their repository work in the
 * background.
 */
#include "ai/ui/post_text_page.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>

#include "ai/ai_providers.h"
#include "ai/ai_service.h"
#include "ai/reel_content.h"
#include "ai/reel_from_suggestion.h"
#include "controls/brand_colors.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/copy_text_row.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/app_failure.h"
#include "core/container.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/reel_repository.h"
#include "core/shell_providers.h"
#include "core/trim_white_space.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/project_providers.h"
#include "timeline/reel_composition.h"
#include "timeline/reel_records.h"
#include "transcribe/transcript_store.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {
namespace {

constexpr int64_t kHookTextMs = 3000;

Gtk::Label* postPageLabel(const std::string& text, const char* cssClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->get_style_context()->add_class(cssClass);
  return label;
}

void logUncaught(const char* what, const std::exception_ptr& error) {
  logger("Uncaught").severe(what, error);
}

}  // namespace

// Builds the widgets first and subscribes to the reel list last, because the listener fills
// reelChoice_ and calls update(), which touches nearly every widget made here.
PostTextPage::PostTextPage(tandrel::Container& container, Project project)
    : container_(container), project_(std::move(project)) {
  const auto& texts = currentTexts();
  get_style_context()->add_class("post-text-page");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->set_border_width(16);

  auto* controls = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  reelChoice_ = Gtk::make_managed<LabeledDropdown<std::string>>(
      texts.reel(), "", LabeledDropdown<std::string>::Options{}, [this](const std::string& id) {
        // update() sets this dropdown from code; the flag stops such a change from being stored as
        // a choice and from calling update() again.
        if (updating_) return;
        state_.reelId = id;
        update();
      });
  LabeledDropdown<PostPlatform>::Options platforms;
  for (PostPlatform platform : {PostPlatform::tiktok, PostPlatform::reels, PostPlatform::shorts}) {
    platforms.emplace_back(platform, std::string(postPlatformDisplayName(platform)));
  }
  platformChoice_ = Gtk::make_managed<LabeledDropdown<PostPlatform>>(
      texts.platform(), state_.platform, platforms, [this](PostPlatform platform) {
        if (updating_) return;
        state_.platform = platform;
        update();
      });
  generate_ =
      Gtk::make_managed<AccentButton>(texts.generate(), "auto_awesome", [this] { generate(); });
  generate_->set_valign(Gtk::ALIGN_END);
  controls->pack_start(*reelChoice_, Gtk::PACK_EXPAND_WIDGET);
  controls->pack_start(*platformChoice_, Gtk::PACK_EXPAND_WIDGET);
  controls->pack_start(*generate_, Gtk::PACK_SHRINK);
  column->pack_start(*controls, Gtk::PACK_SHRINK);

  progress_ = Gtk::make_managed<LinearProgress>(kBrandAccent, std::nullopt);
  progress_->set_margin_top(12);
  // Keeps show_all_children() below from revealing the bar; update() shows it while a run is busy.
  progress_->set_no_show_all(true);
  column->pack_start(*progress_, Gtk::PACK_SHRINK);

  material_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  material_->set_margin_top(12);
  material_->set_no_show_all(true);
  material_->pack_start(*postPageLabel(texts.postTitleOptions(), "title-small"), Gtk::PACK_SHRINK);
  titles_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  material_->pack_start(*titles_, Gtk::PACK_SHRINK);
  // The order of these cards is a contract with the texts array in update(), which pairs them by
  // position: caption, hashtags, hook text, voice-over script. A new card needs an entry at the
  // same place in both.
  for (const std::string& heading : {texts.postCaption(), texts.hashtags(),
                                     texts.hookTextOnScreenLabel(), texts.voiceOverScriptLabel()}) {
    auto* card = Gtk::make_managed<CopyTextRow>(heading, "");
    cards_.push_back(card);
    material_->pack_start(*card, Gtk::PACK_SHRINK);
  }
  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  actions->set_margin_top(12);
  save_ = Gtk::make_managed<AccentButton>(
      texts.saveCopyToReel(), "save", [this] { saveToReel(); }, false);
  addHook_ = Gtk::make_managed<AccentButton>(
      texts.addHookText(), "title", [this] { addHookText(); }, false);
  actions->pack_start(*save_, Gtk::PACK_SHRINK);
  actions->pack_start(*addHook_, Gtk::PACK_SHRINK);
  material_->pack_start(*actions, Gtk::PACK_SHRINK);
  auto* hint = postPageLabel(texts.voiceOverScriptPasteHint(), "body-small");
  hint->set_margin_top(4);
  material_->pack_start(*hint, Gtk::PACK_SHRINK);
  // show_all_children() skips material_ and what is inside it because of its no-show-all flag. Its
  // children are shown here instead, so a later set_visible(true) on the box is enough to reveal
  // them.
  for (auto* child : material_->get_children()) child->show_all();
  column->pack_start(*material_, Gtk::PACK_SHRINK);
  add(*column);
  show_all_children();

  reelsSub_ = container_.read(reelSummariesProvider(project_.id))
                  ->listen([this](const Result<std::vector<ReelSummary>>& reels) {
                    // A failed load counts as an empty list, so the dropdown loses its old rows
                    // instead of offering reels from an earlier delivery.
                    reels_ = reels.ok() ? reels.value() : std::vector<ReelSummary>();
                    LabeledDropdown<std::string>::Options options;
                    for (const auto& reel : reels_) options.emplace_back(reel.id, reel.title);
                    // Swapping the options may change the dropdown's value; the flag keeps that
                    // out of state_.reelId, and update() then applies the stored choice to the new
                    // rows.
                    updating_ = true;
                    reelChoice_->setOptions(std::move(options));
                    updating_ = false;
                    update();
                  });
  // Gives the widgets their first sensitivity and visibility without relying on the listener
  // having been called yet.
  update();
}

PostTextPage::~PostTextPage() = default;

// Brings the widgets in line with state_. It can be called after any state change, as it compares
// texts and visibility first and leaves alone what already matches.
void PostTextPage::update() {
  updating_ = true;
  reelChoice_->setValue(state_.reelId.value_or(""));
  platformChoice_->setValue(state_.platform);
  updating_ = false;
  generate_->set_sensitive(state_.canGenerate());
  if (progress_->get_visible() != state_.busy) progress_->set_visible(state_.busy);
  if (material_->get_visible() != state_.material.has_value()) {
    material_->set_visible(state_.material.has_value());
  }
  // With no material the box is hidden, so its titles and cards need no refresh, and the code
  // below may dereference the optional.
  if (!state_.material) return;
  const PostMaterial& material = *state_.material;
  showTitles();
  const std::string texts[] = {material.caption, joinHashtags(material.hashtags), material.hookText,
                               material.voiceOverScript};
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    if (cards_[i]->text() != texts[i]) cards_[i]->setTexts(cards_[i]->label(), texts[i]);
  }
  addHook_->set_sensitive(state_.canAddHookText());
}

// Shows the title options as radio buttons and marks the chosen one. Needs state_.material to be
// set, which update() has checked.
void PostTextPage::showTitles() {
  const auto& titles = state_.material->titles;
  // Rebuilding only for a changed list matters: picking a title calls update() from within that
  // button's toggled signal, and a rebuild at that point would destroy the button still emitting
  // it.
  if (titles != shownTitles_) {
    // Destroying a managed button also takes it out of titles_. The stored pointers dangle from
    // then on, hence the clear() right after the loop.
    for (auto* button : titleButtons_) gtk_widget_destroy(GTK_WIDGET(button->gobj()));
    titleButtons_.clear();
    Gtk::RadioButton::Group group;
    for (std::size_t i = 0; i < titles.size(); ++i) {
      // The first radio button of a group starts active, the later ones inactive. With titleIndex
      // 0 nothing more is needed; with 2, the code at the end of this method moves the mark to the
      // third button.
      auto* button = Gtk::make_managed<Gtk::RadioButton>(group, titles[i]);
      button->signal_toggled().connect([this, button, i] {
        // Moving the mark makes both buttons emit toggled, the one going off and the one going on;
        // only the latter carries the new choice.
        if (updating_ || !button->get_active()) return;
        state_.titleIndex = static_cast<int>(i);
        update();
      });
      titles_->pack_start(*button, Gtk::PACK_SHRINK);
      button->show();
      titleButtons_.push_back(button);
    }
    shownTitles_ = titles;
  }
  // A negative titleIndex becomes a huge value in this cast, so the single range test below
  // rejects it as well.
  const auto index = static_cast<std::size_t>(state_.titleIndex);
  if (index < titleButtons_.size() && !titleButtons_[index]->get_active()) {
    updating_ = true;
    titleButtons_[index]->set_active(true);
    updating_ = false;
  }
}

void PostTextPage::generate() {
  if (!state_.canGenerate()) return;
  // Reel and platform are copied before the access check, so a dropdown changed while the check is
  // pending does not alter this run.
  const std::string reelId = *state_.reelId;
  const PostPlatform platform = state_.platform;
  const WeakWidget weak(*this);
  checkAiAccess(container_, [this, weak, reelId, platform](const AiAccess& access) {
    // The check may answer after the page is gone; the weak handle has to be tested before this is
    // used.
    if (weak.get() == nullptr) return;
    if (!access.ok) {
      showMessageSnackBar(*this, access.message, true);
      return;
    }
    // busy is set only after the check, so two calls can both be waiting for it. The first to get
    // here starts the run and the second stops.
    if (state_.busy) return;
    state_.busy = true;
    update();
    // The slot through which the background job passes its result to the completion. Being shared,
    // it outlives the page if the page closes during the run.
    auto received = std::make_shared<std::optional<PostMaterial>>();
    // These are read before the job starts, so the job works on its own handles and never reaches
    // into the page or the container.
    std::shared_ptr<const ReelRepository> reels = container_.read(reelRepositoryProvider);
    auto transcripts = container_.read(transcriptRepositoryProvider);
    auto service = container_.read(aiServiceProvider);
    runWithErrorSnackBar(
        *this,
        backgroundAction([received, reels, transcripts, service, client = access.client, reelId,
                          platform, projectId = project_.id] {
          // The get() calls in this job wait for their results, which would freeze the window if
          // they ran on the main loop.
          const auto reel = loadReel(*reels, reelId).get();
          const std::string content =
              reel ? reelContentText(*reel,
                                     [&](const std::string& assetId) {
                                       return transcriptForAsset(*transcripts, assetId).get();
                                     })
                   : std::string();
          // A reel that was not found yields empty content and so ends in the same failure as a
          // reel with nothing but white space, before the AI service is called.
          if (trimWhiteSpace(content).empty()) {
            throw ValidationFailure(currentTexts().copywritingNeedsTranscript());
          }
          *received = service->generatePostMaterial(*client, platform, projectId, content);
        }),
        [this, weak, received](bool ok) {
          if (weak.get() == nullptr) return;
          state_.busy = false;
          // After a failed run received() is not called, so material from an earlier run stays on
          // display.
          if (ok && *received) state_.received(std::move(**received));
          // Failed runs count too. Runs refused by the access check, or ended after the page is
          // gone, do not.
          ++runsEnded_;
          update();
        });
  });
}

// Loads the reel's composition, appends the hook text after its existing texts and saves the whole
// composition again, all in one background job.
void PostTextPage::addHookText() {
  if (!state_.reelId || !state_.canAddHookText()) return;
  std::shared_ptr<const ReelRepository> reels = container_.read(reelRepositoryProvider);
  const WeakWidget weak(*this);
  // The id and hook text are copied into the job, so a new choice or a new generation cannot
  // change what is being written.
  runInBackground(
      [reels, id = *state_.reelId, hook = state_.material->hookText] {
        ReelComposition composition = decodeReelComposition(reels->loadComposition(id).get());
        auto texts = composition.texts.toVector();
        texts.push_back(hookTextOverlay(hook, kHookTextMs));
        composition.texts = std::move(texts);
        reels->saveComposition(id, encode(composition)).get();
      },
      [weak](const Result<void>& done) {
        if (!done.ok()) {
          logUncaught("cannot add the hook text", done.error());
          return;
        }
        // The reel is already saved at this point; if the page has gone or is no longer mounted,
        // just the message is dropped.
        if (Gtk::Widget* shown = weak.get(); shown && weak.mounted()) {
          showMessageSnackBar(*shown, AppLocalizations::of(*shown).hookTextAdded());
        }
      });
}

void PostTextPage::saveToReel() {
  if (!state_.reelId || !state_.material) return;
  std::shared_ptr<const ReelRepository> reels = container_.read(reelRepositoryProvider);
  const WeakWidget weak(*this);
  // joinHashtags() and chosenTitle() are evaluated here, before the job starts, so what is saved
  // is the title marked at the moment of the call.
  runInBackground(
      [reels, id = *state_.reelId, caption = state_.material->caption,
       hashtags = joinHashtags(state_.material->hashtags), title = state_.chosenTitle()] {
        (void)reels->savePostText(id, caption, hashtags, title).get();
      },
      [weak](const Result<void>& done) {
        if (!done.ok()) {
          logUncaught("cannot save the post texts", done.error());
          return;
        }
        if (Gtk::Widget* shown = weak.get(); shown && weak.mounted()) {
          showMessageSnackBar(*shown, AppLocalizations::of(*shown).copySavedToReel());
        }
      });
}

}  // namespace tandrel
