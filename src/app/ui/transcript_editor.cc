/*
 * Shows a transcript as a list of clickable words that follows the player, with search, range
 * selection and text editing. state_ decides what is active, matched, selected or edited; the
 * widgets turn clicks into calls on it and then restyle or rebuild the affected rows. Rows are
 * built as they come into view, so code that touches a row must allow for an empty slot. Player
 * positions arrive through positionChanged(), and clicks on words and times go out through seek().
 * Idle callbacks hold a weak reference to alive_, because the editor may be gone when they run.
 */
#include "app/ui/transcript_editor.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/ui/transcript_range_to_reel.h"
#include "controls/brand_colors.h"
#include "controls/guarded_action.h"
#include "controls/ui/confirm_dialog.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/formatting.h"
#include "core/transcript_repository.h"
#include "l10n/app_localizations.h"
#include "preview/preview_player.h"
#include "transcribe/transcript_export_flow.h"
#include "transcribe/transcript_store.h"
#include "transcribe/transcription_actions.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/transcription_service.h"

namespace tandrel {

namespace {

constexpr Rgba kActiveWordColor = rgbHex(0xFFB020);
constexpr Rgba kMatchColor = rgbHex(0xFFEB3B);
// Height a row is given before it is built.
constexpr int kUnbuiltRowHeight = 56;
constexpr int64_t kScrollAnimationUs = 200'000;

// Turns a 0..1 channel into Pango's 16-bit one: 0.5 gives 32767.5, rounded to 32768. The clamp
// keeps values outside the range from wrapping in the cast.
guint16 channel16(double v) { return guint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

// Ranges are byte offsets with the end excluded. The list takes ownership of the attribute, so
// callers must not free it.
void addRange(PangoAttrList* list, PangoAttribute* attribute, guint start, guint end) {
  attribute->start_index = start;
  attribute->end_index = end;
  pango_attr_list_insert(list, attribute);
}

// Pango colours carry no opacity, so the alpha goes in as a second attribute over the same range.
void addBackground(PangoAttrList* list, const Rgba& color, guint start, guint end) {
  addRange(list,
           pango_attr_background_new(channel16(color.r), channel16(color.g), channel16(color.b)),
           start, end);
  addRange(list, pango_attr_background_alpha_new(channel16(color.a)), start, end);
}

Gtk::Button* iconButton(const std::string& icon, const std::string& tooltip, int size = 20) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->add(*Gtk::make_managed<MaterialIcon>(icon, size));
  button->get_style_context()->add_class("flat");
  nameIconButton(*button, tooltip);
  return button;
}

std::string sourceChipText(const Transcript& transcript, const AppLocalizations& texts) {
  switch (transcript.source) {
    case TranscriptSource::whisper:
      return "whisper.cpp";
    case TranscriptSource::imported:
      return texts.transcriptSourceImported();
    case TranscriptSource::sourceSubtitle:
      return texts.transcriptSourceSubtitles();
  }
  return {};
}

}  // namespace

// One segment's slot in the list: empty (with a height estimate) until it
// comes into view, then its time, words and edit button, or its edit field.
struct TranscriptEditor::Row {
  // These pointers own nothing: the widgets belong to their containers. A built row has either
  // words or field set, an unbuilt one neither.
  Gtk::Box* slot = nullptr;
  Gtk::Label* words = nullptr;
  Gtk::Entry* field = nullptr;
  bool built = false;
  // Byte range of each word in the label's text.
  std::vector<std::pair<guint, guint>> wordBytes;
};

TranscriptEditor::TranscriptEditor(tandrel::Container& container, MediaAsset asset,
                                   Transcript transcript, std::shared_ptr<PreviewPlayer> player,
                                   AddTranscriptRange onAddRange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      asset_(std::move(asset)),
      player_(std::move(player)),
      onAddRange_(std::move(onAddRange)),
      state_(std::move(transcript)) {
  set_name("transcript-editor");
  buildToolBar();
  pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

  scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller_->set_name("transcript-segments");
  scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  rowsBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  rowsBox_->set_margin_start(12);
  rowsBox_->set_margin_end(12);
  rowsBox_->set_margin_top(8);
  rowsBox_->set_margin_bottom(80);
  scroller_->add(*rowsBox_);
  pack_start(*scroller_, Gtk::PACK_EXPAND_WIDGET);
  // Scrolling changes the value; resizing the window or the list changes the page size or the
  // extent. Either can uncover slots that are still empty.
  scroller_->get_vadjustment()->signal_value_changed().connect([this] { buildVisibleRows(); });
  scroller_->get_vadjustment()->signal_changed().connect([this] { buildVisibleRows(); });
  // Building rows in the middle of a size allocation would change the layout being computed, so it
  // waits for an idle call. New slots get their places in this pass, so it is what leads to the
  // first rows of a fresh list.
  rowsBox_->signal_size_allocate().connect([this](Gtk::Allocation&) {
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.lock()) buildVisibleRows();
    });
  });

  const auto texts = AppLocalizations::of(*this);
  selectionBar_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  selectionBar_->set_name("transcript-selection-bar");
  selectionBar_->set_border_width(8);
  selectionText_ = Gtk::make_managed<Gtk::Label>();
  selectionText_->set_name("transcript-selection-text");
  selectionText_->set_xalign(0);
  // The range and the hint below it wrap beside the buttons rather than
  // being cut; a very narrow bar still ends them with an ellipsis.
  selectionText_->set_line_wrap(true);
  selectionText_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  selectionText_->set_lines(4);
  selectionText_->set_ellipsize(Pango::ELLIPSIZE_END);
  selectionBar_->pack_start(*selectionText_, Gtk::PACK_EXPAND_WIDGET);
  auto* play = iconButton("play_circle_outline", texts.playSelection());
  play->set_name("transcript-play-selection");
  play->signal_clicked().connect([this] {
    if (auto range = state_.selectedRange()) detach(player_->playRange(range->start, range->end));
  });
  auto* hook = Gtk::make_managed<Gtk::Button>();
  hook->set_name("transcript-add-hook");
  auto* hookContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  hookContent->pack_start(*Gtk::make_managed<MaterialIcon>("bolt", 18, rgbHex(0x000000)),
                          Gtk::PACK_SHRINK);
  hookContent->pack_start(*Gtk::make_managed<Gtk::Label>(texts.transcriptMakeHook()),
                          Gtk::PACK_SHRINK);
  hook->add(*hookContent);
  hook->get_style_context()->add_class("transcript-hook-button");
  hook->signal_clicked().connect([this] { addSelectionAs(SegmentType::hook); });
  auto* clip = Gtk::make_managed<Gtk::Button>();
  clip->set_name("transcript-add-clip");
  auto* clipContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  clipContent->pack_start(*Gtk::make_managed<MaterialIcon>("content_cut", 18), Gtk::PACK_SHRINK);
  clipContent->pack_start(*Gtk::make_managed<Gtk::Label>(texts.transcriptMakeClip()),
                          Gtk::PACK_SHRINK);
  clip->add(*clipContent);
  clip->signal_clicked().connect([this] { addSelectionAs(SegmentType::clip); });
  auto* close = iconButton("close", texts.transcriptClearSelection());
  close->set_name("transcript-clear-selection");
  close->signal_clicked().connect([this] { clearSelection(); });
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{play, hook, clip, close}) {
    selectionBar_->pack_start(*w, Gtk::PACK_SHRINK);
  }
  pack_start(*selectionBar_, Gtk::PACK_SHRINK);
  // Makes show_all() on a parent pass over the bar; updateSelectionBar() lifts this when there is
  // a range to show.
  selectionBar_->set_no_show_all(true);

  buildChips();
  buildRows();
  position_ = player_->positionMs().listen([this] { positionChanged(); });
  // The children go before this object: from here on nothing touches them.
  g_signal_connect(gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* editor = static_cast<TranscriptEditor*>(data);
                     *editor->alive_ = false;
                     editor->position_ = {};
                   }),
                   this);
}

