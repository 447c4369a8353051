// The mask section of GradeNodeInspector and its face tracking.
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include <cmath>
#include <filesystem>
#include <utility>

#include "color/mask_edits.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_field_row.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/range_slider.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/toggle_row.h"
#include "core/db/row_records.h"
#include "core/formatting.h"
#include "core/project_repository.h"
#include "core/value_formats.h"
#include "editor/color/mask_tracking.h"
#include "editor/ui/color/grade_node_inspector.h"
#include "fx/face_reframe_service.h"
#include "fx/face_track.h"
#include "l10n/current_texts.h"
#include "l10n/enum_labels.h"
#include "timeline/color_studio_controller.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

// Builds the mask controls once and keeps them in step with the stored node. Each user edit starts
// from a copy of the node's mask, changes it and goes out through commitMask to the owner, while
// node_ itself stays as it is. The way back is refreshMask, which runs the refreshers that
// buildMaskSection registered, so these must exist and node_ must be current before it is called.
// Window controls work on the window in effect at the local time, not on the mask's base window.
// Face tracking runs asynchronously through trackMaskToFace and startTracking and may outlive the
// inspector, so its callbacks test alive_ before they touch this.
std::string maskShapeLabelOf(MaskShape shape) {
  // A shape without a localized text falls back to its plain enum name, so the dropdown has no
  // blank entry for it.
  return localizedEnumLabel("MaskShape", nameOf(shape)).value_or(std::string(nameOf(shape)));
}

// A row of a label 90 px wide and a range slider.
Gtk::Box* rangeRow(const std::string& label, RangeSlider& slider) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  row->set_size_request(-1, 36);
  auto* text = Gtk::make_managed<Gtk::Label>(label);
  text->set_xalign(0);
  text->set_size_request(90, -1);
  text->set_line_wrap(true);
  // A natural width of one character lets the 90 px request decide the label's width; a long text
  // wraps instead of pushing the slider aside.
  text->set_max_width_chars(1);
  text->get_style_context()->add_class("dim-label");
  row->pack_start(*text, Gtk::PACK_SHRINK);
  slider.set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(slider, Gtk::PACK_EXPAND_WIDGET);
  return row;
}

Gtk::Label* smallNote(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->get_style_context()->add_class("body-small");
  label->get_style_context()->add_class("dim-label");
  return label;
}

}  // namespace

// A node without a mask reads as a default-constructed one, so callers can start an edit without
// testing for it first.
NodeMask GradeNodeInspector::currentMask() const { return node_.mask.value_or(NodeMask{}); }

// Sliders, invert switch and the window box's visibility all read this, so they agree on one
// window at the playhead. An empty result hides the box.
std::optional<PowerWindow> GradeNodeInspector::shownWindow() const {
  return windowAt(currentMask(), localTime());
}

// Node changes from the controls of this section leave here, apart from the section's reset. The
// mask passes through storedMask before it enters the copy, so callers hand over the plain edited
// mask. For node "n1" and mask key "cx" the undo key is "n1-mask-cx".
void GradeNodeInspector::commitMask(const NodeMask& mask, const std::string& maskKey) {
  GradeNode next = node_;
  next.mask = storedMask(mask);
  replaceNode_(next, node_.id + "-mask-" + maskKey);
}

// The change is made to the window as shown at the local time, and applyWindowEdit then works it
// into the untouched mask. Setting x to 0.7 therefore keeps the y, size and angle seen at the
// playhead. Without a window nothing is committed.
void GradeNodeInspector::editWindow(const std::function<void(PowerWindow&)>& change,
                                    const std::string& maskKey) {
  auto window = shownWindow();
  if (!window) return;
  change(*window);
  commitMask(applyWindowEdit(currentMask(), *window, localTime()), maskKey);
}

