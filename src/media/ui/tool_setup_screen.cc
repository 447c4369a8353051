/*
 * Lets the user get a speech model and the external programs in place before going on. The
 * constructor builds all rows once and then subscribes to several sources, which all lead to the
 * same update(); it reads the current values afresh and pushes them into the rows. Buttons start
 * jobs, open a chooser or write settings, and the rows follow through update(). The first drawn
 * frame schedules the automatic downloads.
 */
#include "media/ui/tool_setup_screen.h"

#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <initializer_list>

#include "controls/ui/accent_button.h"
#include "controls/ui/text_style.h"
#include "core/container.h"
#include "core/job_queue.h"
#include "core/settings_notifier.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/tool.h"
#include "core/tool_probes.h"
#include "l10n/current_texts.h"
#include "media/download_jobs.h"
#include "media/download_providers.h"
#include "media/setup_actions.h"
#include "media/setup_status.h"
#include "media/ui/storage_card.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {
namespace {

// The models offered, in display order. The enum value of each is also its index into the three
// slots of models_, so it has to lie between 0 and 2.
constexpr std::array<WhisperModel, 3> kModels{WhisperModel::base, WhisperModel::small,
                                              WhisperModel::medium};
constexpr int kColumnWidth = 640;

Gtk::Button* newFlatButton(const std::string& text, std::function<void()> onPressed) {
  auto* button = Gtk::manage(new Gtk::Button(text));
  button->get_style_context()->add_class("flat");
  button->signal_clicked().connect(std::move(onPressed));
  return button;
}

// The column keeps at most kColumnWidth pixels, centred in wider windows.
class CappedColumn : public Gtk::Box {
 public:
  CappedColumn() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) { set_halign(Gtk::ALIGN_FILL); }

 protected:
  // Caps the natural width but never puts it below the minimum, which GTK requires. A minimum of
  // 300 with a natural width of 900 gives 640; a minimum of 700 stays 700.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    natural = std::max(minimum, std::min(natural, kColumnWidth));
  }
  // A width of 1000 leaves 360 pixels over, so the column moves right by 180 and takes 640. The
  // allocation has to be narrowed before the base class runs, because that call places the
  // children inside it.
  void on_size_allocate(Gtk::Allocation& allocation) override {
    if (allocation.get_width() > kColumnWidth) {
      allocation.set_x(allocation.get_x() + (allocation.get_width() - kColumnWidth) / 2);
      allocation.set_width(kColumnWidth);
    }
    Gtk::Box::on_size_allocate(allocation);
  }
};

}  // namespace

ToolSetupScreen::ToolSetupScreen(tandrel::Container& container, Messenger& messenger,
                                 std::function<void()> onDone, FolderRow::FreeSpace freeSpace)
    : container_(container), messenger_(messenger), onDone_(std::move(onDone)) {
  const auto& texts = currentTexts();
  const auto stored = container.read(settingsProvider).whisperModel;
  // A stored base model is shown as small, the recommended row. This changes only chosen_; the
  // setting is written by choose() and continueSetup().
  chosen_ = stored == WhisperModel::base ? WhisperModel::small : stored;
  set_app_paintable(true);

  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::manage(new CappedColumn());
  column->property_margin() = 32;

  auto* title = Gtk::manage(new Gtk::Label(texts.setupTitle()));
  styleLabel(*title, {.size = 26, .weight = 700, .color = kWhite});
  auto* subtitle = Gtk::manage(new Gtk::Label(texts.setupComponentsRequired()));
  styleLabel(*subtitle, {.size = 14, .weight = 400, .color = kWhite.withOpacity(0.6)});
  for (auto* label : {title, subtitle}) {
    label->set_xalign(0);
    label->set_line_wrap(true);
    column->pack_start(*label, Gtk::PACK_SHRINK);
  }

  auto* modelCard = Gtk::manage(
      new SetupSectionCard("graphic_eq", texts.setupModelTitle(), texts.setupModelDescription()));
  for (const auto model : kModels) {
    auto* row = Gtk::manage(new ModelChoiceRow(
        model, model == WhisperModel::small, [this, model] { choose(model); },
        [this, model] { startModelDownload(container_, model); }));
    models_[static_cast<int>(model)] = row;
    modelCard->addRow(*row);
  }
  column->pack_start(*modelCard, Gtk::PACK_SHRINK);

  auto* toolCard = Gtk::manage(new SetupSectionCard("build", texts.setupSupportingPrograms()));
  ffmpeg_ = Gtk::manage(new ToolStatusRow("FFmpeg"));
  encoder_ = Gtk::manage(new EncoderStatusRow([this] { container_.refresh(ffmpegInfoProvider); }));
  encoder_->set_margin_start(32);
  // Visibility belongs to update(). Without this flag a show_all() on the screen or a parent would
  // reveal the row while FFmpeg is missing.
  encoder_->set_no_show_all(true);
  whisper_ = Gtk::manage(new ToolStatusRow("whisper.cpp"));
  ytDlp_ = Gtk::manage(new ToolStatusRow("yt-dlp"));
  for (Gtk::Widget* row : std::initializer_list<Gtk::Widget*>{ffmpeg_, encoder_, whisper_, ytDlp_})
    toolCard->addRow(*row);
  column->pack_start(*toolCard, Gtk::PACK_SHRINK);

  storage_ = Gtk::manage(new StorageCard(container, messenger, std::move(freeSpace)));
  column->pack_start(*storage_, Gtk::PACK_SHRINK);

  auto* bottom = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  notReady_.set_text(texts.setupWaitUntilReady());
  styleLabel(notReady_, {.size = 13, .weight = 400, .color = kWhite.withOpacity(0.6)});
  notReady_.set_xalign(0);
  notReady_.set_line_wrap(true);
  notReady_.set_no_show_all(true);
  bottom->pack_start(notReady_, Gtk::PACK_EXPAND_WIDGET);
  downloadAll_ = Gtk::manage(new AccentButton(
      texts.setupDownloadNeeded(), "download", [this] { downloadAll(); }, false));
  downloadAll_->set_no_show_all(true);
  continue_ = Gtk::manage(
      new AccentButton(texts.continueAction(), "arrow_forward", [this] { continueSetup(); }));
  // pack_end fills from the end of the box, so Continue, packed first, takes the outer edge and
  // the download button sits before it.
  bottom->pack_end(*continue_, Gtk::PACK_SHRINK);
  bottom->pack_end(*downloadAll_, Gtk::PACK_SHRINK);
  column->pack_start(*bottom, Gtk::PACK_SHRINK);

  scroller->add(*column);
  add(*scroller);
  show_all();

  // The listeners come after all rows are built, since update() uses every one of them. The direct
  // call at the end fills the rows for the first time.
  watching_.push_back(container.listen(setupStatusProvider, [this] { update(); }));
  watching_.push_back(container.listen(settingsProvider, [this] { update(); }));
  watching_.push_back(container.listen(whisperModelStoreProvider, [this] { update(); }));
  watching_.push_back(container.listen(ytDlpUpToDateProvider, [this] { update(); }));
  jobListener_ = container.read(jobQueueProvider)->addListener([this] { update(); });
  update();
}