TranscriptEditor::~TranscriptEditor() { *alive_ = false; }

void TranscriptEditor::buildToolBar() {
  const auto texts = AppLocalizations::of(*this);
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->set_border_width(8);
  chips_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  chips_->set_name("transcript-chips");
  bar->pack_start(*chips_, Gtk::PACK_SHRINK);

  auto* searchOverlay = Gtk::make_managed<Gtk::Overlay>();
  search_ = Gtk::make_managed<Gtk::Entry>();
  search_->set_name("transcript-search");
  search_->set_placeholder_text(texts.searchTranscript());
  search_->set_icon_from_icon_name("edit-find-symbolic", Gtk::ENTRY_ICON_PRIMARY);
  search_->signal_activate().connect([this] { runSearch(); });
  searchOverlay->add(*search_);
  counter_ = Gtk::make_managed<Gtk::Label>();
  counter_->set_name("transcript-match-counter");
  counter_->get_style_context()->add_class("body-small");
  counter_->set_halign(Gtk::ALIGN_END);
  counter_->set_margin_end(10);
  searchOverlay->add_overlay(*counter_);
  searchOverlay->set_overlay_pass_through(*counter_, true);
  bar->pack_start(*searchOverlay, Gtk::PACK_EXPAND_WIDGET);

  previous_ = iconButton("keyboard_arrow_up", texts.previousSearchResult());
  previous_->set_name("transcript-previous-match");
  previous_->signal_clicked().connect([this] { showMatch(state_.previousMatch()); });
  next_ = iconButton("keyboard_arrow_down", texts.nextSearchResult());
  next_->set_name("transcript-next-match");
  next_->signal_clicked().connect([this] { showMatch(state_.nextMatch()); });
  bar->pack_start(*previous_, Gtk::PACK_SHRINK);
  bar->pack_start(*next_, Gtk::PACK_SHRINK);

  follow_ = Gtk::make_managed<Gtk::ToggleButton>();
  follow_->set_name("transcript-follow");
  follow_->add(*Gtk::make_managed<MaterialIcon>("gps_fixed", 20));
  follow_->get_style_context()->add_class("flat");
  // Set before the toggled handler is connected, so this call does not run it.
  follow_->set_active(state_.followPlayback);
  nameIconButton(*follow_, texts.followPlaybackOn());
  follow_->signal_toggled().connect([this] {
    state_.followPlayback = follow_->get_active();
    const auto t = AppLocalizations::of(*this);
    nameIconButton(*follow_, state_.followPlayback ? t.followPlaybackOn() : t.followPlaybackOff());
  });
  bar->pack_start(*follow_, Gtk::PACK_SHRINK);

  auto* menuButton = Gtk::make_managed<Gtk::MenuButton>();
  menuButton->set_name("transcript-menu");
  menuButton->add(*Gtk::make_managed<MaterialIcon>("more_vert", 20));
  menuButton->get_style_context()->add_class("flat");
  auto* menu = Gtk::make_managed<Gtk::Menu>();
  const std::pair<const char*, TranscriptFormat> exports[] = {{"srt", TranscriptFormat::srt},
                                                              {"vtt", TranscriptFormat::vtt},
                                                              {"txt", TranscriptFormat::txt}};
  for (const auto& [value, format] : exports) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>(texts.exportAsFormat(std::string(".") + value));
    item->set_name(std::string("transcript-export-") + value);
    item->signal_activate().connect([this, format = format] { exportAs(format); });
    menu->append(*item);
  }
  menu->append(*Gtk::make_managed<Gtk::SeparatorMenuItem>());
  auto* replace = Gtk::make_managed<Gtk::MenuItem>(texts.changeTranscriptSource());
  replace->set_name("transcript-replace");
  replace->signal_activate().connect([this] { discardTranscript(); });
  menu->append(*replace);
  // The menu pops up in a window of its own, so show_all() on the editor does not reach its items.
  menu->show_all();
  menuButton->set_popup(*menu);
  bar->pack_start(*menuButton, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  updateSearchControls();
}

