/*
 * Takes a source range through a chain of callbacks to a reel: the first list of reels opens the
 * choice dialog, an existing choice goes straight to the append, and a new reel is named and
 * created first. The caller's callback gets the reel's id once the range is stored, and nullopt
 * when a step is cancelled or fails. Since the starting function returns long before that, the
 * steps share their state through copied captures and check that the context widget still exists
 * before using it.
 */
#include "app/ui/transcript_range_to_reel.h"

#include <gtkmm.h>

#include <memory>

#include "app/reel_actions.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/text_input_dialog.h"
#include "controls/ui/weak_widget.h"
#include "core/container.h"
#include "core/formatting.h"
#include "core/reel_repository.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "timeline/reel.h"
#include "timeline/reel_records.h"

namespace tandrel {

namespace {

// Builds one row of the list. The button and its children are managed, so the container they are
// packed into owns them. An empty subtitle adds no second label, and a long title is cut with an
// ellipsis instead of widening the dialog.
Gtk::Button* choiceEntry(const std::string& icon, const std::string& title,
                         const std::string& subtitle) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->get_style_context()->add_class("flat");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->pack_start(*Gtk::make_managed<MaterialIcon>(icon, 22), Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* titleLabel = Gtk::make_managed<Gtk::Label>(title);
  titleLabel->set_xalign(0);
  titleLabel->set_ellipsize(Pango::ELLIPSIZE_END);
  texts->pack_start(*titleLabel, Gtk::PACK_SHRINK);
  if (!subtitle.empty()) {
    auto* sub = Gtk::make_managed<Gtk::Label>(subtitle);
    sub->set_xalign(0);
    sub->get_style_context()->add_class("body-small");
    texts->pack_start(*sub, Gtk::PACK_SHRINK);
  }
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  button->add(*row);
  return button;
}

}  // namespace

ReelChoiceDialog::ReelChoiceDialog(Gtk::Widget& context, const std::string& heading,
                                   const std::vector<ReelSummary>& reels,
                                   std::function<void(std::optional<std::string>)> onResult)
    : Gtk::Dialog(AppLocalizations::of(context).aiImageAddToReel(), true),
      onResult_(std::move(onResult)) {
  set_name("reel-choice-dialog");
  get_style_context()->add_class("shared-dialog");
  // get_toplevel() returns the topmost ancestor even when that is no window, so the dialog gets a
  // parent only when the context really sits in one.
  if (auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel());
      window && window->get_is_toplevel()) {
    set_transient_for(*window);
  }
  property_destroy_with_parent() = true;
  const auto texts = AppLocalizations::of(context);
  set_default_size(kWidth, -1);
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  list->set_border_width(12);
  auto* headingLabel = Gtk::make_managed<Gtk::Label>(heading);
  headingLabel->set_name("reel-choice-heading");
  headingLabel->set_xalign(0);
  headingLabel->get_style_context()->add_class("title-small");
  headingLabel->set_margin_bottom(8);
  list->pack_start(*headingLabel, Gtk::PACK_SHRINK);
  // Ties a row's name and click to its place in answers_. The new-reel row comes first with an
  // empty string as its answer, so with two reels answers_ is "", first id, second id, and
  // reel-choice-2 answers with the second reel's id.
  const auto add = [this, list](Gtk::Button* entry, std::string value) {
    const std::size_t index = answers_.size();
    answers_.push_back(std::move(value));
    entry->set_name("reel-choice-" + std::to_string(index));
    entry->signal_clicked().connect([this, index] { choose(index); });
    list->pack_start(*entry, Gtk::PACK_SHRINK);
  };
  add(choiceEntry("add", texts.newReel(), {}), std::string());
  for (const auto& reel : reels) {
    add(choiceEntry("movie", reel.title, texts.segmentCount(int(reel.segmentCount))), reel.id);
  }
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // The dialog grows with its rows until the list is 420 pixels high; beyond that the list
  // scrolls.
  scroller->set_propagate_natural_height(true);
  scroller->set_max_content_height(420);
  scroller->set_min_content_width(kWidth - 40);
  scroller->add(*list);
  get_content_area()->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  // The rows are plain buttons and send no response, so a response means the dialog was closed
  // without a choice.
  signal_response().connect([this](int) { answer(std::nullopt); });
}

// A dialog destroyed before it was answered still reports nullopt, so the caller is not left
// waiting. After answer() the callback is empty and nothing is sent twice.
ReelChoiceDialog::~ReelChoiceDialog() {
  if (onResult_) std::exchange(onResult_, {})(std::nullopt);
}

void ReelChoiceDialog::choose(std::size_t index) {
  if (index < answers_.size()) answer(answers_[index]);
}

// Answers at most once: the callback is moved out first, so a later response or the destructor
// finds it empty. Deletion waits for the idle loop because this runs inside a signal handler of
// the dialog or one of its buttons. The dialog is hidden before the callback runs, as that may
// open the next one.
void ReelChoiceDialog::answer(std::optional<std::string> choice) {
  if (!onResult_) return;
  auto onResult = std::exchange(onResult_, {});
  hide();
  Glib::signal_idle().connect_once([this] { delete this; });
  onResult(std::move(choice));
}

