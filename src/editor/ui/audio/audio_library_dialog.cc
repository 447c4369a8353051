/*
 * Shows the sound library in a dialog where a sound can be searched, listened to, tagged, deleted,
 * imported or chosen. Tab and search text form a query; watchRows subscribes to its rows, and
 * showRows passes them to a list that reuses a few line widgets while scrolling. The lines hold no
 * logic of their own: their buttons call back into the dialog through the shared actions. Writes
 * go to the repository or the import service, and rows enter the list through the subscription.
 * Choosing stores the answer before accepting, and answered ends the subscription, releases the
 * player and reports to the caller.
 */
#include "editor/ui/audio/audio_library_dialog.h"

#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "audio/audio_library_providers.h"
#include "audio/audio_library_service.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/async_value_view.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/text_input_dialog.h"
#include "controls/ui/weak_widget.h"
#include "core/app_providers.h"
#include "core/audio_library_repository.h"
#include "core/container.h"
#include "core/file_picker.h"
#include "core/main_loop.h"
#include "editor/audio_library_lines.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "preview/media_player.h"
#include "preview/mpv_media_player.h"
#include "preview/task.h"
#include "timeline/ops/audio_clips.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

constexpr int kIconSize = 20;

// The button shows nothing but an icon, so the label is handed to nameIconButton to give it a
// name.
Gtk::Button* iconButton(const std::string& icon, const std::string& label) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->add(*Gtk::make_managed<MaterialIcon>(icon, kIconSize));
  button->set_relief(Gtk::RELIEF_NONE);
  button->set_valign(Gtk::ALIGN_CENTER);
  nameIconButton(*button, label);
  return button;
}

// Opens and plays the file; done(false) when the player refuses it.
Task<void> openAndPlay(std::shared_ptr<MediaPlayer> player, std::string path,
                       std::function<void(bool)> done) {
  // The parameters are taken by value because the coroutine's frame has to hold them while open is
  // awaited.
  bool opened = true;
  try {
    co_await player->open(std::move(path), true);
  } catch (...) {
    opened = false;
  }
  // Called outside the try block, so an exception from the callback is not mistaken for a refused
  // file.
  done(opened);
}

// The frame holds its own reference to the player while dispose runs, since the callers have
// already given up theirs.
Task<void> disposeSoundPlayer(std::shared_ptr<MediaPlayer> player) { co_await player->dispose(); }

// Runs a database write under the context's error message.
void runWrite(Gtk::Widget& context,
              std::function<void(std::function<void(Result<int64_t>)>)> call) {
  // Drops the number a successful write returns, because the error display needs to know just
  // whether it succeeded.
  runWithErrorSnackBar(context, [call = std::move(call)](std::function<void(Result<void>)> done) {
    call([done = std::move(done)](Result<int64_t> result) {
      done(result.ok() ? Result<void>::success() : Result<void>::failure(result.error()));
    });
  });
}

}  // namespace

// ---- line