// Takes a new transcript while keeping as much of the list as it can. With an equal number of
// segments the rows are refilled in place; otherwise the list is rebuilt and an open edit is
// dropped, because its index may now mean another segment.
void TranscriptEditor::setTranscript(Transcript transcript) {
  if (transcript == state_.transcript()) return;
  // This and the edited segment are read before the transcript is moved away and state_ takes the
  // new one.
  const bool sameSegments = transcript.segments.size() == rows_.size();
  const auto edited = state_.editedSegment();
  state_.setTranscript(std::move(transcript));
  buildChips();
  if (sameSegments) {
    // Rows keep their places (and the list its position); a row being
    // edited keeps its field and what was typed in it.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      // Unbuilt rows are left out, as they read the new transcript when they come into view.
      if (rows_[i]->built && edited != i) buildRow(i);
    }
  } else {
    if (edited) state_.cancelEdit();
    buildRows();
  }
  updateSearchControls();
  updateSelectionBar();
}

void TranscriptEditor::focusSearch() { search_->grab_focus(); }

void TranscriptEditor::buildChips() {
  const auto texts = AppLocalizations::of(*this);
  for (Gtk::Widget* chip : chips_->get_children()) chips_->remove(*chip);
  const auto addChip = [this](const std::string& text, const std::string& name) {
    auto* chip = Gtk::make_managed<Gtk::Label>(text);
    chip->set_name(name);
    chip->get_style_context()->add_class("transcript-chip");
    chips_->pack_start(*chip, Gtk::PACK_SHRINK);
  };
  addChip(sourceChipText(state_.transcript(), texts), "transcript-source-chip");
  if (state_.transcript().language) {
    addChip(*state_.transcript().language, "transcript-language-chip");
  }
  chips_->show_all();
}

