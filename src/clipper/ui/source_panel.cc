/*
 * Builds the panel's widgets once in the constructor, then copies the model's state into them
 * through update(), which takes a bit mask of the parts that changed. Handlers pass the user's
 * actions to the model and leave the widgets alone, so a new mark, selection or source shows up
 * with a later update(). The updating_ flag separates a choice made by the user in the dropdown
 * from the changes showSources() makes itself.
 */
#include "clipper/ui/source_panel.h"

#include <utility>

#include "clipper/clipper_screen_model.h"
#include "clipper/ui/crop_overlay_view.h"
#include "clipper/ui/source_strip.h"
#include "controls/ui/left_to_right.h"
#include "controls/ui/material_icon.h"
#include "core/formatting.h"
#include "preview/task.h"
#include "preview/ui/player_video_view.h"

namespace tandrel {

namespace {

Gtk::Button* addButton(const char* icon, const std::string& label, const char* name) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name(name);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  box->pack_start(*Gtk::make_managed<MaterialIcon>(icon, 16), Gtk::PACK_SHRINK);
  box->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
  button->add(*box);
  return button;
}

// The height of -1 leaves the natural height, so the spacer only claims width.
Gtk::Widget* gap(int width) {
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_size_request(width, -1);
  return space;
}

}  // namespace

MarkButton::MarkButton(const std::string& label, const std::string& tooltip, const char* styleClass)
    : label_(label) {
  get_style_context()->add_class("mark-button");
  get_style_context()->add_class(styleClass);
  set_tooltip_text(tooltip);
  set_label(label_);
}

// An unchanged mark returns early, so repeated updates cost nothing. The test is for a value and
// not for zero: a mark at 0 ms counts as set and shows its time. The "set" class is added and
// removed together with the time in the label, so the two must stay in step.
void MarkButton::setMark(std::optional<int64_t> ms) {
  if (ms == mark_) return;
  mark_ = ms;
  set_label(ms ? label_ + " " + formatTimecode(*ms) : label_);
  if (ms) {
    get_style_context()->add_class("set");
  } else {
    get_style_context()->remove_class("set");
  }
}

SourcePanel::SourcePanel(ClipperScreenModel& model, const AppLocalizations& texts)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), model_(model), texts_(texts) {
  set_name("source-panel");

  sourceRow_.set_margin_start(12);
  sourceRow_.set_margin_end(12);
  sourceRow_.set_margin_top(8);
  // Keeps a show_all() on a parent from revealing the row while there are fewer than two sources.
  // Such a call also skips the row's children, which is why the label and the dropdown are shown
  // one by one below.
  sourceRow_.set_no_show_all(true);
  auto* label = Gtk::make_managed<Gtk::Label>(texts_.sourceVideoLabel());
  sourceRow_.pack_start(*label, Gtk::PACK_SHRINK);
  label->show();
  sourceRow_.pack_start(dropdown_, Gtk::PACK_EXPAND_WIDGET);
  dropdown_.show();
  dropdown_.signal_changed().connect([this] {
    // Emptying, filling and selecting in showSources() emit this signal too. Without the guard, a
    // refresh from the model would come back to it as a choice by the user.
    if (updating_) return;
    const auto id = dropdown_.get_active_id();
    // The id is empty while no row is active, and then there is nothing to choose.
    if (!id.empty()) model_.chooseSource(id);
  });
  pack_start(sourceRow_, Gtk::PACK_SHRINK);

  markIn_ = Gtk::make_managed<MarkButton>(
      texts_.inPoint(), texts_.markPointAtPlayhead(texts_.inPoint(), "I"), "mark-in");
  markIn_->set_name("clipper-mark-in");
  markIn_->signal_clicked().connect([this] { model_.markInAtPlayhead(); });
  markOut_ = Gtk::make_managed<MarkButton>(
      texts_.outPoint(), texts_.markPointAtPlayhead(texts_.outPoint(), "O"), "mark-out");
  markOut_->set_name("clipper-mark-out");
  markOut_->signal_clicked().connect([this] { model_.markOutAtPlayhead(); });
  addHook_ = addButton("bolt", texts_.hookWithKey(), "clipper-add-hook");
  addHook_->get_style_context()->add_class("add-hook");
  addHook_->signal_clicked().connect([this] { model_.addFromMarks(SegmentType::hook); });
  addClip_ = addButton("content_cut", texts_.clipWithKey(), "clipper-add-clip");
  addClip_->signal_clicked().connect([this] { model_.addFromMarks(SegmentType::clip); });

  // The crop overlay over the video, in the player's overlay.
  cropOverlay_ = Gtk::make_managed<ClipperCropOverlay>(model_, texts_);
  // The overlay has to be created before this call, because the player view takes its pointer
  // here.
  player_ = Gtk::make_managed<PlayerVideoView>(
      model_.sharedPlayer(), cropOverlay_,
      std::vector<Gtk::Widget*>{markIn_, gap(4), markOut_, gap(8), addHook_, gap(4), addClip_});
  keepLeftToRight(*player_);
  pack_start(*player_, Gtk::PACK_EXPAND_WIDGET);

  // The source strip under the player.
  stripSlot_.set_name("source-strip-slot");
  stripSlot_.set_margin_start(8);
  stripSlot_.set_margin_end(8);
  SourceRangeStrip::Actions actions;
  // The callback returns nothing to the strip, so the strip does not learn when the seek ends.
  actions.seek = [this](int64_t timeMs) { detach(model_.player().seekTo(timeMs)); };
  actions.onSelect = [this](const std::string& id) { model_.selectFromStrip(id); };
  actions.onTrim = [this](const std::string& id, int64_t startMs, int64_t endMs) {
    model_.trimSegment(id, startMs, endMs);
  };
  strip_ = Gtk::make_managed<SourceStrip>(model_.container(), std::move(actions));
  // Passes the address of the player's own position, not a copied number. That object must
  // therefore stay in place for as long as the strip uses it.
  strip_->setPosition(&model_.player().positionMs());
  stripSlot_.pack_start(*strip_, Gtk::PACK_SHRINK);
  pack_start(stripSlot_, Gtk::PACK_SHRINK);
  // Has to come last: update() reaches through cropOverlay_, markIn_, markOut_ and strip_, which
  // hold no valid pointer until the lines above have run.
  update(clipper_parts::all);
}