AudioLibraryLine::AudioLibraryLine(const AudioLibraryLineActions& actions)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), actions_(actions) {
  const auto& texts = actions_.texts;
  get_style_context()->add_class("audio-library-line");
  set_border_width(4);
  play_ = Gtk::make_managed<Gtk::Button>();
  playIcon_ = Gtk::make_managed<MaterialIcon>("play_arrow", kIconSize);
  play_->add(*playIcon_);
  play_->set_relief(Gtk::RELIEF_NONE);
  play_->set_valign(Gtk::ALIGN_CENTER);
  // The handlers read row_ when clicked, not when connected. A line that is bound to another row
  // therefore acts on the new one without reconnecting.
  play_->signal_clicked().connect([this] { actions_.togglePreview(row_); });
  pack_start(*play_, Gtk::PACK_SHRINK);

  auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  text->set_valign(Gtk::ALIGN_CENTER);
  title_ = Gtk::make_managed<Gtk::Label>();
  title_->set_xalign(0);
  title_->set_ellipsize(Pango::ELLIPSIZE_END);
  subtitle_ = Gtk::make_managed<Gtk::Label>();
  subtitle_->set_xalign(0);
  subtitle_->set_ellipsize(Pango::ELLIPSIZE_END);
  subtitle_->get_style_context()->add_class("dim-label");
  text->pack_start(*title_, Gtk::PACK_SHRINK);
  text->pack_start(*subtitle_, Gtk::PACK_SHRINK);
  pack_start(*text, Gtk::PACK_EXPAND_WIDGET);

  tags_ = iconButton("sell", texts.audioLibraryTags());
  tags_->signal_clicked().connect([this] { actions_.editTags(row_); });
  delete_ = iconButton("delete_outline", texts.deleteAction());
  delete_->signal_clicked().connect([this] { actions_.remove(row_); });
  use_ = Gtk::make_managed<Gtk::Button>(texts.use());
  use_->get_style_context()->add_class("suggested-action");
  use_->set_valign(Gtk::ALIGN_CENTER);
  use_->signal_clicked().connect([this] { actions_.use(row_); });
  pack_start(*tags_, Gtk::PACK_SHRINK);
  pack_start(*delete_, Gtk::PACK_SHRINK);
  pack_start(*use_, Gtk::PACK_SHRINK);

  // The key travels up from the focused button to the line. Passing false puts this handler before
  // the default one, and returning true stops the event, so GTK does not move the focus a second
  // time. Without onArrow the key takes its usual way.
  signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        const int step = event->keyval == GDK_KEY_Up ? -1 : event->keyval == GDK_KEY_Down ? 1 : 0;
        if (step == 0 || !onArrow) return false;
        onArrow(*this, step);
        return true;
      },
      false);
}

// Runs for the lines in view at each relayout, thus at each scroll step. The title is set again
// only for a changed row, while the index is stored in either case, as the same row can move to
// another place.
void AudioLibraryLine::bind(const AudioLibraryRow& row, size_t index) {
  index_ = index;
  if (row_ != row) {
    row_ = row;
    title_->set_text(row.title);
  }
  // The file's presence is looked at each time the line is bound.
  std::error_code error;
  // The overload with an error code does not throw; a path that cannot be examined gives false and
  // is shown as missing.
  const bool exists = std::filesystem::exists(row.path, error);
  subtitle_->set_text(audioLibrarySubtitle(row, exists, actions_.texts.fileMissing()));
  refreshPlaying();
}

// Asks the dialog for the playing id instead of keeping a flag, so a reused line cannot show the
// state of its former row.
void AudioLibraryLine::refreshPlaying() {
  const bool playing = actions_.isPlaying(row_.id);
  playIcon_->setName(playing ? "stop" : "play_arrow");
  const auto& texts = actions_.texts;
  nameIconButton(*play_, playing ? texts.audioLibraryStopListening() : texts.audioLibraryListen());
}

std::string AudioLibraryLine::title() const { return title_->get_text(); }
std::string AudioLibraryLine::subtitle() const { return subtitle_->get_text(); }

// Columns count from 0 in the order on screen: listen, tags, delete, use. focusColumn uses the
// same order, which lets the focus stay in its column when it moves to another line. The result is
// -1 when none of the four has the focus.
int AudioLibraryLine::focusedColumn() const {
  const Gtk::Button* buttons[] = {play_, tags_, delete_, use_};
  for (int i = 0; i < 4; ++i) {
    if (buttons[i]->has_focus()) return i;
  }
  return -1;
}

void AudioLibraryLine::focusColumn(int column) {
  Gtk::Button* buttons[] = {play_, tags_, delete_, use_};
  // Clamping keeps the array access in range: -1 goes to the first button and 7 to the last.
  buttons[std::clamp(column, 0, 3)]->grab_focus();
}

// ---- list

AudioLibraryList::AudioLibraryList(AudioLibraryLineActions actions) : actions_(std::move(actions)) {
  const auto& texts = actions_.texts;
  auto* empty = Gtk::make_managed<EmptyStateView>("library_music", texts.audioLibraryEmpty(),
                                                  texts.audioLibraryImportHint());
  add(*empty, "empty");
  scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_->add(layout_);
  add(*scroller_, "rows");
  // A stack switches only to a shown child.
  empty->show_all();
  scroller_->show_all();
  scroller_->get_vadjustment()->signal_value_changed().connect([this] { relayout(); });
  scroller_->signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
    // At an unchanged width the height may still differ, so the lines keep their size and just the
    // choice of visible rows is made again.
    if (allocation.get_width() == width_) return relayout();
    width_ = allocation.get_width();
    for (auto* line : lines_) line->set_size_request(width_, kLineHeight);
    layout_.set_size(width_, static_cast<guint>(rows_.size()) * kLineHeight);
    relayout();
  });
}