// Makes one empty slot per segment, so a long transcript costs a box per row until its words are
// needed. The requested height makes the scroll extent a rough estimate: 1000 segments reserve
// about 56,000 px.
void TranscriptEditor::buildRows() {
  for (Gtk::Widget* child : rowsBox_->get_children()) rowsBox_->remove(*child);
  rows_.clear();
  rows_.reserve(state_.transcript().segments.size());
  for (std::size_t i = 0; i < state_.transcript().segments.size(); ++i) {
    auto row = std::make_unique<Row>();
    row->slot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    row->slot->set_size_request(-1, kUnbuiltRowHeight);
    rowsBox_->pack_start(*row->slot, Gtk::PACK_SHRINK);
    rows_.push_back(std::move(row));
  }
  rowsBox_->show_all();
  buildVisibleRows();
}

bool TranscriptEditor::isRowBuilt(std::size_t segment) const {
  return segment < rows_.size() && rows_[segment]->built;
}

// Builds the empty slots that touch the viewport. Repeated calls cost little, since built rows are
// passed over, and before the list is realized the call does nothing.
void TranscriptEditor::buildVisibleRows() {
  if (!*alive_ || !scroller_->get_realized() || rows_.empty()) return;
  const auto adjustment = scroller_->get_vadjustment();
  const double top = adjustment->get_value();
  const double bottom = top + std::max(adjustment->get_page_size(), 1.0);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const auto a = rows_[i]->slot->get_allocation();
    // GTK starts a widget with an allocation of 1 by 1 at -1, -1; such a slot has not been placed
    // yet and says nothing about what is in view.
    if (a.get_height() <= 1 && a.get_y() < 0) continue;
    // Slots lie in order down the list, so the rest are below the view too.
    if (a.get_y() > bottom) break;
    // With the view at 500 to 1100, a slot at 460 with height 56 ends at 516 and is built; one at
    // 400 ends at 456 and is not.
    if (a.get_y() + a.get_height() >= top && !rows_[i]->built) buildRow(i);
  }
}