// Edits an existing qualifier only: a control that fires while there is none commits nothing.
// Creating or removing the qualifier is left to the switch that calls withQualifierSwitched.
void GradeNodeInspector::editQualifier(const std::function<void(ColorQualifier&)>& change,
                                       const std::string& maskKey) {
  NodeMask mask = currentMask();
  if (!mask.qualifier) return;
  change(*mask.qualifier);
  commitMask(mask, maskKey);
}

// Must run before refreshMask, which dereferences maskSection_. The refreshers hold raw pointers
// to managed widgets, so a row must not be taken out of the section while its refresher stays in
// the list.
void GradeNodeInspector::buildMaskSection() {
  const auto& texts = currentTexts();
  maskSection_ = Gtk::make_managed<InspectorSection>(container_, texts.gradeMask(),
                                                     node_.mask.has_value(), [this] {
                                                       // Reset drops window, keyframes and qualifier
                                                       // together, so it sets the node's mask directly
                                                       // instead of going through commitMask.
                                                       GradeNode next = node_;
                                                       next.mask.reset();
                                                       replaceNode_(next, std::nullopt);
                                                     });
  maskSection_->set_name("grade-node-mask");
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  column->set_margin_start(8);
  column->set_margin_end(8);
  column->set_margin_bottom(8);

  // Shape.
  using ShapeChoice = std::optional<MaskShape>;
  // The empty optional is a real choice here: picking it hands withMaskShape no shape, and a mask
  // without a window shows it.
  LabeledDropdown<ShapeChoice>::Options shapes = {{std::nullopt, texts.none()}};
  for (const auto& [shape, name] : maskShapeNames()) {
    shapes.emplace_back(shape, maskShapeLabelOf(shape));
  }
  auto* shape = Gtk::make_managed<LabeledDropdown<ShapeChoice>>(
      texts.maskShapeLabel(), ShapeChoice{}, std::move(shapes),
      [this](ShapeChoice choice) { commitMask(withMaskShape(currentMask(), choice), "shape"); });
  column->pack_start(*shape, Gtk::PACK_SHRINK);
  remember("mask-shape", *shape);
  maskRefreshers_.push_back([this, shape] {
    // The shape comes from the mask's base window, unlike the sliders below, which read the window
    // at the local time.
    const auto window = currentMask().window;
    shape->setValue(window ? ShapeChoice(window->shape) : ShapeChoice{});
  });

  // The window in effect at the local time.
  windowBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  windowBox_->set_no_show_all(true);
  struct WindowField {
    const char* key;
    std::string label;
    double min;
    double max;
    double PowerWindow::*member;
    bool degrees;
  };
  // One table drives six sliders through pointers to members. Width and height start at 0.02, so a
  // slider cannot shrink the window to nothing; the angle alone is formatted in degrees.
  const WindowField fields[] = {
      {"cx", texts.windowXPosition(), 0, 1, &PowerWindow::x, false},
      {"cy", texts.windowYPosition(), 0, 1, &PowerWindow::y, false},
      {"w", texts.width(), 0.02, 2, &PowerWindow::w, false},
      {"h", texts.height(), 0.02, 2, &PowerWindow::h, false},
      {"a", texts.windowAngle(), -180, 180, &PowerWindow::angle, true},
      {"f", texts.feather(), 0, 0.5, &PowerWindow::feather, false},
  };
  for (const WindowField& f : fields) {
    // Member and key are copied out because the callbacks outlive this local table. The control is
    // remembered as "mask-cx", while editWindow gets the bare "cx", since commitMask adds the
    // "-mask-" part itself.
    const auto member = f.member;
    const std::string key = f.key;
    addSlider(
        *windowBox_, "mask-" + key, f.label, f.min, f.max,
        f.degrees ? std::function<std::string(double)>(formatDegrees) : nullptr,
        [this, member](const GradeNode&) {
          // Read afresh at each refresh, so the slider follows a keyframed window as the playhead
          // moves. The 0 for a missing window only fills in while the box is hidden.
          const auto window = shownWindow();
          return window ? *window.*member : 0.0;
        },
        [this, member, key](double v) { editWindow([&](PowerWindow& w) { w.*member = v; }, key); });
  }
  auto* invert = Gtk::make_managed<ToggleRow>(
      texts.gradeInvert(), std::nullopt, false,
      [this](bool on) { editWindow([on](PowerWindow& w) { w.inverted = on; }, "inv"); });
  windowBox_->pack_start(*invert, Gtk::PACK_SHRINK);
  remember("mask-inv", *invert);
  maskRefreshers_.push_back([this, invert] {
    // No window reads as not inverted.
    const auto window = shownWindow();
    invert->setValue(window && window->inverted);
  });

  auto* buttons = Gtk::make_managed<Gtk::FlowBox>();
  buttons->set_selection_mode(Gtk::SELECTION_NONE);
  buttons->set_homogeneous(false);
  buttons->set_column_spacing(6);
  buttons->set_row_spacing(6);
  buttons->set_max_children_per_line(4);
  const auto compact = [buttons](const std::string& label, const std::string& icon) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    content->pack_start(*Gtk::make_managed<MaterialIcon>(icon, 16), Gtk::PACK_SHRINK);
    content->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
    button->add(*content);
    button->get_style_context()->add_class("compact-button");
    // Each button gets a flow box child made here, so that hiding the child later frees its whole
    // cell. The child takes no focus, which leaves the button as the only tab stop.
    auto* child = Gtk::make_managed<Gtk::FlowBoxChild>();
    child->set_can_focus(false);
    child->add(*button);
    buttons->add(*child);
    return button;
  };
  addKey_ = compact(texts.keyframeAtPlayhead(), "add");
  // The local time is read at the click, so the keyframe lands where the playhead is then, not
  // where it was when the section was built.
  addKey_->signal_clicked().connect(
      [this] { commitMask(addWindowKeyframe(currentMask(), localTime()), "key"); });
  clearKeys_ = compact(texts.clearKeyframes(), "clear_all");
  clearKeys_->signal_clicked().connect(
      [this] { commitMask(withoutWindowKeyframes(currentMask()), "clear"); });
  track_ = compact(texts.reframeFollowFace(), "face");
  track_->signal_clicked().connect([this] { trackMaskToFace(); });
  // Hidden with their flow box children, whatever show_all does.
  for (Gtk::Button* button : {clearKeys_, track_}) {
    // The button and its content are shown now, because a later show_all stops at the child and
    // would never reach them. From then on only the child's visibility has to be switched.
    button->show_all();
    button->get_parent()->set_no_show_all(true);
  }
  windowBox_->pack_start(*buttons, Gtk::PACK_SHRINK);
  keyNote_ = smallNote("");
  keyNote_->set_no_show_all(true);
  windowBox_->pack_start(*keyNote_, Gtk::PACK_SHRINK);
  column->pack_start(*windowBox_, Gtk::PACK_SHRINK);
  maskRefreshers_.push_back([this] {
    // One copy of the mask serves the whole refresh, so the clear button and the note agree on
    // whether there are keyframes.
    const NodeMask mask = currentMask();
    const bool keyed = !mask.keyframes.empty();
    windowBox_->set_visible(shownWindow().has_value());
    clearKeys_->get_parent()->set_visible(keyed);
    // Tracking is offered only while the grade target is a clip, since it needs a clip's source
    // span to look for a face in.
    track_->get_parent()->set_visible(studio_.target() == ColorTarget::clip);
    // Repeats what setBusy does, so that a refresh during a run leaves the button disabled.
    track_->set_sensitive(!busy_);
    keyNote_->set_visible(keyed);
    if (keyed) {
      keyNote_->set_text(
          currentTexts().windowKeyframeCount(static_cast<int>(mask.keyframes.size())));
    }
  });

  column->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL),
                     Gtk::PACK_SHRINK, 4);

  // Qualifier.
  auto* qualifier = Gtk::make_managed<ToggleRow>(
      texts.qualifierPickColour(), std::nullopt, false,
      [this](bool on) { commitMask(withQualifierSwitched(currentMask(), on), "q"); });
  column->pack_start(*qualifier, Gtk::PACK_SHRINK);
  remember("mask-q", *qualifier);
  maskRefreshers_.push_back(
      [this, qualifier] { qualifier->setValue(currentMask().qualifier.has_value()); });

  qualifierBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  qualifierBox_->set_no_show_all(true);
  auto* pickRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  pick_ = Gtk::make_managed<Gtk::Button>();
  auto* pickContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  auto* pickIcon = Gtk::make_managed<MaterialIcon>("colorize", 16);
  pickContent->pack_start(*pickIcon, Gtk::PACK_SHRINK);
  pickContent->pack_start(*Gtk::make_managed<Gtk::Label>(texts.eyedropper()), Gtk::PACK_SHRINK);
  pick_->add(*pickContent);
  pick_->set_relief(Gtk::RELIEF_NONE);
  // The picking state lives in the studio, not here. The click only flips it; icon and hint follow
  // when the refreshers next run.
  pick_->signal_clicked().connect([this] { studio_.setPickingColor(!studio_.pickingColor()); });
  pickRow->pack_start(*pick_, Gtk::PACK_SHRINK);
  pickHint_ = smallNote(texts.clickColourInPreview());
  pickHint_->set_no_show_all(true);
  pickRow->pack_start(*pickHint_, Gtk::PACK_EXPAND_WIDGET);
  qualifierBox_->pack_start(*pickRow, Gtk::PACK_SHRINK);
  maskRefreshers_.push_back([this, pickIcon] {
    const bool picking = studio_.pickingColor();
    pickIcon->setOutlined(!picking);
    pickHint_->set_visible(picking);
  });
  auto* matte = Gtk::make_managed<Gtk::CheckButton>(texts.qualifierShowMask());
  matte->signal_toggled().connect([this, matte] {
    // Both directions compare with the studio first. When the refresher sets the check button, its
    // toggled signal arrives here with equal values and ends, so a refresh is not sent back as a
    // user's change.
    if (matte->get_active() != studio_.showMatte()) studio_.setShowMatte(matte->get_active());
  });
  qualifierBox_->pack_start(*matte, Gtk::PACK_SHRINK);
  remember("mask-matte", *matte);
  maskRefreshers_.push_back([this, matte] {
    if (matte->get_active() != studio_.showMatte()) matte->set_active(studio_.showMatte());
  });

  const auto qualifierField = [this](double ColorQualifier::*member) {
    return [this, member](const GradeNode&) {
      // Binding the reference to a member of the returned temporary keeps that whole NodeMask
      // alive to the end of the block. Reaching the qualifier through a function that returns a
      // reference would lose this and leave q dangling.
      const auto& q = currentMask().qualifier;
      return q ? *q.*member : 0.0;
    };
  };
  // Makes the write half of a qualifier slider; together with qualifierField it lets a slider be
  // described by one member and one key.
  const auto setQualifier = [this](double ColorQualifier::*member, std::string key) {
    return [this, member, key = std::move(key)](double v) {
      editQualifier([&](ColorQualifier& q) { q.*member = v; }, key);
    };
  };
  addSlider(*qualifierBox_, "mask-qh", texts.hue(), 0, 360, formatDegrees,
            qualifierField(&ColorQualifier::hue), setQualifier(&ColorQualifier::hue, "qh"));
  addSlider(*qualifierBox_, "mask-qw", texts.qualifierHueWidth(), 5, 360, formatDegrees,
            qualifierField(&ColorQualifier::hueWidth),
            setQualifier(&ColorQualifier::hueWidth, "qw"));
  struct RangeField {
    const char* key;
    std::string label;
    double ColorQualifier::*low;
    double ColorQualifier::*high;
  };
  const RangeField ranges[] = {
      {"qs", texts.saturation(), &ColorQualifier::satLow, &ColorQualifier::satHigh},
      {"ql", texts.curveLuma(), &ColorQualifier::lumLow, &ColorQualifier::lumHigh},
  };
  for (const RangeField& r : ranges) {
    const auto low = r.low;
    const auto high = r.high;
    const std::string key = r.key;
    // Both ends go out in one commit under one key. Moving the saturation range to 0.2 and 0.6
    // sets satLow and satHigh together, so no state with only one of them changed is stored.
    auto* range =
        Gtk::make_managed<RangeSlider>(0, 1, 0, 1, [this, low, high, key](double lo, double hi) {
          editQualifier(
              [&](ColorQualifier& q) {
                q.*low = lo;
                q.*high = hi;
              },
              key);
        });
    qualifierBox_->pack_start(*rangeRow(r.label, *range), Gtk::PACK_SHRINK);
    remember("mask-" + key, *range);
    maskRefreshers_.push_back([this, range, low, high] {
      // Without a qualifier the slider keeps its last values; its box is hidden then.
      if (const auto& q = currentMask().qualifier) range->setValues(*q.*low, *q.*high);
    });
  }
  addSlider(*qualifierBox_, "mask-qsoft", texts.qualifierSoftness(), 0, 0.5, nullptr,
            qualifierField(&ColorQualifier::softness),
            setQualifier(&ColorQualifier::softness, "qsoft"));
  addSlider(*qualifierBox_, "mask-qb", texts.qualifierCleanUpBlur(), 0, 0.03, nullptr,
            qualifierField(&ColorQualifier::blur), setQualifier(&ColorQualifier::blur, "qb"));
  auto* qualifierInvert = Gtk::make_managed<ToggleRow>(
      texts.gradeInvert(), std::nullopt, false,
      [this](bool on) { editQualifier([on](ColorQualifier& q) { q.inverted = on; }, "qi"); });
  qualifierBox_->pack_start(*qualifierInvert, Gtk::PACK_SHRINK);
  remember("mask-qi", *qualifierInvert);
  maskRefreshers_.push_back([this, qualifierInvert] {
    const auto& q = currentMask().qualifier;
    qualifierInvert->setValue(q && q->inverted);
  });
  spatialNote_ = smallNote(texts.spatialQualifierNote());
  spatialNote_->set_no_show_all(true);
  qualifierBox_->pack_start(*spatialNote_, Gtk::PACK_SHRINK);
  column->pack_start(*qualifierBox_, Gtk::PACK_SHRINK);
  maskRefreshers_.push_back([this] {
    qualifierBox_->set_visible(currentMask().qualifier.has_value());
    // This depends on the node's operation, not on its mask, so the mask section has to be
    // refreshed when the operation changes too. The note sits in the qualifier box and thus
    // appears only together with a qualifier.
    spatialNote_->set_visible(!isPerPixel(node_.op));
  });

  // The boxes are shown and hidden by refreshMask (show_all passes them
  // by); their rows show with them, except those hidden on their own.
  for (Gtk::Box* box : {windowBox_, qualifierBox_}) {
    // The call goes to each row because show_all on the box itself returns at once while its
    // no-show-all flag is set.
    for (Gtk::Widget* row : box->get_children()) row->show_all();
  }
  maskSection_->addChild(*column);
  pack_start(*maskSection_, Gtk::PACK_SHRINK);
  maskSection_->show_all();
}

