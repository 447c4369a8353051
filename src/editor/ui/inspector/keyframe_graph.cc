/*
 * Shows an item's keyframes as a graph with a legend, easing chips and a curve editor, and turns
 * gestures on them into edited key lists. setInputs() stores the inputs, and refresh() derives the
 * painter, legend, selected chip and curve editor from them. Gestures leave the stored keys alone:
 * they pass a changed list through edit() to onChanged, and the view follows once setInputs()
 * brings it back. The chosen span and the drag state live in the widget and outlast such updates.
 * A press becomes a drag or, on release, a click.
 */
#include "editor/ui/inspector/keyframe_graph.h"

#include <gtkmm/label.h>

#include <cmath>

#include "controls/ui/choice_chips.h"
#include "controls/ui/inspector_hint.h"
#include "editor/keyframe_graph_model.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

constexpr int kGraphHeight = 120;
// Motion closer than this to the press still counts as a click; exactly 3 px starts a drag.
constexpr double kDragSlopPx = 3;

// Untranslated, because the constructor builds widget names from it: the easeIn chip is
// "ease-easeIn" whatever the language.
std::string presetName(EasePreset preset) {
  switch (preset) {
    case EasePreset::linear:
      return "linear";
    case EasePreset::easeIn:
      return "easeIn";
    case EasePreset::easeOut:
      return "easeOut";
    case EasePreset::easeInOut:
      return "easeInOut";
    case EasePreset::custom:
      return "custom";
  }
  return "linear";
}

std::vector<std::pair<EasePreset, std::string>> presetChoices() {
  const auto& texts = currentTexts();
  return {{EasePreset::linear, texts.easePresetLinear()},
          {EasePreset::easeIn, texts.easePresetEaseIn()},
          {EasePreset::easeOut, texts.easePresetEaseOut()},
          {EasePreset::easeInOut, texts.easePresetEaseInOut()},
          {EasePreset::custom, texts.easePresetCustom()}};
}

// Numbers the lanes as sampleValue in paintBody() does; an added lane needs its own case in both,
// or it shows up as rotation.
std::string laneLabel(int lane) {
  const auto& texts = currentTexts();
  switch (lane) {
    case 0:
      return texts.position() + " X";
    case 1:
      return texts.position() + " Y";
    case 2:
      return texts.scale();
    case 3:
      return texts.opacity();
    default:
      return texts.rotate();
  }
}

// A 10 × 3 px bar in a lane's colour.
class LaneBar : public Gtk::DrawingArea {
 public:
  explicit LaneBar(Rgba color) : color_(color) {
    set_size_request(10, 3);
    set_valign(Gtk::ALIGN_CENTER);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->set_source_rgba(color_.r, color_.g, color_.b, color_.a);
    cr->paint();
    return true;
  }

 private:
  Rgba color_;
};

}  // namespace

BezierEaseEditor::BezierEaseEditor() {
  set_name("kf-bezier");
  set_size_request(kSize, kSize);
  set_halign(Gtk::ALIGN_END);
  set_valign(Gtk::ALIGN_START);
  // A drawing area gets no button events unless it asks; this motion mask delivers moves only
  // while button 1 is held.
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
}

// The callback is replaced even when nothing needs repainting. The new painter starts as a copy to
// keep its colours, and activeHandle_ is left alone so that a drag carries on across the update.
void BezierEaseEditor::setInputs(const Easing& easing,
                                 std::function<void(const Easing&)> onChanged) {
  onChanged_ = std::move(onChanged);
  BezierEasePainter next = painter_;
  next.easing = easing;
  const bool repaint = next.shouldRepaint(painter_);
  painter_ = next;
  if (repaint) queue_draw();
}

bool BezierEaseEditor::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Painted at kSize whatever the allocation, because the press and motion handlers convert pixels
  // with kSize too.
  painter_.paint(cr, kSize, kSize);
  return true;
}

bool BezierEaseEditor::on_button_press_event(GdkEventButton* event) {
  if (event->button != 1) return false;
  // The handle is picked once per press, so dragging it past the other one does not switch between
  // them.
  activeHandle_ = nearerBezierHandle(painter_.easing, event->x, event->y, kSize);
  return true;
}

bool BezierEaseEditor::on_motion_notify_event(GdkEventMotion* event) {
  if (!activeHandle_) return false;
  const Easing moved =
      easingWithHandleAt(painter_.easing, *activeHandle_, event->x, event->y, kSize);
  // painter_ is not changed here: the curve moves when the new easing returns through setInputs().
  // A motion that yields the same easing is not reported.
  if (!(moved == painter_.easing) && onChanged_) onChanged_(moved);
  return true;
}

