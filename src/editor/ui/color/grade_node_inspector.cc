/*
 * Builds the editing controls for one grade node and keeps them current: a section for the
 * operation, with opacity below it, and a section for the mask. Edits do not touch node_; they
 * change a copy and hand it to replaceNode_, usually with a key made of the node id and the field.
 * New state arrives through update(), which either rebuilds the operation section or runs the
 * stored refreshers over the existing widgets. The refreshers and controls_ hold raw pointers to
 * managed widgets, so a section's entries must be dropped when the section is destroyed.
 */
#include "editor/ui/color/grade_node_inspector.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "audio/filter_numbers.h"
#include "color/grade_node_labels.h"
#include "color/ui/color_wheel_control.h"
#include "color/ui/curve_editor.h"
#include "color/ui/hue_dot.h"
#include "controls/ui/choice_chips.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/toggle_row.h"
#include "core/formatting.h"
#include "core/value_formats.h"
#include "editor/color/mask_tracking.h"
#include "editor/ui/color/grade_wheels_panel.h"
#include "l10n/current_texts.h"
#include "l10n/enum_labels.h"
#include "timeline/color_studio_controller.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

constexpr std::uint32_t kHueCurveColor = 0xFFFFD740;

// A slider shows its value inside its range; NaN shows as the minimum.
double shownInRange(double value, double min, double max) {
  // Comparisons with NaN are false, so std::clamp would pass it through; it has to be caught
  // first. Clamping affects the shown number alone: a stored exposure of 5 on a slider from -3 to
  // 3 gives 3 here, while node_ still holds 5.
  if (std::isnan(value)) return min;
  return std::clamp(value, min, max);
}

// The index is that of the hue curve chooser; a value other than 0 or 1 lands on lumVsSat. The
// reference points into the given grade, so callers pass a local copy and must keep it alive while
// they use the points.
CurvePoints& hueCurveOf(CurvesGrade& grade, int index) {
  return index == 0 ? grade.hueVsHue : index == 1 ? grade.hueVsSat : grade.lumVsSat;
}

// The operation of the node's kind, for reading in the rows of that kind.
template <class Op>
const Op& opOf(const GradeNode& node) {
  // A node of another kind yields a default Op instead of the exception std::get would throw. The
  // fallback is static so that the returned reference stays valid; otherwise the reference is into
  // the node, and edit callbacks copy the operation before changing it.
  static const Op fallback{};
  const Op* op = std::get_if<Op>(&node.op);
  return op ? *op : fallback;
}

}  // namespace

// The timelineHandle_ wraps the controller's timeline in a shared_ptr whose deleter does nothing.
// It fits interfaces that take a shared_ptr but owns nothing, so the timeline must outlive this
// widget and anything holding a copy of the handle. The operation section refreshes itself at the
// end of its build; the mask section gets its refresh from the separate call in the body.
GradeNodeInspector::GradeNodeInspector(tandrel::Container& container, GradeNode node,
                                       ColorStudioController& controller, int64_t playheadMs,
                                       std::optional<std::string> targetClipId,
                                       ReplaceNode replaceNode, ChooseLut chooseLut,
                                       GradeNodeInspectorServices services)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      node_(std::move(node)),
      studio_(controller),
      playheadMs_(playheadMs),
      clipId_(std::move(targetClipId)),
      replaceNode_(std::move(replaceNode)),
      chooseLut_(std::move(chooseLut)),
      services_(std::move(services)),
      timelineHandle_(&controller.timeline(), [](TimelineController*) {}) {
  get_style_context()->add_class("grade-node-inspector");
  buildOperationSection();
  buildMaskSection();
  refreshMask();
}

GradeNodeInspector::~GradeNodeInspector() = default;