// The queue hands out a plain id, so its listener has to be removed by hand, or a later queue
// change would call update() on a destroyed screen. The id belongs to the queue read in the
// constructor, so the provider must still yield that one here.
ToolSetupScreen::~ToolSetupScreen() {
  container_.read(jobQueueProvider)->removeListener(jobListener_);
}

Gtk::Button& ToolSetupScreen::continueButton() { return *continue_; }

bool ToolSetupScreen::downloadAllShown() const { return downloadAll_->get_visible(); }

bool ToolSetupScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->set_source_rgb(kBaseBackground.r, kBaseBackground.g, kBaseBackground.b);
  cr->paint();
  // The flag is set before scheduling, so later frames start nothing. The slot is made with
  // mem_fun because sigc++ empties it when the widget is destroyed first; a lambda holding this
  // would not be tracked.
  if (!firstFrameSeen_) {
    firstFrameSeen_ = true;
    // After the first frame: the screen shows before the downloads start.
    Glib::signal_idle().connect_once(
        sigc::mem_fun(*this, &ToolSetupScreen::startAutomaticDownloads));
  }
  return Gtk::EventBox::on_draw(cr);
}

// Can be called at any time and in any order, because it reads everything again and keeps no
// partial state. Rows receive all their values on each call, while trailing controls are replaced
// only when their kind changes.
void ToolSetupScreen::update() {
  const auto status = container_.read(setupStatusProvider);
  const auto store = container_.read(whisperModelStoreProvider);
  const auto queue = container_.read(jobQueueProvider);
  const auto& texts = currentTexts();

  for (const auto model : kModels) {
    // Model downloads share one owner, so the title picks the job of this model. Without it a
    // running download would show under all three rows.
    models_[static_cast<int>(model)]->setState(
        model == chosen_, store->stateOf(model) == ModelState::installed,
        activeJobOf(*queue, kModelDownloadOwner, modelDownloadTitle(model)));
  }

  ffmpeg_->setState(status.ffmpegReady, texts.setupFfmpegDescription());
  setLocate(*ffmpeg_, ffmpegAction_, !status.ffmpegReady, static_cast<int>(Tool::ffmpeg));
  encoder_->set_visible(status.ffmpegReady);
  encoder_->setEncoders(status.encoders);
  whisper_->setState(status.whisperReady, texts.setupWhisperDescription());
  setLocate(*whisper_, whisperAction_, !status.whisperReady, static_cast<int>(Tool::whisper));

  const auto ytDlpJob = activeJobOf(*queue, kYtDlpUpdateOwner);
  ytDlp_->setState(status.ytDlpReady, texts.setupYtDlpDescription());
  ytDlp_->setDownload(ytDlpJob);
  // The first match wins. An active job removes the trailing control, as its progress shows in the
  // row; a usable yt-dlp then gets either the up-to-date mark or Update, and a missing one gets
  // Download.
  const auto action = ytDlpJob ? YtDlpAction::none
                      : status.ytDlpReady && container_.read(ytDlpUpToDateProvider)
                          ? YtDlpAction::upToDate
                      : status.ytDlpReady ? YtDlpAction::update
                                          : YtDlpAction::download;
  // Progress reports come through here too, and exchanging the button on each would replace it
  // under the pointer. The initial none matches a row that has no trailing control yet.
  if (action != ytDlpAction_) {
    ytDlpAction_ = action;
    Gtk::Widget* trailing = nullptr;
    if (action == YtDlpAction::upToDate) {
      auto* label = Gtk::manage(new Gtk::Label(texts.upToDate()));
      styleLabel(*label, {.size = 13, .weight = 600, .color = kSuccessGreen});
      trailing = label;
    } else if (action != YtDlpAction::none) {
      trailing = newFlatButton(action == YtDlpAction::update ? texts.update() : texts.download(),
                               [this] { startYtDlpDownload(container_, true); });
    }
    ytDlp_->setTrailing(trailing);
  }

  notReady_.set_visible(!status.isReady());
  downloadAll_->set_visible(chosenMustBeFetched() || ytDlpMustBeFetched());
  continue_->set_sensitive(status.isReady());

  // A download that ended changed what the folders hold.
  std::set<std::string> active;
  for (const auto& job : queue->snapshots()) {
    if (job.kind == JobKind::download && isJobActive(job)) active.insert(job.id);
  }
  // Compares with the ids of the previous update. With a and b active before and only b now, a has
  // ended, whether its job became inactive or left the queue. The free space is asked for once,
  // however many ended, and the old set may be overwritten only after this comparison.
  const bool oneEnded = std::any_of(activeDownloads_.begin(), activeDownloads_.end(),
                                    [&](const std::string& id) { return !active.contains(id); });
  activeDownloads_ = std::move(active);
  if (oneEnded) storage_->refreshFreeSpace();
}

