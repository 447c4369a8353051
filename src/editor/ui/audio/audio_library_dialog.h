#pragma once

#include <gtkmm/layout.h>
#include <gtkmm/stack.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/ui/shared_dialog.h"
#include "controls/ui/weak_widget.h"
#include "core/db/row_records.h"
#include "core/main_loop.h"
#include "core/subscription.h"
#include "l10n/app_localizations.h"
#include "timeline/timeline_enums.h"

namespace Gtk {
class Button;
class Label;
class ScrolledWindow;
class SearchEntry;
}  // namespace Gtk

namespace tandrel {

class AudioLibraryRepository;
class Container;
class MaterialIcon;
class MediaPlayer;
class TextInputDialog;
class TimelineController;
template <class T>
class AsyncValueView;
template <class T>
class SegmentedChoice;

// The sound a user chose in the library and the role it gets.
using AudioLibraryChoice = std::pair<AudioLibraryRow, AudioRole>;
// Makes the sound-only player of the previews.
using SoundPlayerFactory = std::function<std::unique_ptr<MediaPlayer>()>;

// What a list line does when its buttons are pressed.
struct AudioLibraryLineActions {
  // The texts of the dialog's view.
  AppLocalizations texts;
  std::function<void(const AudioLibraryRow&)> togglePreview;
  std::function<void(const AudioLibraryRow&)> editTags;
  std::function<void(const AudioLibraryRow&)> remove;
  std::function<void(const AudioLibraryRow&)> use;
  std::function<bool(const std::string& id)> isPlaying;
};

// One line of the library list: play/stop, title and subtitle, tags,
// delete and use. Bound to a row in place.
class AudioLibraryLine : public Gtk::Box {
 public:
  explicit AudioLibraryLine(const AudioLibraryLineActions& actions);

  void bind(const AudioLibraryRow& row, size_t index);
  // Shows the play or stop icon for the bound row.
  void refreshPlaying();
  const AudioLibraryRow& row() const { return row_; }
  size_t index() const { return index_; }
  Gtk::Button& playButton() { return *play_; }
  Gtk::Button& tagsButton() { return *tags_; }
  Gtk::Button& deleteButton() { return *delete_; }
  Gtk::Button& useButton() { return *use_; }
  const MaterialIcon& playIcon() const { return *playIcon_; }
  std::string title() const;
  std::string subtitle() const;
  // The column (0..3) of the button holding the focus, or -1.
  int focusedColumn() const;
  void focusColumn(int column);

  std::function<void(AudioLibraryLine&, int step)> onArrow;

 private:
  const AudioLibraryLineActions& actions_;
  AudioLibraryRow row_;
  size_t index_ = 0;
  Gtk::Button* play_;
  MaterialIcon* playIcon_;
  Gtk::Label* title_;
  Gtk::Label* subtitle_;
  Gtk::Button* tags_;
  Gtk::Button* delete_;
  Gtk::Button* use_;
};

// The rows of the library, or the empty state when there are none. Lines
// exist only for the visible part of the list and are bound to rows as it
// scrolls; a row keeps its line while it stays visible. Up and Down move
// the focus to the same button of the line above or below.
class AudioLibraryList : public Gtk::Stack {
 public:
  static constexpr int kLineHeight = 56;

  explicit AudioLibraryList(AudioLibraryLineActions actions);

  void setRows(std::vector<AudioLibraryRow> rows);
  const std::vector<AudioLibraryRow>& rows() const { return rows_; }
  bool showsEmptyState() const;
  // The line bound to the row at the index while it is visible, else null.
  AudioLibraryLine* lineOf(size_t index);
  // How many lines exist (visible part only).
  size_t lineCount() const { return lines_.size(); }
  void refreshPlaying();
  // Scrolls the row into view and focuses the button of that column.
  void focusRow(size_t index, int column);
  Gtk::ScrolledWindow& scroller() { return *scroller_; }

 private:
  void relayout();
  void ensureLines(size_t count);

  AudioLibraryLineActions actions_;
  std::vector<AudioLibraryRow> rows_;
  Gtk::ScrolledWindow* scroller_;
  Gtk::Layout layout_;
  std::vector<AudioLibraryLine*> lines_;
  int width_ = 0;
};

// The audio library: a kind selector (music, sound effects, voice-over),
// a search field applied at every keystroke, and the live list of the
// matching rows with listening, tags, delete and use; Import and Close
// below. Use closes the dialog with the row and the role of the selected
// kind; Close, Escape and the window's close button with nothing. The
// preview player is made on the first listening and disposed with the
// dialog. Main thread only; the dialog deletes itself once answered.
class AudioLibraryDialog : public SharedDialog {
 public:
  AudioLibraryDialog(Gtk::Widget& context, tandrel::Container& container,
                     std::function<void(std::optional<AudioLibraryChoice>)> onResult,
                     SoundPlayerFactory makePlayer = {});
  ~AudioLibraryDialog() override;

  const std::string& kind() const { return kind_; }
  const std::string& query() const { return query_; }
  const std::optional<std::string>& playingId() const { return playingId_; }
  MediaPlayer* player() const { return player_.get(); }

  void setKind(const std::string& kind);
  void setQuery(const std::string& query);
  void togglePreview(const AudioLibraryRow& row);
  TextInputDialog* editTags(const AudioLibraryRow& row);
  void deleteRow(const AudioLibraryRow& row);
  void choose(const AudioLibraryRow& row);
  // Asks for sound files and imports them one after the other into the
  // selected kind; the first failure ends the import with one message.
  void importFiles();

  SegmentedChoice<std::string>& kindSelector() { return *kindSelector_; }
  Gtk::SearchEntry& searchField() { return *search_; }
  Gtk::Button& importButton() { return *import_; }
  Gtk::Button& closeButton() { return cancelButton(); }
  // The list once rows arrived; null while loading or failing.
  AudioLibraryList* list();

 protected:
  void answered(bool confirmed) override;

 private:
  void watchRows();
  void showRows(const Result<std::vector<AudioLibraryRow>>& rows);

  tandrel::Container& container_;
  std::shared_ptr<const AudioLibraryRepository> repository_;
  std::function<void(std::optional<AudioLibraryChoice>)> onResult_;
  SoundPlayerFactory makePlayer_;
  std::shared_ptr<MediaPlayer> player_;
  std::string kind_ = "music";
  std::string query_;
  std::optional<std::string> playingId_;
  std::optional<AudioLibraryChoice> chosen_;
  AudioLibraryLineActions actions_;
  SegmentedChoice<std::string>* kindSelector_;
  Gtk::SearchEntry* search_;
  Gtk::Button* import_;
  AsyncValueView<std::vector<AudioLibraryRow>>* frame_;
  // The list the frame shows; gone while it shows loading or an error.
  std::optional<WeakWidget> list_;
  Subscription rowsSubscription_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Opens the library over the context; onResult gets the choice or nothing.
AudioLibraryDialog* showAudioLibraryDialog(
    Gtk::Widget& context, Container& container,
    std::function<void(std::optional<AudioLibraryChoice>)> onResult,
    SoundPlayerFactory makePlayer = {});

// The music row of the Audio panel: the library, then the chosen sound on
// the timeline (`addLibraryAudioClip`: music from the start, other roles at
// the playhead) as one undo step with the new clip selected. Closing the
// dialog commits nothing.
AudioLibraryDialog* addLibrarySound(Gtk::Widget& context, Container& container,
                                    std::shared_ptr<TimelineController> controller,
                                    int64_t playheadMs, SoundPlayerFactory makePlayer = {});

}  // namespace tandrel