// Fills a slot from state_: an edit field if this segment is being edited, else the time, the edit
// button and the words. It replaces whatever the slot held, so it also switches a row between the
// two forms and refreshes its text.
void TranscriptEditor::buildRow(std::size_t segment) {
  Row& row = *rows_[segment];
  for (Gtk::Widget* child : row.slot->get_children()) row.slot->remove(*child);
  row.built = true;
  // Cleared along with the removed widgets, as restyleRow() and endEdit() decide by these
  // pointers.
  row.words = nullptr;
  row.field = nullptr;
  row.slot->set_size_request(-1, -1);
  row.slot->set_margin_bottom(10);
  const auto texts = AppLocalizations::of(*this);
  // This reference lasts only until the transcript changes; the handlers below copy the start time
  // or the index instead of keeping it.
  const TranscriptSegment& s = state_.transcript().segments[segment];

  if (state_.editedSegment() == segment) {
    row.field = Gtk::make_managed<Gtk::Entry>();
    row.field->set_name("transcript-edit-field");
    row.field->set_text(s.text());
    row.field->set_placeholder_text(texts.editTranscriptTextHint());
    row.field->set_tooltip_text(texts.editTranscriptTextHint());
    auto* field = row.field;
    // The field goes away when editing ends, so its own signals end editing
    // once they are done.
    const auto later = [this](std::function<void()> step) {
      Glib::signal_idle().connect_once([step, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) step();
      });
    };
    field->signal_activate().connect([this, segment, field, later] {
      // The text is read now, while the field exists; when the idle call runs, the row may already
      // have been rebuilt.
      later([this, segment, text = std::string(field->get_text())] {
        saveSegmentEdit(segment, text);
      });
    });
    // The false at the end connects this ahead of the entry's own key handler, and returning true
    // keeps Escape from going further.
    field->signal_key_press_event().connect(
        [this, later](GdkEventKey* event) {
          if (event->keyval != GDK_KEY_Escape) return false;
          // Cancelled at once, not in the idle call: a focus-out caused by removing the field then
          // finds no edited segment and saves nothing.
          state_.cancelEdit();
          later([this] { endEdit(); });
          return true;
        },
        false);
    // Leaving the field saves as Enter does. When both happen, the second save finds the segment
    // no longer edited and stops in saveSegmentEdit().
    field->signal_focus_out_event().connect([this, segment, field, later](GdkEventFocus*) {
      later([this, segment, text = std::string(field->get_text())] {
        saveSegmentEdit(segment, text);
      });
      return false;
    });
    row.slot->pack_start(*field, Gtk::PACK_SHRINK);
    row.slot->show_all();
    field->grab_focus();
    return;
  }

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  // A label has no window of its own to take clicks or a cursor, hence the event box, here and
  // around the words.
  auto* time = Gtk::make_managed<Gtk::EventBox>();
  time->set_name("transcript-segment-time");
  auto* timeLabel = Gtk::make_managed<Gtk::Label>();
  char color[8];
  std::snprintf(color, sizeof color, "#%02X%02X%02X", int(std::lround(kBrandAccent.r * 255)),
                int(std::lround(kBrandAccent.g * 255)), int(std::lround(kBrandAccent.b * 255)));
  timeLabel->set_markup(std::string("<span font_features=\"tnum\" foreground=\"") + color + "\">" +
                        formatTimecode(s.start, false) + "</span>");
  time->add(*timeLabel);
  time->signal_button_press_event().connect([this, start = s.start](GdkEventButton* event) {
    if (event->type != GDK_BUTTON_PRESS || event->button != 1) return false;
    seek(start);
    return true;
  });
  time->signal_realize().connect([time] {
    time->get_window()->set_cursor(Gdk::Cursor::create(time->get_display(), "pointer"));
  });
  header->pack_start(*time, Gtk::PACK_SHRINK);
  auto* edit = iconButton("edit", texts.editTranscriptText(), 16);
  edit->set_name("transcript-edit-segment");
  edit->signal_clicked().connect([this, segment] { beginSegmentEdit(segment); });
  header->pack_end(*edit, Gtk::PACK_SHRINK);
  row.slot->pack_start(*header, Gtk::PACK_SHRINK);

  // Joins the words with spaces and notes the bytes of each: "we go" gives 0 to 2 and 3 to 5. The
  // offsets count bytes, not characters, as Pango's attributes and xy_to_index() do, so text
  // beyond ASCII keeps its marks in place. The spaces belong to no word.
  std::string text;
  row.wordBytes.clear();
  for (const auto& word : s.words) {
    const auto start = guint(text.size());
    text += word.text;
    row.wordBytes.emplace_back(start, guint(text.size()));
    text += ' ';
  }
  auto* wordsBox = Gtk::make_managed<Gtk::EventBox>();
  wordsBox->set_name("transcript-words");
  row.words = Gtk::make_managed<Gtk::Label>(text);
  row.words->set_xalign(0);
  row.words->set_line_wrap(true);
  row.words->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  wordsBox->add(*row.words);
  wordsBox->signal_realize().connect([wordsBox] {
    wordsBox->get_window()->set_cursor(Gdk::Cursor::create(wordsBox->get_display(), "pointer"));
  });
  wordsBox->signal_button_press_event().connect([this, segment](GdkEventButton* event) {
    if (event->type != GDK_BUTTON_PRESS || event->button != 1) return false;
    Row& r = *rows_[segment];
    int ox = 0;
    int oy = 0;
    r.words->get_layout_offsets(ox, oy);
    int index = 0;
    int trailing = 0;
    // The press comes in pixels of the event box; taking off the layout's offset and multiplying
    // by PANGO_SCALE gives the layout's own units.
    const bool inside = r.words->get_layout()->xy_to_index(
        int((event->x - ox) * PANGO_SCALE), int((event->y - oy) * PANGO_SCALE), index, trailing);
    if (!inside) return false;
    for (std::size_t w = 0; w < r.wordBytes.size(); ++w) {
      if (guint(index) >= r.wordBytes[w].first && guint(index) < r.wordBytes[w].second) {
        // Word numbers run through the whole transcript: the third word of a segment that starts
        // at word 40 has w = 2 and becomes 42.
        tapWord(state_.firstWordOf(segment) + w, (event->state & GDK_SHIFT_MASK) != 0);
        return true;
      }
    }
    return false;
  });
  row.slot->pack_start(*wordsBox, Gtk::PACK_SHRINK);
  row.slot->show_all();
  // Has to come last, since it needs built, words and wordBytes to be set.
  restyleRow(segment);
}