void GradeNodeInspector::refreshMask() {
  const bool hasMask = node_.mask.has_value();
  // Expansion and the reset button both follow whether a mask is stored, so a reset also withdraws
  // the button that caused it.
  maskSection_->setInitiallyExpanded(hasMask);
  maskSection_->setResetShown(hasMask);
  for (const auto& refresh : maskRefreshers_) refresh();
}

void GradeNodeInspector::setBusy(bool busy) {
  busy_ = busy;
  // The button pointer is null until the mask section has been built.
  if (track_) track_->set_sensitive(!busy);
}

// ---- face tracking

void GradeNodeInspector::trackMaskToFace() {
  // Nothing starts without a clip, during a run, or when either service was not supplied, which
  // the constructor's default services allow.
  if (!clipId_ || busy_ || !services_.projects || !services_.faces) return;
  const auto placement = firstPlacementOf(studio_.timeline(), *clipId_);
  if (!placement) return;
  // Placement, target and node id are fixed at the click. The result goes to that node even if
  // another one is selected by the time it arrives.
  const MaskTrackingRun run{*placement, studio_.target(), node_.id};
  // The callbacks carry a raw this; the weak token, which expires with the inspector, tells them
  // whether it may still be used.
  const std::weak_ptr<char> alive = alive_;
  const auto projects = services_.projects;
  projects->findAsset(placement->segment.assetId)
      .then([this, alive, projects, run](Result<std::optional<MediaAsset>> asset) {
        // The token is tested before anything else. A failed lookup or a missing asset ends
        // quietly, with no busy state to undo, as that is set only in startTracking.
        if (alive.expired() || !asset.ok() || !asset.value()) return;
        const std::string projectId = asset.value()->projectId;
        projects->findProject(projectId).then(
            [this, alive, run, asset = *asset.value()](Result<std::optional<Project>> project) {
              if (alive.expired() || !project.ok() || !project.value()) return;
              startTracking(run, asset, project.value()->rootPath);
            });
      });
}