void AudioLibraryList::setRows(std::vector<AudioLibraryRow> rows) {
  rows_ = std::move(rows);
  // The layout gets the height of all rows although few of them have a widget; this gives the
  // scrollbar its true range. Before the first allocation the width may be 0, hence the minimum of
  // 1.
  layout_.set_size(std::max(width_, 1), static_cast<guint>(rows_.size()) * kLineHeight);
  set_visible_child(rows_.empty() ? "empty" : "rows");
  relayout();
}

bool AudioLibraryList::showsEmptyState() const { return get_visible_child_name() == "empty"; }

// The pool grows and does not shrink; lines without a row are hidden by relayout. Growing changes
// which line belongs to a row, so relayout binds the lines afterwards.
void AudioLibraryList::ensureLines(size_t count) {
  while (lines_.size() < count) {
    auto* line = Gtk::make_managed<AudioLibraryLine>(actions_);
    line->set_size_request(std::max(width_, 1), kLineHeight);
    line->onArrow = [this](AudioLibraryLine& from, int step) {
      // The index is read at the key press, since the line may show another row by then. It is
      // signed so that Up on row 0 gives -1 and is rejected instead of wrapping to a huge number.
      const auto target = static_cast<int64_t>(from.index()) + step;
      if (target < 0 || target >= static_cast<int64_t>(rows_.size())) return;
      // A line without a focused button reports -1, which becomes the first column.
      focusRow(static_cast<size_t>(target), std::max(from.focusedColumn(), 0));
    };
    layout_.put(*line, 0, 0);
    line->show_all();
    lines_.push_back(line);
  }
}

void AudioLibraryList::relayout() {
  auto adjustment = scroller_->get_vadjustment();
  // Before the first allocation the page size is 0; 460, the height the dialog requests for its
  // body, stands in so that lines exist from the start.
  const double page = adjustment->get_page_size() > 0 ? adjustment->get_page_size() : 460.0;
  const auto first = static_cast<size_t>(std::max(0.0, adjustment->get_value()) / kLineHeight);
  // Two extra lines cover the rows cut off at the top and bottom edges. If a line were 50 high, a
  // page of 460 would need 9 + 2 = 11 lines, and a scroll value of 130 would make row 2 the first.
  const size_t wanted = std::min(rows_.size(), static_cast<size_t>(page / kLineHeight) + 2);
  ensureLines(wanted);
  // Without lines the remainder by n below would divide by zero.
  if (lines_.empty()) return;
  // A ring: the row at index i is shown by line i mod n, so a row that
  // stays visible keeps its line (and the focus inside it).
  const size_t n = lines_.size();
  std::vector<bool> used(n, false);
  for (size_t i = first; i < std::min(rows_.size(), first + n); ++i) {
    AudioLibraryLine* line = lines_[i % n];
    used[i % n] = true;
    line->bind(rows_[i], i);
    layout_.move(*line, 0, static_cast<int>(i) * kLineHeight);
    line->show();
  }
  // Unused lines still carry the index of an earlier row; hiding them also tells lineOf not to
  // return them.
  for (size_t k = 0; k < n; ++k) {
    if (!used[k]) lines_[k]->hide();
  }
}

// Gives null for a row that is outside the range or scrolled out of view. The ring position alone
// proves nothing, as that line may show a different row or be hidden, so both are checked.
AudioLibraryLine* AudioLibraryList::lineOf(size_t index) {
  if (lines_.empty() || index >= rows_.size()) return nullptr;
  AudioLibraryLine* line = lines_[index % lines_.size()];
  return line->get_visible() && line->index() == index ? line : nullptr;
}

void AudioLibraryList::refreshPlaying() {
  for (auto* line : lines_) line->refreshPlaying();
}

