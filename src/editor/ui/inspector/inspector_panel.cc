/*
 * Chooses the inspector page for the primary selection and swaps pages in a stack. Each controller
 * notification runs update(), which first tries to refresh or retarget the shown inspector, then
 * to bring back a kept page, and only then calls build(); the last two end in showPage().
 * Separately, the first mapping starts an idle job that assembles a clip inspector in slices,
 * which update() takes over when a segment is first shown. The pointers to the shown inspector and
 * those to the kept pages are distinct, and update() relies on both being current.
 */
#include "editor/ui/inspector/inspector_panel.h"

#include <glibmm/main.h>

#include <algorithm>
#include <utility>

#include "controls/ui/inspector_hint.h"
#include "core/container.h"
#include "core/main_loop.h"
#include "editor/inspector_hosts.h"
#include "editor/ui/captions/captions_panel.h"
#include "editor/ui/captions/image_overlay_inspector.h"
#include "editor/ui/captions/text_overlay_inspector.h"
#include "editor/ui/inspector/clip_inspector.h"
#include "editor/ui/inspector/reel_inspector_panel.h"
#include "editor/ui/inspector/retire_widget.h"
#include "editor/ui/reframe/effect_clip_inspector.h"
#include "l10n/current_texts.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

// How long a turn of the build ahead goes on taking steps.
constexpr gint64 kPrepareTurnUs = 4000;

template <class List>
bool holdsId(const List& items, const std::string& id) {
  return std::any_of(items.begin(), items.end(), [&](const auto& item) { return item.id == id; });
}

}  // namespace

// Segments and captions are accepted without a lookup, while the overlay kinds must still be found
// by id in the composition, so a selection that outlives its item gives none instead of an
// inspector on a stale id.
InspectorChoice inspectorChoiceFor(const TimelineController& controller) {
  const auto& primary = controller.primarySelection();
  if (!primary) return InspectorChoice::reel;
  const std::string id = primary->id.value_or("");
  const ReelComposition& c = controller.composition();
  switch (primary->kind) {
    case SelectionKind::segment:
      return InspectorChoice::segment;
    case SelectionKind::captions:
      return InspectorChoice::captions;
    case SelectionKind::text:
      return holdsId(c.texts, id) ? InspectorChoice::text : InspectorChoice::none;
    case SelectionKind::image:
      return holdsId(c.images, id) ? InspectorChoice::image : InspectorChoice::none;
    case SelectionKind::audio:
      return holdsId(c.audioClips, id) ? InspectorChoice::audio : InspectorChoice::none;
    case SelectionKind::video:
      return holdsId(c.videos, id) ? InspectorChoice::video : InspectorChoice::none;
    case SelectionKind::effect:
      return holdsId(c.effects, id) ? InspectorChoice::effect : InspectorChoice::none;
  }
  return InspectorChoice::none;
}

InspectorPanel::InspectorPanel(tandrel::Container& container, TimelineController& controller,
                               int64_t playheadMs, std::function<void(int64_t)> seekPreview,
                               std::function<void(const std::string&)> editSegmentCrop,
                               std::optional<MulticamSound> sound)
    : container_(container),
      controller_(controller),
      playheadMs_(playheadMs),
      seek_(std::move(seekPreview)),
      editCrop_(std::move(editSegmentCrop)),
      sound_(std::move(sound)),
      column_(Gtk::ORIENTATION_VERTICAL) {
  set_name("inspector-panel");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.set_margin_start(12);
  column_.set_margin_end(12);
  column_.set_margin_top(12);
  column_.set_margin_bottom(12);
  // Non-homogeneous in both directions, so the scrolled height follows the visible page and not
  // the tallest hidden one.
  stack_.set_hhomogeneous(false);
  stack_.set_vhomogeneous(false);
  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  column_.pack_start(stack_, Gtk::PACK_SHRINK);
  add(column_);
  listener_ = controller_.addListener([this] { update(); });
  // The listener only reports later changes, so the first page is made here.
  update();
}

// Both the idle job and the controller listener capture this panel, so they are cut off before its
// members go. A clip inspector still held by preparing_ was never in the stack and is deleted by
// its unique_ptr.
InspectorPanel::~InspectorPanel() {
  prepare_.disconnect();
  controller_.removeListener(listener_);
}