void GradeNodeInspector::startTracking(const MaskTrackingRun& run, const MediaAsset& asset,
                                       const std::string& projectFolder) {
  setBusy(true);
  // Everything the callbacks need after the inspector is gone is copied into locals here, because
  // services_ and studio_ cannot be reached through a dead this.
  const std::weak_ptr<char> alive = alive_;
  const auto faces = services_.faces;
  const std::weak_ptr<const void> editorOpen = services_.editorOpen;
  ColorStudioController* studio = &studio_;
  const std::filesystem::path cacheDir = std::filesystem::path(projectFolder) / "cache";
  const AsyncAction action = [this, alive, faces, editorOpen, studio, cacheDir, run,
                              asset](std::function<void(Result<void>)> done) {
    const ReelSegment& segment = run.placement.segment;
    // The work function captures copies and no this, so it touches neither widgets nor the
    // timeline while it runs in the background.
    runInBackground(
        [faces, asset, cacheDir, start = segment.startMs, end = segment.endMs] {
          return faces->faceTrackFor(asset, cacheDir, start, end);
        },
        [this, alive, editorOpen, studio, run, asset,
         done = std::move(done)](Result<FaceTrackData> track) {
          if (!track.ok()) {
            done(Result<void>::failure(track.error()));
            return;
          }
          // The editor closed meanwhile: the track stays in the cache only.
          if (editorOpen.expired() || studio->disposed()) {
            done(Result<void>::success());
            return;
          }
          // An exception from computing or storing the keyframes becomes a failed result. Without
          // that, done would not be called and the inspector would stay busy.
          try {
            TimelineController& timeline = studio->timeline();
            // The timeline is read now, not at the click, so edits made during the run are taken
            // into account.
            auto keys =
                trackedWindowKeyframes(timeline.current(), run.placement, asset, track.value());
            if (keys.empty()) {
              // Only the message needs the inspector, as it is shown on it. Finding no face leaves
              // the mask as it was and counts as success, while found keyframes are stored even if
              // the inspector has gone.
              if (!alive.expired()) {
                showMessageSnackBar(*this, currentTexts().noFaceFoundInClip(), true);
              }
            } else {
              storeTrackedKeyframes(timeline, run, std::move(keys));
            }
            done(Result<void>::success());
          } catch (...) {
            done(Result<void>::failure(std::current_exception()));
          }
        });
  };
  runWithErrorSnackBar(*this, action, [this, alive](bool) {
    // Runs after success and failure alike, hence the ignored flag; it ends the busy state that
    // began before the action started.
    if (!alive.expired()) setBusy(false);
  });
}

}  // namespace tandrel