// Shows the file button while the tool is missing and removes it once found. current remembers
// what the row shows, so repeated updates leave the button alone. tool is a Tool value passed as
// an int and cast back in the click handler.
void ToolSetupScreen::setLocate(ToolStatusRow& row, LocateAction& current, bool missing, int tool) {
  const auto wanted = missing ? LocateAction::locate : LocateAction::none;
  if (wanted == current) return;
  current = wanted;
  row.setTrailing(missing ? newFlatButton(currentTexts().chooseFile(),
                                          [this, tool] {
                                            chooseToolBinary(container_, messenger_,
                                                             static_cast<Tool>(tool));
                                          })
                          : nullptr);
}

// chosen_ is set before the write, so an update() from the settings listener already marks the new
// row. The direct update() covers a write that stores the same value: with base stored and small
// preselected, a click on base writes base again, yet the mark must move.
void ToolSetupScreen::choose(WhisperModel model) {
  chosen_ = model;
  container_.notifier(settingsProvider)
      ->settings()
      .setValue("whisper_model", std::string(modelIdOf(model)));
  update();
}

// False as soon as a job for the chosen model is active, not only once it is installed, so the
// button hides and the same model isn't queued twice.
bool ToolSetupScreen::chosenMustBeFetched() {
  const auto store = container_.read(whisperModelStoreProvider);
  return store->stateOf(chosen_) != ModelState::installed &&
         !activeJobOf(*container_.read(jobQueueProvider), kModelDownloadOwner,
                      modelDownloadTitle(chosen_));
}

bool ToolSetupScreen::ytDlpMustBeFetched() {
  return !container_.read(setupStatusProvider).ytDlpReady &&
         !activeJobOf(*container_.read(jobQueueProvider), kYtDlpUpdateOwner);
}

void ToolSetupScreen::downloadAll() {
  if (chosenMustBeFetched()) startModelDownload(container_, chosen_);
  if (ytDlpMustBeFetched()) startYtDlpDownload(container_, true);
}

void ToolSetupScreen::startAutomaticDownloads() {
  // Time passes between the first frame and this idle call; a screen that was unmapped meanwhile
  // starts nothing.
  if (!get_mapped()) return;
  const auto status = container_.read(setupStatusProvider);
  const auto queue = container_.read(jobQueueProvider);
  // Asked without a title, so an active download of any model holds this one back, not just one of
  // the chosen model.
  if (!status.modelReady && !activeJobOf(*queue, kModelDownloadOwner))
    startModelDownload(container_, chosen_);
  if (!status.ytDlpReady && !activeJobOf(*queue, kYtDlpUpdateOwner))
    startYtDlpDownload(container_, true);
}

// Checks the readiness itself, because it is public and can be called without the button, whose
// sensitivity guards only clicks.
void ToolSetupScreen::continueSetup() {
  if (!container_.read(setupStatusProvider).isReady()) return;
  const auto store = container_.read(whisperModelStoreProvider);
  // Stores a preselection the user never clicked: with base stored and small preselected, this
  // write makes small the setting. A chosen model that isn't installed leaves the setting as it
  // is.
  if (store->stateOf(chosen_) == ModelState::installed) {
    container_.notifier(settingsProvider)
        ->settings()
        .setValue("whisper_model", std::string(modelIdOf(chosen_)));
  }
  if (onDone_) onDone_();
}

}  // namespace tandrel