void InspectorPanel::on_map() {
  Gtk::ScrolledWindow::on_map();
  // Mapping can happen many times; the flag lets only the first one queue the job.
  if (prepareQueued_ || keptClip_) return;
  prepareQueued_ = true;
  // Once the window's next frame is under way; idle turns of low priority
  // come after it is drawn.
  add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    // A segment may have been shown between the mapping and this tick, in which case a clip
    // inspector already exists.
    if (!keptClip_ && !preparing_) {
      prepare_ = Glib::signal_idle().connect(
          [this] {
            // Starts false, so the idle source stays connected only if prepareStep() returned
            // true.
            bool more = false;
            runGuarded([&] { more = prepareStep(); });
            return more;
          },
          Glib::PRIORITY_LOW);
    }
    return false;
  });
}

bool InspectorPanel::prepareStep() {
  if (keptClip_) return false;
  // Built apart from the window (nothing of it is styled or laid out
  // meanwhile); the first segment shown puts it in the stack.
  if (!preparing_) {
    preparing_ = std::make_unique<ClipInspector>(
        container_, controller_, ClipInspector::InSteps{}, playheadMs_, seek_, editCrop_,
        sound_ ? *sound_ : defaultMulticamSound(container_));
  }
  // Steps while the turn is short.
  const gint64 start = g_get_monotonic_time();
  bool done = false;
  // At least one step runs per turn, and the time is checked only between steps, so a long step
  // can overrun the limit. With steps of 1.5 ms, three run: 1.5 and 3.0 are under 4 ms, 4.5 ends
  // the turn.
  do {
    done = preparing_->buildStep();
  } while (!done && g_get_monotonic_time() - start < kPrepareTurnUs);
  return !done;
}

ClipInspector* InspectorPanel::keptClipInspector() const {
  if (keptClip_) return keptClip_;
  // A half-built inspector is not handed out, since its accessors dereference rows that may not
  // exist yet.
  return preparing_ && preparing_->built() ? preparing_.get() : nullptr;
}

// Moves the inspector from the unique_ptr to GTK's ownership: the idle job is stopped first,
// because it would go on using preparing_, and the remaining steps are run at once, so an early
// selection pays for whatever was left.
ClipInspector* InspectorPanel::takePreparedClip() {
  if (!preparing_) return nullptr;
  prepare_.disconnect();
  ClipInspector* clip = Gtk::manage(preparing_.release());
  clip->finishBuild();
  clip->show_all();
  stack_.add(*clip);
  keptClip_ = clip;
  return clip;
}

void InspectorPanel::setPlayhead(int64_t playheadMs) {
  if (playheadMs == playheadMs_) return;
  playheadMs_ = playheadMs;
  // Only the shown page is told, if it follows the playhead at all; the cast gives null for other
  // pages and for no page. Kept clip and text pages catch up in update() when they are shown
  // again.
  if (auto* follower = dynamic_cast<PlayheadFollower*>(inspector_))
    follower->setPlayhead(playheadMs);
}

void InspectorPanel::update() {
  const InspectorChoice choice = inspectorChoiceFor(controller_);
  const auto& primary = controller_.primarySelection();
  const std::optional<std::string> id = primary ? primary->id : std::nullopt;
  // Without built_, a first result of none with no id would equal the fields' initial values and
  // no page would be made.
  if (built_ && choice == choice_ && id == shownId_) {
    if (clip_) clip_->refresh();
    if (reel_) reel_->refresh();
    return;
  }
  if (built_ && choice == choice_ && choice == InspectorChoice::segment && clip_) {
    shownId_ = id;
    clip_->setSegment(id.value_or(""));
    return;
  }
  if (built_ && choice == choice_ && choice == InspectorChoice::captions && captions_) {
    shownId_ = id;
    captions_->setLineId(id);
    return;
  }
  // Another text or image: our own inspectors move their rows to it.
  if (built_ && choice == choice_ && (text_ || image_)) {
    shownId_ = id;
    if (text_) text_->setItem(id.value_or(""));
    if (image_) image_->setItem(id.value_or(""));
    return;
  }
  // Another kind: the old inspector goes. Its own controller listeners may
  // still be called in this round of notifications, so it is hidden now
  // and deleted on the next idle; the kept clip and reel inspectors are
  // only hidden.
  // The panel's own text inspector stays as a hidden page while another kind shows
  // (or its item is gone, as after an undo of a paste): it lets go of its
  // item meanwhile, so it shows and refreshes nothing.
  if (keptText_ && inspector_ == keptText_) keptText_->setItem("");
  built_ = true;
  choice_ = choice;
  shownId_ = id;
  // These name only what is shown, so all are cleared before one is set again; a leftover would be
  // refreshed or retargeted in place of the new page.
  clip_ = nullptr;
  reel_ = nullptr;
  captions_ = nullptr;
  text_ = nullptr;
  image_ = nullptr;
  // When nothing was prepared this leaves keptClip_ null, and build() further down makes the whole
  // inspector in one go.
  if (choice == InspectorChoice::segment && !keptClip_) takePreparedClip();
  if (choice == InspectorChoice::segment && keptClip_) {
    clip_ = keptClip_;
    // A hidden page misses playhead moves, so it gets the current time before its rows are
    // refreshed.
    clip_->setPlayhead(playheadMs_);
    // A segment edited or the same one again: refreshed either way.
    if (clip_->segmentId() == id.value_or("")) {
      clip_->refresh();
    } else {
      clip_->setSegment(id.value_or(""));
    }
    showPage(*clip_);
    return;
  }
  if (choice == InspectorChoice::text && keptText_ && !hostsTextOverlay()) {
    text_ = keptText_;
    text_->setPlayhead(playheadMs_);
    text_->setItem(id.value_or(""));
    showPage(*text_);
    return;
  }
  if (choice == InspectorChoice::reel && keptReel_) {
    reel_ = keptReel_;
    reel_->refresh();
    showPage(*reel_);
    return;
  }
  // Besides returning the page, build() sets the matching pointer for the panel's own clip, reel,
  // captions, text and image inspectors. Hosted pages leave them null, and so are not kept by the
  // lines below.
  Gtk::Widget* page = build(choice, id.value_or(""));
  page->show_all();
  stack_.add(*page);
  if (clip_) keptClip_ = clip_;
  if (reel_) keptReel_ = reel_;
  if (text_) keptText_ = text_;
  showPage(*page);
}