// Gives the row's label a new attribute list made from the look state_ reports for each word. The
// list replaces the former one whole, so marks that no longer apply vanish without being removed
// one by one.
void TranscriptEditor::restyleRow(std::size_t segment) {
  // Empty slots and rows with an edit field have no words to mark; buildRow() styles them once the
  // words are there.
  if (segment >= rows_.size() || !rows_[segment]->built || !rows_[segment]->words) return;
  Row& row = *rows_[segment];
  ++restyles_;
  PangoAttrList* list = pango_attr_list_new();
  pango_attr_list_insert(list, pango_attr_line_height_new(1.5));
  const std::size_t first = state_.firstWordOf(segment);
  for (std::size_t w = 0; w < row.wordBytes.size(); ++w) {
    const auto [start, end] = row.wordBytes[w];
    switch (state_.wordLook(first + w)) {
      case WordLook::selected:
        addBackground(list, kBrandAccent.withOpacity(0.35), start, end);
        break;
      case WordLook::active:
        addBackground(list, kActiveWordColor, start, end);
        addRange(list, pango_attr_foreground_new(0, 0, 0), start, end);
        addRange(list, pango_attr_weight_new(PANGO_WEIGHT_SEMIBOLD), start, end);
        break;
      case WordLook::matched:
        addBackground(list, kMatchColor.withOpacity(0.3), start, end);
        break;
      case WordLook::unsure:
        // Pango has no dotted underline; its error underline is the dotted
        // wave the toolkit uses for doubtful words.
        addRange(list, pango_attr_underline_new(PANGO_UNDERLINE_ERROR), start, end);
        break;
      case WordLook::plain:
        break;
    }
  }
  gtk_label_set_attributes(row.words->gobj(), list);
  // The label holds its own reference, so the one made here is given back.
  pango_attr_list_unref(list);
}

void TranscriptEditor::restyleWord(int word) {
  if (word < 0) return;
  restyleRow(state_.segmentOfWord(std::size_t(word)));
}

// Expects valid word numbers with first not after last, and restyles whole rows, including the
// segments in between.
void TranscriptEditor::restyleWords(std::size_t first, std::size_t last) {
  for (std::size_t s = state_.segmentOfWord(first); s <= state_.segmentOfWord(last); ++s) {
    restyleRow(s);
  }
}

void TranscriptEditor::restyleAll() {
  for (std::size_t i = 0; i < rows_.size(); ++i) restyleRow(i);
}

// Runs on each change of the player's position, so it does little: it stops unless the active word
// changed, and then restyles one row, or two when the word moved to another segment.
void TranscriptEditor::positionChanged() {
  const int before = state_.activeWord();
  const auto change =
      state_.followPosition(player_->positionMs().state(), player_->isPlaying().state());
  if (!change.activeWordChanged) return;
  const int after = state_.activeWord();
  restyleWord(before);
  // If both words share a segment, restyling the old word's row has covered the new one too. With
  // before at -1 nothing has been restyled yet, so the new row needs it.
  if (after >= 0 && (before < 0 || state_.segmentOfWord(std::size_t(before)) !=
                                       state_.segmentOfWord(std::size_t(after)))) {
    restyleWord(after);
  }
  if (change.scrollTo) scrollToWord(*change.scrollTo);
}