// Takes over the new state first, because the title check and the refreshers read node_. The mask
// section is refreshed in either case, never rebuilt here.
void GradeNodeInspector::update(GradeNode node, int64_t playheadMs,
                                std::optional<std::string> targetClipId) {
  node_ = std::move(node);
  playheadMs_ = playheadMs;
  clipId_ = std::move(targetClipId);
  // The rows depend on the kind and the section header shows the title, so a change of either
  // needs a rebuild; renaming a node is enough. Otherwise the widgets stay and just take new
  // values, which matters while one of them is being dragged: a rebuild would destroy it.
  if (kindOf(node_.op) != builtKind_ || operationTitle() != builtTitle_) {
    buildOperationSection();
  } else {
    refreshOperation();
  }
  refreshMask();
}

int64_t GradeNodeInspector::localTime() const {
  return inspectorLocalTime(studio_.timeline(), studio_.target(), clipId_, playheadMs_);
}

Gtk::Widget* GradeNodeInspector::control(const std::string& key) const {
  const auto found = controls_.find(key);
  return found == controls_.end() ? nullptr : found->second;
}

// Gives nullptr both for an unknown key and for a control that is not a slider, such as
// "lut-name"; dynamic_cast accepts the null from control().
LabeledSlider* GradeNodeInspector::slider(const std::string& key) const {
  return dynamic_cast<LabeledSlider*>(control(key));
}

void GradeNodeInspector::remember(const std::string& key, Gtk::Widget& widget) {
  // Stores a plain pointer without ownership. A second widget under the same key replaces the
  // first in the map, so keys must be unique among the controls built at one time.
  controls_[key] = &widget;
}

std::string GradeNodeInspector::operationTitle() const {
  std::string title = gradeNodeKindLabel(kindOf(node_.op));
  if (!node_.label.empty()) title += " · " + node_.label;
  return title;
}

// Sends a copy of the node with the new operation, leaving id, label, opacity and the rest as they
// are. The key joins node id and field: for node "n1" and field "ev" it is "n1-ev". node_ keeps
// its old operation until update() supplies another node.
void GradeNodeInspector::commitOperation(GradeOperation op, const std::string& fieldKey) {
  GradeNode next = node_;
  next.op = std::move(op);
  replaceNode_(next, node_.id + "-" + fieldKey);
}

LabeledSlider& GradeNodeInspector::addSlider(Gtk::Box& column, const std::string& key,
                                             const std::string& label, double min, double max,
                                             std::function<std::string(double)> format,
                                             std::function<double(const GradeNode&)> read,
                                             std::function<void(double)> changed) {
  NumberFieldConfig config;
  config.min = min;
  config.max = max;
  // read is called here for the first value, before it is moved into the refresher further down;
  // swapping the two would call an empty function.
  config.value = shownInRange(read(node_), min, max);
  config.format = std::move(format);
  config.onChanged = std::move(changed);
  auto* row = Gtk::make_managed<LabeledSlider>(label, std::move(config));
  row->setOwner(node_.id + "-" + key);
  column.pack_start(*row, Gtk::PACK_SHRINK);
  remember(key, *row);
  // The key prefix decides which section refreshes the row and, in buildOperationSection(), which
  // rows survive a rebuild. A mask slider without "mask-" would be dropped from controls_ along
  // with the operation's rows.
  auto& refreshers = key.starts_with("mask-") ? maskRefreshers_ : opRefreshers_;
  refreshers.push_back([this, row, read = std::move(read), min, max, key] {
    // The owner is set again because update() can bring a different node with the same kind and
    // title. The row is then reused, and its owner has to carry the new node's id.
    row->setOwner(node_.id + "-" + key);
    row->setValue(shownInRange(read(node_), min, max));
  });
  return *row;
}

// ---- operation section