void InspectorPanel::showPage(Gtk::Widget& page) {
  Gtk::Widget* old = inspector_;
  inspector_ = &page;
  // Shown before the old page goes: a stack whose shown page hides shows
  // another one meanwhile.
  stack_.set_visible_child(page);
  // A page absent from the kept pointers is retired once replaced. That is why update() records a
  // new page as kept before calling showPage().
  if (old && old != &page && old != keptClip_ && old != keptReel_ && old != keptText_) {
    retireWidget(old);
  }
}

bool InspectorPanel::hostsTextOverlay() const {
  return bool(container_.read(inspectorHostsProvider).textOverlay);
}

Gtk::Widget* InspectorPanel::build(InspectorChoice choice, const std::string& id) {
  const InspectorHosts& hosts = container_.read(inspectorHostsProvider);
  const InspectorTarget target{container_, controller_, id, playheadMs_, seek_, editCrop_};
  // Falls back to a notice when no factory is plugged in for the kind, so the caller gets a widget
  // either way.
  auto hosted = [&](const InspectorHosts::ItemInspector& factory) -> Gtk::Widget* {
    if (factory) return factory(target);
    return Gtk::make_managed<InspectorHint>(currentTexts().featureNotAvailableYet());
  };
  switch (choice) {
    case InspectorChoice::reel:
      reel_ = Gtk::make_managed<ReelInspectorPanel>(container_, controller_);
      return reel_;
    case InspectorChoice::segment:
      clip_ = sound_ ? Gtk::make_managed<ClipInspector>(container_, controller_, id, playheadMs_,
                                                        seek_, editCrop_, *sound_)
                     : Gtk::make_managed<ClipInspector>(container_, controller_, id, playheadMs_,
                                                        seek_, editCrop_);
      return clip_;
    case InspectorChoice::captions:
      if (hosts.captions) return hosted(hosts.captions);
      // update() turned a missing id into an empty string; here it becomes nullopt again.
      captions_ = Gtk::make_managed<CaptionsPanel>(
          container_, controller_, id.empty() ? std::nullopt : std::optional<std::string>(id),
          playheadMs_);
      return captions_;
    case InspectorChoice::text:
      if (hosts.textOverlay) return hosted(hosts.textOverlay);
      text_ = Gtk::make_managed<TextOverlayInspector>(target);
      return text_;
    case InspectorChoice::image:
      if (hosts.imageOverlay) return hosted(hosts.imageOverlay);
      image_ = Gtk::make_managed<ImageOverlayInspector>(target);
      return image_;
    case InspectorChoice::audio:
      return hosted(hosts.audioClip);
    case InspectorChoice::video:
      return hosted(hosts.videoClip);
    case InspectorChoice::effect:
      return Gtk::make_managed<EffectClipInspector>(controller_, id);
    case InspectorChoice::none:
      break;
  }
  // Even none yields a real widget, because update() adds the result to the stack without a null
  // check.
  auto* empty = Gtk::make_managed<Gtk::Box>();
  empty->set_name("inspector-empty");
  return empty;
}

}  // namespace tandrel