void TranscriptEditor::scrollToWord(std::size_t word) {
  const std::size_t segment = state_.segmentOfWord(word);
  const auto adjustment = scroller_->get_vadjustment();
  const double maxExtent = adjustment->get_upper() - adjustment->get_page_size();
  if (segment < rows_.size() && rows_[segment]->built) {
    const double y = rows_[segment]->slot->get_allocation().get_y();
    // Leaves the row 30 % down the page: with y = 2000 and a page of 600 the target is 1820. The
    // inner max keeps the clamp's upper bound from falling below 0.
    animateScrollTo(
        std::clamp(y - 0.3 * adjustment->get_page_size(), 0.0, std::max(maxExtent, 0.0)));
    return;
  }
  if (!scroller_->get_realized()) return;
  // A jump ends a running animation, which would otherwise pull the list back.
  if (scrollTick_) {
    scroller_->remove_tick_callback(scrollTick_);
    scrollTick_ = 0;
  }
  const double words = double(std::max<std::size_t>(state_.index().size(), 1));
  // An empty slot's place is only estimated, from the word's share of the transcript: word 500 of
  // 2000 with an extent of 8000 goes to 2000. The changed value then makes buildVisibleRows() fill
  // the rows there.
  adjustment->set_value(double(word) / words * std::max(maxExtent, 0.0));
}

// Moves the list on each frame for 200 ms. A new call takes the place of a running one and starts
// from where the list is now.
void TranscriptEditor::animateScrollTo(double target) {
  if (scrollTick_) scroller_->remove_tick_callback(scrollTick_);
  const double from = scroller_->get_vadjustment()->get_value();
  const int64_t startUs = g_get_monotonic_time();
  scrollTick_ = scroller_->add_tick_callback(
      [this, from, target, startUs](const Glib::RefPtr<Gdk::FrameClock>&) {
        const double t =
            std::min(1.0, double(g_get_monotonic_time() - startUs) / double(kScrollAnimationUs));
        // Fast at first and slow at the end: t = 0.5 gives 0.75, so a move from 100 to 300 stands
        // at 250 after half the time.
        const double eased = 1 - (1 - t) * (1 - t);
        scroller_->get_vadjustment()->set_value(from + (target - from) * eased);
        if (t < 1.0) return true;
        // Returning false removes the callback, so its id is cleared first; otherwise the next
        // scroll would try to remove it again.
        scrollTick_ = 0;
        return false;
      });
}

void TranscriptEditor::runSearch() {
  // A copy of the old matches: if the new search finds nothing, the rows must still be restyled to
  // clear the former marks.
  const auto before = state_.matches();
  showMatch(state_.search(search_->get_text()));
  if (state_.matches().empty() && before.empty()) {
    updateSearchControls();
    return;
  }
  restyleAll();
  updateSearchControls();
}

void TranscriptEditor::showMatch(const std::optional<PhraseMatch>& match) {
  if (!match) {
    updateSearchControls();
    return;
  }
  restyleAll();
  updateSearchControls();
  updateSelectionBar();
  scrollToWord(match->first);
  seek(state_.index().words()[match->first].start);
}

void TranscriptEditor::updateSearchControls() {
  const auto& matches = state_.matches();
  previous_->set_sensitive(!matches.empty());
  next_->set_sensitive(!matches.empty());
  // currentMatch() counts from 0, so the first of five matches shows as 1/5; without matches the
  // counter is blank.
  counter_->set_text(matches.empty() ? std::string()
                                     : std::to_string(state_.currentMatch() + 1) + "/" +
                                           std::to_string(matches.size()));
}

void TranscriptEditor::updateSelectionBar() {
  const auto range = state_.selectedRange();
  if (!range) {
    selectionBar_->hide();
    return;
  }
  const auto texts = AppLocalizations::of(*this);
  char seconds[32];
  // The range is in milliseconds: 12400 to 15900 shows as 3.5.
  std::snprintf(seconds, sizeof seconds, "%.1f", double(range->end - range->start) / 1000.0);
  selectionText_->set_text(formatTimecode(range->start, true) + " – " +
                           formatTimecode(range->end, true) + " (" + texts.secondsShort(seconds) +
                           ")\n" + texts.transcriptShiftClickHint());
  selectionBar_->set_no_show_all(false);
  selectionBar_->show_all();
}