bool BezierEaseEditor::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1) return false;
  activeHandle_.reset();
  return true;
}

KeyframeGraph::KeyframeGraph(Inputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      content_(Gtk::ORIENTATION_VERTICAL, 0),
      chips_(Gtk::make_managed<ChoiceChips<EasePreset>>(
          presetChoices(), std::nullopt,
          [this](const EasePreset& preset) {
            // Looked up at click time, so the chip edits the span selected then, not the one at
            // construction.
            const int span = currentSpan();
            edit(setSpanEasing(inputs_.keyframes, span,
                               easingForPresetChip(currentEasing(), preset), false),
                 std::nullopt);
          },
          4)) {
  const auto& texts = currentTexts();
  pack_start(content_, Gtk::PACK_EXPAND_WIDGET);

  area_.set_name("kf-graph");
  area_.set_size_request(-1, kGraphHeight);
  area_.set_hexpand(true);
  area_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
  area_.signal_draw().connect(sigc::mem_fun(*this, &KeyframeGraph::drawGraph));
  area_.signal_button_press_event().connect(sigc::mem_fun(*this, &KeyframeGraph::onPress));
  area_.signal_motion_notify_event().connect(sigc::mem_fun(*this, &KeyframeGraph::onMotion));
  area_.signal_button_release_event().connect(sigc::mem_fun(*this, &KeyframeGraph::onRelease));
  content_.pack_start(area_, Gtk::PACK_SHRINK);

  legend_.set_selection_mode(Gtk::SELECTION_NONE);
  legend_.set_column_spacing(8);
  legend_.set_max_children_per_line(8);
  legend_.set_margin_top(4);
  content_.pack_start(legend_, Gtk::PACK_SHRINK);

  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  row->set_margin_top(6);
  for (const auto& [preset, label] : presetChoices()) {
    chips_->chipOf(preset)->set_name("ease-" + presetName(preset));
  }
  chips_
      ->addActionChip(texts.keyframeApplyToAllSpans(),
                      [this] {
                        edit(setSpanEasing(inputs_.keyframes, currentSpan(), currentEasing(), true),
                             std::nullopt);
                      })
      .set_name("ease-all");
  row->pack_start(*chips_, Gtk::PACK_EXPAND_WIDGET);
  row->pack_start(bezier_, Gtk::PACK_SHRINK);
  content_.pack_start(*row, Gtk::PACK_SHRINK);

  auto* hint = Gtk::make_managed<InspectorHint>(texts.keyframeGraphHint());
  hint->set_margin_top(4);
  content_.pack_start(*hint, Gtk::PACK_SHRINK);
  // Shown and hidden as a whole by refresh().
  content_.show_all();
  // Must follow show_all(), which would do nothing on a widget already marked this way. From here
  // on a parent's show_all() cannot reveal content that refresh() has hidden.
  content_.set_no_show_all(true);

  // Comes last because refresh() may hide content_, and the show_all() above would undo that.
  setInputs(std::move(inputs));
}

void KeyframeGraph::setInputs(Inputs inputs) {
  inputs_ = std::move(inputs);
  refresh();
}

// Keys count from the item's start, so the timeline playhead is shifted first: playhead 5200 in an
// item starting at 5000 becomes 200.
int KeyframeGraph::currentSpan() const {
  return selectedKeyframeSpan(inputs_.keyframes, chosenSpan_,
                              inputs_.playheadMs - inputs_.itemStartMs);
}

Easing KeyframeGraph::currentEasing() const {
  if (inputs_.keyframes.empty()) return {};
  // A span's easing is stored on the key that opens it: span 1 runs from key 1 to key 2 and uses
  // key 1's easing.
  return inputs_.keyframes[std::size_t(currentSpan())].easing;
}

bool KeyframeGraph::drawGraph(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = area_.get_allocated_width();
  const int height = area_.get_allocated_height();
  // The cached body is redrawn only when the size, keys, span, lanes or axis change; a moving
  // playhead reuses the surface and costs one line.
  if (!bodyCache_ || bodyCache_->width != width || bodyCache_->height != height ||
      painter_.bodyDiffers(bodyCache_->painter)) {
    auto surface =
        Cairo::Surface::create(cr->get_target(), Cairo::CONTENT_COLOR_ALPHA, width, height);
    painter_.paintBody(Cairo::Context::create(surface), width, height);
    bodyCache_ = BodyCache{surface, painter_, width, height};
  }
  cr->set_source(bodyCache_->surface, 0, 0);
  cr->paint();
  painter_.paintPlayhead(cr, width, height);
  return true;
}

// At least 1, so the conversions between pixels and times are not given a zero width.
double KeyframeGraph::areaWidth() const { return std::max(1, area_.get_allocated_width()); }

void KeyframeGraph::refresh() {
  if (inputs_.keyframes.size() < 2) {
    // Returns with the old painter and legend in place; they are brought up to date when two keys
    // exist again.
    content_.hide();
    return;
  }
  content_.show();
  KeyframeGraphPainter next;
  next.keyframes = inputs_.keyframes;
  next.lanes = shownKeyframeLanes(inputs_.keyframes);
  next.selectedSpan = currentSpan();
  next.axis = KeyframeGraphAxis::of(inputs_.keyframes, inputs_.durationMs);
  next.playheadMs = inputs_.playheadMs - inputs_.itemStartMs;
  const bool repaint = next.shouldRepaint(painter_);
  // Has to run before next is moved into painter_, since the move takes next.lanes with it.
  if (next.lanes != legendLanes_) rebuildLegend(next.lanes);
  painter_ = std::move(next);
  if (repaint) area_.queue_draw();

  const Easing easing = currentEasing();
  chips_->select(easing.preset);
  bezier_.setInputs(easing, [this](const Easing& changed) {
    edit(setSpanEasing(inputs_.keyframes, currentSpan(), changed, false), "kf-graph-bezier");
  });
}

void KeyframeGraph::rebuildLegend(const std::vector<int>& lanes) {
  legendLanes_ = lanes;
  // get_children() returns a separate vector, so removing children does not disturb the loop.
  for (Gtk::Widget* child : legend_.get_children()) legend_.remove(*child);
  for (int lane : lanes) {
    auto* item = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 3);
    item->pack_start(*Gtk::make_managed<LaneBar>(keyframeLaneColor(lane)), Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(laneLabel(lane));
    label->get_style_context()->add_class("dim-label");
    item->pack_start(*label, Gtk::PACK_SHRINK);
    legend_.add(*item);
  }
  // New widgets start hidden, and the constructor's show_all() ran before these existed.
  legend_.show_all();
}

std::vector<std::string> KeyframeGraph::legendLabels() const {
  std::vector<std::string> labels;
  for (int lane : legendLanes_) labels.push_back(laneLabel(lane));
  return labels;
}

void KeyframeGraph::edit(const KeyframeList& keys, const std::optional<std::string>& key) {
  if (inputs_.onChanged) inputs_.onChanged(keys, key);
}

bool KeyframeGraph::onPress(GdkEventButton* event) {
  if (event->button != 1 || inputs_.keyframes.size() < 2) return false;
  pressX_ = event->x;
  dragging_ = false;
  dragIndex_ = keyframeNearX(inputs_.keyframes, painter_.axis, areaWidth(), event->x);
  return true;
}

bool KeyframeGraph::onMotion(GdkEventMotion* event) {
  if (!pressX_) return false;
  // The distance is tested only until the drag starts. Pressed at 40, a move to 42 is ignored and
  // 43 starts the drag; going back to 41 then still moves the key.
  if (!dragging_ && std::abs(event->x - *pressX_) < kDragSlopPx) return true;
  dragging_ = true;
  // A drag that began away from a key moves nothing, but it still keeps the release from counting
  // as a click.
  if (!dragIndex_) return true;
  const int64_t time = painter_.axis.timeAt(event->x, areaWidth());
  if (auto moved =
          keysWithMovedKeyframe(inputs_.keyframes, *dragIndex_, time, inputs_.durationMs)) {
    edit(*moved, "kf-graph-time");
  }
  return true;
}

bool KeyframeGraph::onRelease(GdkEventButton* event) {
  if (event->button != 1 || !pressX_) return false;
  if (!dragging_) {
    const int64_t time = painter_.axis.timeAt(event->x, areaWidth());
    if (auto span = keyframeSpanAt(inputs_.keyframes, time)) {
      // Stored before onSeek runs, so an update caused by the seek already finds the chosen span.
      chosenSpan_ = *span;
      refresh();
    }
    // Seeks even when no span was found, adding the item's start back: 200 in an item starting at
    // 5000 seeks to 5200.
    if (inputs_.onSeek) inputs_.onSeek(inputs_.itemStartMs + time);
  }
  pressX_.reset();
  dragIndex_.reset();
  dragging_ = false;
  return true;
}

}  // namespace tandrel