// Scrolls just far enough to bring the row into view, then focuses it. With lines of 50, a page of
// 460 and a scroll value of 130, row 12 ends at 650, below the visible end at 590, so the value
// becomes 650 - 460 = 190.
void AudioLibraryList::focusRow(size_t index, int column) {
  if (index >= rows_.size()) return;
  auto adjustment = scroller_->get_vadjustment();
  const double top = static_cast<double>(index) * kLineHeight;
  const double page = adjustment->get_page_size();
  if (top < adjustment->get_value()) {
    adjustment->set_value(top);
  } else if (page > 0 && top + kLineHeight > adjustment->get_value() + page) {
    adjustment->set_value(top + kLineHeight - page);
  }
  // A row already in view causes no scroll signal, so the lines are bound here in any case before
  // lineOf looks for one.
  relayout();
  if (AudioLibraryLine* line = lineOf(index)) line->focusColumn(column);
}

// ---- dialog

AudioLibraryDialog::AudioLibraryDialog(
    Gtk::Widget& context, tandrel::Container& container,
    std::function<void(std::optional<AudioLibraryChoice>)> onResult, SoundPlayerFactory makePlayer)
    : SharedDialog(context, AppLocalizations::of(context).audioLibrary(),
                   AppLocalizations::of(context).use(), false),
      container_(container),
      repository_(container.read(audioLibraryRepositoryProvider)),
      onResult_(std::move(onResult)),
      makePlayer_(std::move(makePlayer)),
      actions_{.texts = AppLocalizations::of(context)} {
  const auto& texts = actions_.texts;
  get_style_context()->add_class("audio-library-dialog");
  // Use on a line answers; the frame's own confirm button is not shown.
  confirmButton().set_no_show_all(true);
  // Hiding alone would not last, because showAudioLibraryDialog calls show_all; the no-show-all
  // flag makes that call pass over the button.
  confirmButton().hide();
  cancelButton().set_label(texts.close());
  import_ = Gtk::make_managed<AccentButton>(
      texts.audioLibraryImportFile(), "upload", [this] { importFiles(); }, false);
  if (auto* actions = get_action_area()) {
    actions->pack_start(*import_, Gtk::PACK_SHRINK);
    actions->reorder_child(*import_, 0);
    if (auto* buttons = dynamic_cast<Gtk::ButtonBox*>(actions)) {
      // A button box gives its children equal widths; the exception lets the import button keep
      // its own width without stretching the close button.
      buttons->set_child_non_homogeneous(*import_, true);
    }
  }

  // The list takes a copy of actions_ when it is built, so the callbacks have to be in place
  // before the first rows arrive.
  actions_.togglePreview = [this](const AudioLibraryRow& row) { togglePreview(row); };
  actions_.editTags = [this](const AudioLibraryRow& row) { editTags(row); };
  actions_.remove = [this](const AudioLibraryRow& row) { deleteRow(row); };
  actions_.use = [this](const AudioLibraryRow& row) { choose(row); };
  // While nothing plays, playingId_ is empty and equals no id.
  actions_.isPlaying = [this](const std::string& id) { return playingId_ == id; };

  body().set_size_request(620, 460);
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  kindSelector_ = Gtk::make_managed<SegmentedChoice<std::string>>(
      std::vector<std::pair<std::string, std::string>>{{"music", texts.audioLibraryMusicTab()},
                                                       {"sfx", texts.audioLibrarySfxTab()},
                                                       {"voiceOver", texts.voiceOver()}},
      kind_, [this](const std::string& kind) { setKind(kind); });
  search_ = Gtk::make_managed<Gtk::SearchEntry>();
  search_->set_placeholder_text(texts.audioLibrarySearchHint());
  search_->set_hexpand(true);
  // "changed" comes at every keystroke ("search-changed" waits).
  search_->signal_changed().connect([this] { setQuery(search_->get_text()); });
  // The field takes Escape for itself; in this dialog Escape closes.
  search_->signal_stop_search().connect([this] { dismiss(); });
  top->pack_start(*kindSelector_, Gtk::PACK_SHRINK);
  top->pack_start(*search_, Gtk::PACK_EXPAND_WIDGET);
  body().pack_start(*top, Gtk::PACK_SHRINK);

  frame_ = Gtk::make_managed<AsyncValueView<std::vector<AudioLibraryRow>>>(
      [this](const std::vector<AudioLibraryRow>& rows) -> Gtk::Widget* {
        auto* list = Gtk::make_managed<AudioLibraryList>(actions_);
        list->setRows(rows);
        // The frame holds the list and may replace it, so list_ just tracks the widget and is read
        // through list().
        list_.emplace(*list);
        return list;
      });
  frame_->set_vexpand(true);
  frame_->setValue(AsyncValue<std::vector<AudioLibraryRow>>::loading());
  body().pack_start(*frame_, Gtk::PACK_EXPAND_WIDGET);
  // Comes last because the listener writes to frame_.
  watchRows();
}