// The crop overlay gets the whole mask and picks its own parts. The strip depends on six of them,
// since segments, selection, marks and snapping all feed it. A mask with only the marks bit runs
// showMarks() and showStrip() but leaves the dropdown alone.
void SourcePanel::update(unsigned parts) {
  cropOverlay_->update(parts);
  if (parts & clipper_parts::sources) showSources();
  if (parts & clipper_parts::marks) showMarks();
  if (parts & (clipper_parts::sources | clipper_parts::reel | clipper_parts::selection |
               clipper_parts::marks | clipper_parts::options | clipper_parts::transcript)) {
    showStrip();
  }
}

// Sends the strip its full state each time instead of a difference. With no current source it gets
// length 0, no files and no segments, which clears what the previous source left there.
void SourcePanel::showStrip() {
  const MediaAsset* source = model_.currentSource();
  std::vector<ReelSegment> segments;
  if (source && model_.reel()) {
    for (ReelSegment& segment : orderedSegments(model_.reel()->segments.items())) {
      // The reel can mix sources, but the strip's time axis belongs to one, so segments of the
      // others are dropped. The order from orderedSegments() is kept among the rest.
      if (segment.assetId == source->id) segments.push_back(std::move(segment));
    }
  }
  strip_->setSource(source ? source->durationMs : 0, source ? source->waveformPath : std::nullopt,
                    source ? source->stripPath : std::nullopt);
  strip_->setSegments(std::move(segments));
  strip_->setSelectedId(model_.selectedSegmentId());
  strip_->setMarks(model_.markIn(), model_.markOut());
  // Dragged edges land on words only while snapping is on and the source
  // has a transcript.
  if (model_.snapToWords() && model_.hasWordIndex()) {
    strip_->setSnapper(
        [this](int64_t timeMs, bool isStart) { return model_.snapToWord(timeMs, isStart); });
  } else {
    // An empty function replaces a snapper set earlier, which would otherwise go on moving dragged
    // edges.
    strip_->setSnapper({});
  }
}

void SourcePanel::showSources() {
  const auto& sources = model_.sources();
  const bool several = sources.size() >= 2;
  sourceRow_.set_visible(several);
  if (!several) return;
  updating_ = true;
  auto items = sourceMenuItems(sources);
  // The rows are rebuilt only when the items differ, so an update with the same sources leaves the
  // list as it is.
  if (items != items_) {
    items_ = std::move(items);
    dropdown_.remove_all();
    for (const SourceMenuItem& item : items_) dropdown_.append(item.assetId, item.text);
  }
  const auto current = model_.sourceAssetId().value_or("");
  // Selecting works by id, so the rows must already be filled in at this point.
  dropdown_.set_active_id(current);
  dropdown_.set_name("source-" + current);
  // Cleared only after the selection is set, because set_active_id() can emit the changed signal
  // as well.
  updating_ = false;
}

void SourcePanel::showMarks() {
  markIn_->setMark(model_.markIn());
  markOut_->setMark(model_.markOut());
}

}  // namespace tandrel