void addTranscriptRangeToReel(Gtk::Widget& context, tandrel::Container& container,
                              const std::string& projectId, const std::string& assetId,
                              SegmentType type, int64_t startMs, int64_t endMs,
                              const std::string& text,
                              std::function<void(std::optional<std::string>)> done) {
  using Done = std::function<void(std::optional<std::string>)>;
  // Shared so that all steps call the same callback; a missing one becomes an empty function,
  // which spares each step a check.
  auto finish = std::make_shared<Done>(done ? std::move(done) : Done([](auto) {}));
  // The context can be destroyed while a dialog is open or the repository is working, so each
  // later step asks for the widget again instead of keeping the reference.
  const WeakWidget self(context);
  auto repository = container.read(reelRepositoryProvider);
  const SourceRangeToAdd range{
      .assetId = assetId, .type = type, .startMs = startMs, .endMs = endMs, .label = text};

  // The last steps: append to the chosen reel and tell the user.
  auto appendTo = [self, repository, range, finish](std::string reelId) {
    Gtk::Widget* widget = self.get();
    if (!widget || !self.mounted()) return (*finish)(std::nullopt);
    // Carries the reel's id from the append to the completion callback, which receives only a
    // bool. It stays empty on failure, so finish then gets nullopt.
    auto saved = std::make_shared<std::optional<std::string>>();
    runWithErrorSnackBar(
        *widget,
        [repository, reelId, range, self, saved](std::function<void(Result<void>)> actionDone) {
          appendRangeToReel(repository, reelId, range,
                            [self, saved, actionDone](Result<std::optional<Reel>> result) {
                              if (!result.ok())
                                return actionDone(Result<void>::failure(result.error()));
                              // A successful result can hold no reel. The action then still counts
                              // as done, but no message is shown and the id stays empty.
                              if (const auto& reel = result.value()) {
                                *saved = reel->id;
                                if (Gtk::Widget* w = self.get(); w && self.mounted()) {
                                  showMessageSnackBar(
                                      *w, AppLocalizations::of(*w).addedTo(reel->title));
                                }
                              }
                              actionDone(Result<void>::success());
                            });
        },
        [saved, finish](bool) { (*finish)(*saved); });
  };

  // The project's reels are read once: the first list of the watched query.
  struct FirstList {
    std::shared_ptr<QueryStream<std::vector<ReelSummary>>> stream;
    Subscription subscription;
    bool seen = false;
  };
  // Holds the stream and its subscription after this function returns. The listener captures it
  // too, and that cycle keeps it alive until the subscription is reset.
  auto first = std::make_shared<FirstList>();
  first->stream = repository->watchReelSummaries(projectId);
  first->subscription = first->stream->listen(
      [=, raw = first.get()](const Result<std::vector<ReelSummary>>& summaries) {
        // The query can deliver again before the idle callback ends the subscription; without this
        // check a second dialog would open.
        if (raw->seen) return;
        raw->seen = true;
        // Stop listening once this delivery is over.
        Glib::signal_idle().connect_once([first] { first->subscription = {}; });
        Gtk::Widget* widget = self.get();
        // A list that can't be read ends the whole request with nullopt, before any dialog is
        // shown.
        if (!widget || !self.mounted() || !summaries.ok()) return (*finish)(std::nullopt);
        const auto texts = AppLocalizations::of(*widget);
        const std::vector<ReelSummary> reels = summaries.value();
        const std::string title = (type == SegmentType::hook ? texts.hook() : texts.clip()) + " " +
                                  formatTimecode(startMs, true) + " – " +
                                  formatTimecode(endMs, true);
        // Plain new, because the dialog deletes itself once it has been answered.
        auto* dialog =
            new ReelChoiceDialog(*widget, title, reels, [=](std::optional<std::string> choice) {
              // Three outcomes: nullopt is a cancel, an id goes straight to the append, and the
              // empty string of the first row continues to the title dialog.
              if (!choice) return (*finish)(std::nullopt);
              if (!choice->empty()) return appendTo(*choice);
              Gtk::Widget* w = self.get();
              if (!w || !self.mounted()) return (*finish)(std::nullopt);
              const auto t = AppLocalizations::of(*w);
              // The range's own text is proposed as the title. Without text the default title is
              // numbered one past the reels listed: with three reels it is asked for number 4.
              const std::string proposed =
                  text.empty() ? defaultReelTitle(int(reels.size()) + 1) : text;
              showTextInputDialog(
                  *w, t.newReel(),
                  [=](std::optional<std::string> name) {
                    Gtk::Widget* ctx = self.get();
                    // Cancelling or confirming an empty name stops here, before a reel is created.
                    if (!name || name->empty() || !ctx || !self.mounted()) {
                      return (*finish)(std::nullopt);
                    }
                    createReel(*repository, projectId, *name).then([=](Result<Reel> created) {
                      if (!created.ok()) {
                        if (Gtk::Widget* c = self.get(); c && self.mounted()) {
                          // The action does nothing but report the failure that already happened,
                          // so a failed creation goes through the same error display as a failed
                          // append. finish is called separately below, whether or not the widget
                          // is still there.
                          runWithErrorSnackBar(*c, [created](auto actionDone) {
                            actionDone(Result<void>::failure(created.error()));
                          });
                        }
                        return (*finish)(std::nullopt);
                      }
                      appendTo(created.value().id);
                    });
                  },
                  TextInputOptions{
                      .label = t.reelTitle(), .initialText = proposed, .confirmLabel = t.create()});
            });
        dialog->show_all();
        dialog->present();
      });
}

}  // namespace tandrel