AudioLibraryDialog::~AudioLibraryDialog() {
  *alive_ = false;
  answerIfOpen();
  // answered may have taken the player already; the exchange leaves null behind, so it is disposed
  // of once.
  if (player_) disposeSoundPlayer(std::exchange(player_, nullptr));
}

// Null until the first rows have built a list, and again once that widget is gone. Callers check
// for it.
AudioLibraryList* AudioLibraryDialog::list() {
  return list_ ? dynamic_cast<AudioLibraryList*>(list_->get()) : nullptr;
}

void AudioLibraryDialog::watchRows() {
  const auto stream = container_.read(audioLibraryRowsProvider(AudioLibraryQuery{kind_, query_}));
  // The list shown stays, marked, until the new pair's rows arrive.
  if (list() != nullptr) frame_->setRefreshing(true);
  // The new subscription takes the place of the one for the previous kind and query.
  rowsSubscription_ =
      stream->listen([this](const Result<std::vector<AudioLibraryRow>>& rows) { showRows(rows); });
}

void AudioLibraryDialog::showRows(const Result<std::vector<AudioLibraryRow>>& rows) {
  using Value = AsyncValue<std::vector<AudioLibraryRow>>;
  if (!rows.ok()) return frame_->setValue(Value::failure(rows.error()));
  frame_->setRefreshing(false);
  // Lines are bound again in place: nothing under the pointer is rebuilt.
  if (auto* shown = list()) return shown->setRows(rows.value());
  // No list stands at this point, so the frame builds one from the rows.
  frame_->setValue(Value::data(rows.value()));
}

void AudioLibraryDialog::setKind(const std::string& kind) {
  if (kind == kind_) return;
  // Stored before the selector is told, so a callback from select would stop at the test above
  // instead of subscribing again.
  kind_ = kind;
  kindSelector_->select(kind);
  watchRows();
}

void AudioLibraryDialog::setQuery(const std::string& query) {
  if (query == query_) return;
  query_ = query;
  // Setting the text emits the changed signal, which calls this method again; query_ is already
  // equal then, so the inner call returns and watchRows runs once. When the user typed the text,
  // the field has it already and is left alone.
  if (search_->get_text() != query) search_->set_text(query);
  watchRows();
}

// A click on the playing row pauses it and keeps the player for the next preview; a click on
// another row opens that file in the same player.
void AudioLibraryDialog::togglePreview(const AudioLibraryRow& row) {
  if (playingId_ == row.id) {
    playingId_.reset();
    if (player_) (void)player_->pause();
    if (auto* shown = list()) shown->refreshPlaying();
    return;
  }
  // The player is created at the first preview, so a dialog used without listening does not start
  // one. A factory given by the caller takes precedence over the mpv one.
  if (!player_) {
    if (!makePlayer_) {
      MpvMediaPlayerConfig soundOnly;
      soundOnly.video = false;
      makePlayer_ = mpvMediaPlayers(mainLoopTimerClock(), soundOnly);
    }
    player_ = makePlayer_();
  }
  (void)openAndPlay(player_, row.path, [this, alive = alive_, id = row.id](bool opened) {
    // A file the player refuses leaves the playing id as it was.
    if (!*alive || !opened) return;
    // Set after opening and not at the click, so the row played before stays marked until the new
    // file is open. The open can finish after the dialog is destroyed; alive is a shared flag
    // captured by value and is tested before a member is touched.
    playingId_ = id;
    if (auto* shown = list()) shown->refreshPlaying();
  });
}