void TranscriptEditor::tapWord(std::size_t word, bool shift) {
  if (word >= state_.index().size()) return;
  const auto old = state_.selection();
  const int64_t start = state_.tapWord(word, shift);
  // The span to restyle covers the word, the old selection and the new one: 5 to 9 before and 12
  // to 12 after gives 5 to 12, so old marks go as new ones appear.
  std::size_t low = word;
  std::size_t high = word;
  for (const auto& range : {old, state_.selection()}) {
    if (!range) continue;
    low = std::min(low, range->first);
    high = std::max(high, range->last);
  }
  restyleWords(low, high);
  updateSelectionBar();
  seek(start);
}

void TranscriptEditor::clearSelection() {
  // Kept because the rows to restyle cannot be found once the selection is cleared.
  const auto old = state_.selection();
  state_.clearSelection();
  if (old) restyleWords(old->first, old->last);
  updateSelectionBar();
}

void TranscriptEditor::seek(int64_t ms) { detach(player_->seekTo(ms)); }

void TranscriptEditor::addSelectionAs(SegmentType type) {
  const auto range = state_.selectedRange();
  if (!range) return;
  if (onAddRange_) {
    // The callback may remove the editor, so this is tested before the selection is cleared.
    const auto alive = std::weak_ptr<bool>(alive_);
    onAddRange_(type, range->start, range->end, range->label);
    if (alive.lock()) clearSelection();
    return;
  }
  addTranscriptRangeToReel(*this, container_, asset_.projectId, asset_.id, type, range->start,
                           range->end, range->label);
}

void TranscriptEditor::beginSegmentEdit(std::size_t segment) {
  if (segment >= rows_.size()) return;
  // Another segment's edit ends with its text saved, as a tap outside it.
  const auto previous = state_.editedSegment();
  if (previous && *previous != segment && rows_[*previous]->field) {
    // Has to come before beginEdit(): once another segment is the edited one, saveSegmentEdit()
    // would refuse this text.
    saveSegmentEdit(*previous, rows_[*previous]->field->get_text());
  }
  state_.beginEdit(segment);
  buildRow(segment);
}

void TranscriptEditor::endEdit() {
  // buildRow() makes an edit field for the edited segment, so the edit must end before the rows
  // are rebuilt.
  state_.cancelEdit();
  // Rows still showing an edit field show their words again.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i]->field) buildRow(i);
  }
}

void TranscriptEditor::saveSegmentEdit(std::size_t segment, const std::string& text) {
  // Enter, leaving the field and starting another edit can each ask for the same save; this lets
  // one through.
  if (state_.editedSegment() != segment) return;
  auto changed = state_.saveSegmentEdit(segment, text);
  if (segment < rows_.size()) buildRow(segment);
  if (!changed) return;
  // A failed save is not caught: the text stays only until the next rebuild.
  auto repository = container_.read(transcriptRepositoryProvider);
  saveTranscript(*repository, asset_.id, std::move(*changed)).then([](Result<void>) {});
}

void TranscriptEditor::exportAs(TranscriptFormat format) {
  // The chooser runs the main loop while it is open: the editor may go.
  Messenger* messenger = container_.read(messengerProvider);
  auto service = container_.read(transcriptionServiceProvider);
  const WeakWidget self(*this);
  // The transcript and the title are copied, as the export needs them even when the editor goes
  // while the chooser is open.
  const Transcript transcript = state_.transcript();
  const std::string title = asset_.title;
  auto written = exportTranscriptAs(*messenger, *service, transcript, title, format,
                                    [self] { return self.mounted(); });
  Gtk::Widget* widget = self.get();
  if (!written || !widget) return;
  runWithErrorSnackBar(*widget, waitForFuture(std::move(*written)), [self](bool ok) {
    Gtk::Widget* widget = self.get();
    if (!ok || !widget || !self.mounted()) return;
    showMessageSnackBar(*widget, AppLocalizations::of(*widget).transcriptExported());
  });
}

// Asks first, then deletes the stored transcript. The handler holds the repository and the asset's
// id rather than this, so it does not depend on the editor still being there when the answer
// comes.
void TranscriptEditor::discardTranscript() {
  const auto texts = AppLocalizations::of(*this);
  showConfirmDialog(
      *this, texts.replaceTranscriptQuestion(), texts.replaceTranscriptWarning(),
      texts.deleteAndChooseAgain(),
      [repository = container_.read(transcriptRepositoryProvider), assetId = asset_.id](bool yes) {
        if (yes) repository->deleteTranscript(assetId).then([](Result<void>) {});
      },
      true);
}

}  // namespace tandrel