void GradeNodeInspector::buildOperationSection() {
  // The first section; the mask section stays below it.
  if (opSection_) {
    // Forgets the operation's controls before their widgets are destroyed, so control() cannot
    // return a dangling pointer; entries starting with "mask-" belong to the section that stays.
    // erase() returns the next iterator, which is why the loop header does not advance.
    for (auto it = controls_.begin(); it != controls_.end();) {
      it = it->first.starts_with("mask-") ? std::next(it) : controls_.erase(it);
    }
    remove(*opSection_);  // managed: destroyed
  }
  // The old refreshers captured widgets of the removed section, so they have to go before the new
  // rows add theirs and refreshOperation() runs the list.
  opRefreshers_.clear();
  // Remembers what this section was built for; update() compares against these two to choose
  // between rebuild and refresh.
  builtKind_ = kindOf(node_.op);
  builtTitle_ = operationTitle();
  opSection_ = Gtk::make_managed<InspectorSection>(container_, builtTitle_, true, [this] {
    // Resets the operation to the defaults of its kind. Opacity and label belong to the node, not
    // to the operation, so they survive, and the edit is sent without a field key.
    GradeNode next = node_;
    next.op = defaultOperation(kindOf(node_.op));
    replaceNode_(next, std::nullopt);
  });
  opSection_->set_name("grade-node-operation");
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  column->set_margin_start(8);
  column->set_margin_end(8);
  column->set_margin_bottom(8);
  buildOperationControls(*column);
  // Opacity is a field of the node itself, so this callback changes the node copy directly instead
  // of going through commitOperation(). Its key has no "mask-" prefix, so it is rebuilt and
  // refreshed with the operation's rows.
  addSlider(
      *column, "opacity", currentTexts().opacity(), 0, 1, formatPercent,
      [](const GradeNode& n) { return n.opacity; },
      [this](double v) {
        GradeNode next = node_;
        next.opacity = v;
        replaceNode_(next, node_.id + "-opacity");
      });
  opSection_->addChild(*column);
  pack_start(*opSection_, Gtk::PACK_SHRINK);
  // pack_start() places the section after those already packed, so on a rebuild it would end up
  // below the mask section without this move.
  reorder_child(*opSection_, 0);
  opSection_->show_all();
  // Needed on the first build too: the curve editors are created without points and the LUT label
  // without text, and their refreshers fill them in.
  refreshOperation();
}

void GradeNodeInspector::refreshOperation() {
  for (const auto& refresh : opRefreshers_) refresh();
}