TextInputDialog* AudioLibraryDialog::editTags(const AudioLibraryRow& row) {
  const auto texts = AppLocalizations::of(*this);
  TextInputOptions options;
  options.label = texts.audioLibraryTags();
  options.initialText = row.tags;
  // The answer may come when this dialog is gone, so the callback holds a weak handle and its own
  // copies of the repository and the id.
  const WeakWidget weak(*this);
  return showTextInputDialog(
      *this, texts.audioLibraryTags(),
      [weak, repository = repository_, id = row.id](std::optional<std::string> text) {
        Gtk::Widget* dialog = weak.get();
        // Cancelled: nothing is stored; an empty text is.
        if (!text || dialog == nullptr) return;
        runWrite(*dialog, [repository, id, tags = *text](auto done) {
          repository->setTags(id, tags).then(std::move(done));
        });
      },
      options);
}

void AudioLibraryDialog::deleteRow(const AudioLibraryRow& row) {
  // Only the row goes: the file stays for the reels that play it.
  runWrite(*this, [repository = repository_, id = row.id](auto done) {
    repository->deleteRow(id).then(std::move(done));
  });
}

void AudioLibraryDialog::choose(const AudioLibraryRow& row) {
  // Has to be stored before accept(), since answered reads it. The role follows the tab that is
  // open, not a property of the row.
  chosen_ = AudioLibraryChoice{row, audioRoleOfKind(kind_)};
  accept();
}

void AudioLibraryDialog::importFiles() {
  const WeakWidget weak(*this);
  const auto picked =
      pickFiles(*container_.read(messengerProvider),
                {{actions_.texts.audio(), {"mp3", "m4a", "wav", "aac", "flac", "ogg"}}});
  // The dialog can be closed while the file picker is open, so it must be found again before a
  // member is used.
  Gtk::Widget* shown = weak.get();
  if (picked.empty() || shown == nullptr || !weak.mounted()) return;
  std::vector<std::string> paths;
  paths.reserve(picked.size());
  for (const auto& file : picked) paths.push_back(file.path);
  // Service, paths and kind are copied into the action, so the worker does not read the dialog,
  // and switching tabs during the import does not change where the files go.
  runWithErrorSnackBar(*shown, [service = container_.read(audioLibraryServiceProvider),
                                paths = std::move(paths),
                                kind = kind_](std::function<void(Result<void>)> done) {
    runInBackground([service, paths, kind] { service->importFiles(paths, kind); }, std::move(done));
  });
}

void AudioLibraryDialog::answered(bool confirmed) {
  // The subscription ends first, so no more rows reach a dialog that is closing, and the preview
  // player is given up before the caller acts on the answer.
  rowsSubscription_ = Subscription();
  if (player_) disposeSoundPlayer(std::exchange(player_, nullptr));
  // A close without a choice is reported too, as an empty optional, so the caller gets an answer
  // in both cases.
  if (onResult_) onResult_(confirmed ? chosen_ : std::nullopt);
}

AudioLibraryDialog* showAudioLibraryDialog(
    Gtk::Widget& context, Container& container,
    std::function<void(std::optional<AudioLibraryChoice>)> onResult,
    SoundPlayerFactory makePlayer) {
  auto* dialog =
      new AudioLibraryDialog(context, container, std::move(onResult), std::move(makePlayer));
  dialog->show_all();
  dialog->present();
  return dialog;
}

AudioLibraryDialog* addLibrarySound(Gtk::Widget& context, Container& container,
                                    std::shared_ptr<TimelineController> controller,
                                    int64_t playheadMs, SoundPlayerFactory makePlayer) {
  // The open dialog does not keep the controller alive; if it is gone when the answer comes, the
  // choice is dropped.
  const std::weak_ptr<TimelineController> open = controller;
  return showAudioLibraryDialog(
      context, container,
      [open, playheadMs](std::optional<AudioLibraryChoice> choice) {
        auto controller = open.lock();
        if (!choice || !controller) return;
        const auto& [row, role] = *choice;
        // The clip goes to the playhead time passed in when the dialog was opened; later playhead
        // moves do not count.
        addLibraryAudioClip(*controller, playheadMs,
                            LibrarySound{row.path, row.title, row.durationMs}, role);
      },
      std::move(makePlayer));
}

}  // namespace tandrel