// Adds the rows for the node's kind and registers a refresher for each control whose value comes
// from the node. The helpers field and toggle take an Op pointer purely so that the compiler can
// deduce the operation type; it is never dereferenced, which is why the cases pass null. Keys such
// as "k", "ev" or "temp" recur between kinds without clashing, since one kind is built at a time.
void GradeNodeInspector::buildOperationControls(Gtk::Box& column) {
  const auto& texts = currentTexts();
  // A slider of one double field of the operation kind Op.
  const auto field = [this, &column]<class Op>(Op*, const std::string& key,
                                               const std::string& label, double min, double max,
                                               double Op::*member,
                                               std::function<std::string(double)> format = {}) {
    addSlider(
        column, key, label, min, max, std::move(format),
        [member](const GradeNode& n) { return opOf<Op>(n).*member; },
        [this, member, key](double v) {
          // The operation is read again at the moment of the edit, not captured at build time.
          // With a captured copy, moving contrast after exposure would put the old exposure back.
          Op op = opOf<Op>(node_);
          op.*member = v;
          commitOperation(op, key);
        });
  };
  const auto toggle = [this, &column]<class Op>(Op*, const std::string& key,
                                                const std::string& label, bool Op::*member) {
    auto* row = Gtk::make_managed<ToggleRow>(label, std::nullopt, opOf<Op>(node_).*member,
                                             [this, member, key](bool on) {
                                               Op op = opOf<Op>(node_);
                                               op.*member = on;
                                               commitOperation(op, key);
                                             });
    column.pack_start(*row, Gtk::PACK_SHRINK);
    remember(key, *row);
    // Toggles bypass addSlider(), so they register their own refresher, and straight in the
    // operation's list.
    opRefreshers_.push_back([this, row, member] { row->setValue(opOf<Op>(node_).*member); });
  };

  switch (kindOf(node_.op)) {
    case GradeNodeKind::primary: {
      auto* wheels = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
      wheels->set_homogeneous(true);
      static constexpr std::array<const char*, 3> kNames = {"Lift", "Gamma", "Gain"};
      static constexpr std::array<const char*, 3> kKeys = {"lift", "gamma", "gain"};
      static constexpr std::array<ColorTriple PrimaryGrade::*, 3> kFields = {
          &PrimaryGrade::lift, &PrimaryGrade::gamma, &PrimaryGrade::gain};
      for (std::size_t i = 0; i < 3; ++i) {
        // The member pointer and a string copy of the key are captured by value, because the
        // callback outlives this loop; each wheel therefore writes its own one of lift, gamma and
        // gain.
        const auto member = kFields[i];
        auto* wheel = Gtk::make_managed<ColorWheelControl>(
            kNames[i], opOf<PrimaryGrade>(node_).*member,
            [this, member, key = std::string(kKeys[i])](ColorTriple value) {
              PrimaryGrade op = opOf<PrimaryGrade>(node_);
              op.*member = value;
              commitOperation(op, key);
            });
        wheels->pack_start(*wheel, Gtk::PACK_EXPAND_WIDGET);
        remember(kKeys[i], *wheel);
        opRefreshers_.push_back(
            [this, wheel, member] { wheel->setValue(opOf<PrimaryGrade>(node_).*member); });
      }
      column.pack_start(*wheels, Gtk::PACK_SHRINK);
      PrimaryGrade* p = nullptr;
      field(p, "ev", texts.gradeExposure(), -3, 3, &PrimaryGrade::exposure);
      field(p, "ct", texts.contrast(), 0.5, 2, &PrimaryGrade::contrast);
      field(p, "pv", texts.primaryPivot(), 0.1, 0.9, &PrimaryGrade::pivot);
      field(p, "sat", texts.saturation(), 0, 2, &PrimaryGrade::saturation);
      field(p, "temp", texts.temperature(), -1, 1, &PrimaryGrade::temperature);
      field(p, "tint", texts.primaryTint(), -1, 1, &PrimaryGrade::tint);
      break;
    }
    case GradeNodeKind::curves: {
      auto* channels = Gtk::make_managed<SegmentedChoice<CurveChannel>>(
          std::vector<std::pair<CurveChannel, std::string>>{{CurveChannel::master, "RGB"},
                                                            {CurveChannel::red, "R"},
                                                            {CurveChannel::green, "G"},
                                                            {CurveChannel::blue, "B"}},
          channel_, [this](const CurveChannel& channel) {
            // Choosing a channel is view state: it commits nothing and just reloads the one shared
            // curve editor. Being a member, the choice also survives a rebuild of the section.
            channel_ = channel;
            refreshOperation();
          });
      column.pack_start(*channels, Gtk::PACK_SHRINK);
      remember("channel", *channels);
      auto* curve = Gtk::make_managed<CurveEditor>(
          CurvePoints{}, curveChannelColor(channel_), [this](const CurvePoints& points) {
            CurvesGrade op = opOf<CurvesGrade>(node_);
            // Goes through a full map so that one channel is replaced and the other channels'
            // curves are carried over. The channel's name is part of the key, so edits to red and
            // blue are sent under different keys.
            auto curves = op.curves.toMap();
            curves[channel_] = points;
            op.curves = std::move(curves);
            commitOperation(op, "curve-" + std::string(nameOf(channel_)));
          });
      column.pack_start(*curve, Gtk::PACK_SHRINK);
      remember("curve", *curve);
      opRefreshers_.push_back([this, channels, curve] {
        channels->select(channel_);
        // A channel without a stored curve gives null here and is passed to the editor as an empty
        // point list. The colour is set each time because the same editor serves the four
        // channels.
        const auto* points = opOf<CurvesGrade>(node_).curves.find(channel_);
        curve->setColor(curveChannelColor(channel_));
        curve->setPoints(points ? *points : CurvePoints{});
      });
      auto* hueCurves = Gtk::make_managed<SegmentedChoice<int>>(
          std::vector<std::pair<int, std::string>>{
              {0, texts.curveHueVsHue()}, {1, texts.curveHueVsSat()}, {2, texts.curveLumaVsSat()}},
          hueCurve_, [this](const int& index) {
            hueCurve_ = index;
            refreshOperation();
          });
      hueCurves->set_margin_top(8);
      column.pack_start(*hueCurves, Gtk::PACK_SHRINK);
      remember("hue-curve", *hueCurves);
      auto* hue = Gtk::make_managed<CurveEditor>(
          CurvePoints{}, kHueCurveColor, [this](const CurvePoints& points) {
            CurvesGrade op = opOf<CurvesGrade>(node_);
            // Writes to the curve chosen at the time of the edit; the key follows it, so index 1
            // is committed as "hc1".
            hueCurveOf(op, hueCurve_) = points;
            commitOperation(op, "hc" + std::to_string(hueCurve_));
          });
      column.pack_start(*hue, Gtk::PACK_SHRINK);
      remember("hc", *hue);
      opRefreshers_.push_back([this, hueCurves, hue] {
        hueCurves->select(hueCurve_);
        // hueCurveOf() needs a grade it may modify, hence the local copy. points refers into that
        // copy, so it must not be used beyond this lambda.
        CurvesGrade op = opOf<CurvesGrade>(node_);
        const CurvePoints& points = hueCurveOf(op, hueCurve_);
        // An empty hue curve changes nothing: shown as the flat line, stored
        // only once edited.
        hue->setPoints(points.empty() ? CurvePoints{{0, 0.5}, {1, 0.5}} : points);
      });
      break;
    }
    case GradeNodeKind::hsl: {
      std::vector<std::pair<HueRange, std::string>> ranges;
      for (const auto& [range, name] : hueRangeNames()) {
        ranges.emplace_back(
            range,
            localizedEnumLabel("HueRange", name).value_or(std::string(defaultLabelOf(range))));
      }
      auto* chips = Gtk::make_managed<ChoiceChips<HueRange>>(ranges, hueRange_,
                                                             [this](const HueRange& range) {
                                                               hueRange_ = range;
                                                               refreshOperation();
                                                             });
      for (const auto& [range, name] : ranges) {
        if (auto* chip = chips->chipOf(range)) {
          chip->set_image(*Gtk::make_managed<HueDot>(range));
          chip->set_always_show_image(true);
        }
      }
      column.pack_start(*chips, Gtk::PACK_SHRINK);
      remember("range", *chips);
      opRefreshers_.push_back([this, chips] { chips->select(hueRange_); });
      static constexpr std::array<double HslShift::*, 3> kComponents = {
          &HslShift::hue, &HslShift::saturation, &HslShift::lightness};
      static constexpr std::array<const char*, 3> kSuffix = {"h", "s", "l"};
      const std::array<std::string, 3> labels = {texts.hue(), texts.saturation(),
                                                 texts.lightness()};
      for (std::size_t i = 0; i < 3; ++i) {
        const auto component = kComponents[i];
        const std::string suffix = kSuffix[i];
        // Looks up hueRange_ when called, not when built, so the same three sliders follow the
        // selected chip. A range with no entry reads as a default HslShift, and the result is a
        // copy that the edit callback can change freely.
        const auto shiftOf = [this](const GradeNode& n) {
          const auto* shift = opOf<HslGrade>(n).hsl.find(hueRange_);
          return shift ? *shift : HslShift{};
        };
        addSlider(
            column, "hsl-" + suffix, labels[i], i == 0 ? -30 : -1, i == 0 ? 30 : 1,
            i == 0 ? std::function<std::string(double)>(formatDegrees) : nullptr,
            [shiftOf, component](const GradeNode& n) { return shiftOf(n).*component; },
            [this, shiftOf, component, suffix](double v) {
              // Starts from the whole shift of the current range, so moving hue keeps its
              // saturation and lightness, and from the whole map, so other ranges keep theirs.
              // Assigning through the map also creates the entry when the range had none.
              HslGrade op = opOf<HslGrade>(node_);
              HslShift shift = shiftOf(node_);
              shift.*component = v;
              auto map = op.hsl.toMap();
              map[hueRange_] = shift;
              op.hsl = std::move(map);
              commitOperation(op, "hsl-" + std::string(nameOf(hueRange_)) + "-" + suffix);
            });
      }
      break;
    }
    case GradeNodeKind::cst: {
      LabeledDropdown<CameraLog>::Options logs;
      for (const auto& [log, name] : cameraLogNames()) {
        logs.emplace_back(log, std::string(defaultLabelOf(log)));
      }
      auto* from = Gtk::make_managed<LabeledDropdown<CameraLog>>(
          texts.cstCameraLog(), opOf<ColorSpaceTransform>(node_).from, std::move(logs),
          [this](CameraLog log) {
            ColorSpaceTransform op = opOf<ColorSpaceTransform>(node_);
            op.from = log;
            commitOperation(op, "from");
          });
      column.pack_start(*from, Gtk::PACK_SHRINK);
      remember("from", *from);
      // Dropdowns, like the wheels and toggles, are not covered by addSlider(), so they need this
      // refresher to follow later changes of the node.
      opRefreshers_.push_back(
          [this, from] { from->setValue(opOf<ColorSpaceTransform>(node_).from); });
      ColorSpaceTransform* c = nullptr;
      field(c, "ev", texts.gradeExposure(), -3, 3, &ColorSpaceTransform::exposure);
      field(c, "roll", texts.highlightRollOff(), 0.3, 1, &ColorSpaceTransform::rollOff);
      break;
    }
    case GradeNodeKind::lut: {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      auto* name = Gtk::make_managed<Gtk::Label>();
      name->set_xalign(0);
      name->set_ellipsize(Pango::ELLIPSIZE_END);
      row->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
      auto* choose = Gtk::make_managed<Gtk::Button>(texts.chooseCubeFile());
      choose->signal_clicked().connect([this] {
        // chooseLut_ may be empty, and calling an empty std::function throws. The node is read at
        // the click, so the callback gets the current one.
        if (chooseLut_) chooseLut_(node_);
      });
      row->pack_end(*choose, Gtk::PACK_SHRINK);
      column.pack_start(*row, Gtk::PACK_SHRINK);
      remember("lut-name", *name);
      remember("lut-choose", *choose);
      opRefreshers_.push_back([this, name] {
        // Shows the file name in the row and the full path as tooltip; without a path the label
        // says so and the tooltip is cleared, as it could otherwise still show the previous file.
        const auto& path = opOf<LutGrade>(node_).path;
        const std::string shown = path ? fileNameOf(*path) : currentTexts().noLut();
        name->set_text(shown);
        name->set_tooltip_text(path ? *path : std::string());
      });
      // Uses addSlider() directly because field would copy the whole operation, including the part
      // the callback leaves behind.
      addSlider(
          column, "k", texts.strength(), 0, 1, nullptr,
          [](const GradeNode& n) { return opOf<LutGrade>(n).strength; },
          [this](double v) {
            // The loaded table is not carried over: preview and render
            // resolve LUTs by path.
            LutGrade op;
            op.path = opOf<LutGrade>(node_).path;
            op.strength = v;
            commitOperation(op, "k");
          });
      break;
    }
    case GradeNodeKind::match: {
      // The panel gets a weak reference to alive_ so that its callback can tell when the inspector
      // is gone. The check has to come first, since the lines after it use this.
      const std::weak_ptr<char> alive = alive_;
      auto* panel = Gtk::make_managed<PhotoMatchPanel>(
          timelineHandle_, opOf<PhotoMatchGrade>(node_).match,
          [this, alive](const std::optional<PhotoMatch>& match,
                        const std::optional<std::string>& key) {
            if (alive.expired()) return;
            GradeNode next = node_;
            next.op = PhotoMatchGrade{match};
            // The panel's key is optional: with one, the edit is labelled by node and field as in
            // commitOperation(); without one it is sent with nullopt, like a reset.
            replaceNode_(next, key ? std::optional(node_.id + "-" + *key) : std::nullopt);
          },
          services_.photoMatch);
      column.pack_start(*panel, Gtk::PACK_SHRINK);
      remember("m", *panel);
      opRefreshers_.push_back(
          [this, panel] { panel->setMatch(opOf<PhotoMatchGrade>(node_).match); });
      break;
    }
    case GradeNodeKind::film: {
      const LabeledDropdown<FilmStock>::Options stocks = {
          {FilmStock::print2383, "Print 2383"},
          {FilmStock::eterna, "Eterna"},
          {FilmStock::bleachBypass, "Bleach bypass"},
          {FilmStock::tealOrange, "Teal & Orange"},
          {FilmStock::mono, texts.filmStockMono()}};
      auto* stock = Gtk::make_managed<LabeledDropdown<FilmStock>>(
          texts.filmStockLabel(), opOf<FilmLook>(node_).stock, stocks, [this](FilmStock value) {
            FilmLook op = opOf<FilmLook>(node_);
            op.stock = value;
            commitOperation(op, "stock");
          });
      column.pack_start(*stock, Gtk::PACK_SHRINK);
      remember("stock", *stock);
      opRefreshers_.push_back([this, stock] { stock->setValue(opOf<FilmLook>(node_).stock); });
      FilmLook* f = nullptr;
      // Three of these sliders carry the same intensity text, so the keys "k", "ss" and "hs" are
      // what tells them apart in controls_ and in the edits they send.
      field(f, "k", texts.intensity(), 0, 1, &FilmLook::strength);
      field(f, "fade", texts.filmFade(), 0, 1, &FilmLook::fade);
      field(f, "sh", texts.filmShadowTone(), 0, 360, &FilmLook::shadowHue, formatDegrees);
      field(f, "ss", texts.intensity(), 0, 1, &FilmLook::shadowSat);
      field(f, "hh", texts.filmHighlightTone(), 0, 360, &FilmLook::highlightHue, formatDegrees);
      field(f, "hs", texts.intensity(), 0, 1, &FilmLook::highlightSat);
      break;
    }
    case GradeNodeKind::glow: {
      GlowEffect* g = nullptr;
      field(g, "th", texts.gradeThreshold(), 0, 1, &GlowEffect::threshold);
      // The lower bound is 0.002, so this slider cannot be brought to 0. One decimal is needed to
      // read it: 0.002 is 0.2 percent, which whole percents would round to 0.
      field(g, "r", texts.radius(), 0.002, 0.1, &GlowEffect::radius, formatPercentOneDecimal);
      field(g, "k", texts.intensity(), 0, 1, &GlowEffect::strength);
      break;
    }
    case GradeNodeKind::halation: {
      HalationEffect* h = nullptr;
      field(h, "th", texts.gradeThreshold(), 0, 1, &HalationEffect::threshold);
      field(h, "r", texts.radius(), 0.002, 0.06, &HalationEffect::radius, formatPercentOneDecimal);
      field(h, "k", texts.intensity(), 0, 1, &HalationEffect::strength);
      field(h, "hue", texts.hue(), 0, 60, &HalationEffect::hue, formatDegrees);
      break;
    }
    case GradeNodeKind::grain: {
      GrainEffect* g = nullptr;
      field(g, "k", texts.intensity(), 0, 1, &GrainEffect::strength);
      field(g, "size", texts.textSize(), 1, 4, &GrainEffect::size);
      break;
    }
    case GradeNodeKind::blur:
      // The null pointer is cast in place because this case has no braces: an initialised local
      // here would be jumped over by the later case labels, which C++ rejects. Unlike glow and
      // halation, this radius can go down to 0.
      field(static_cast<BlurEffect*>(nullptr), "r", texts.radius(), 0, 0.05, &BlurEffect::radius,
            formatPercentOneDecimal);
      break;
    case GradeNodeKind::sharpen:
      field(static_cast<SharpenEffect*>(nullptr), "k", texts.strength(), 0, 2,
            &SharpenEffect::strength);
      break;
    case GradeNodeKind::denoise: {
      DenoiseEffect* d = nullptr;
      field(d, "k", texts.intensity(), 0, 1, &DenoiseEffect::strength);
      // The key "temp" is also used by the primary grade's temperature slider, but here it names a
      // toggle, so slider("temp") gives nullptr for a denoise node.
      toggle(d, "temp", texts.temporalInRender(), &DenoiseEffect::temporal);
      break;
    }
  }
}

}  // namespace tandrel
