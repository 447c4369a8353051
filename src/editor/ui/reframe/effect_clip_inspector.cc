/*
 * Shows the time range and intensity of one effect item and commits edits of them. The item is not
 * stored, only its id: refresh() finds it in the controller's composition on each notification and
 * updates the rows, or hides them when it is not there. An edit goes from a row through the
 * controller, and the rows follow when the controller notifies its listeners.
 */
#include "editor/ui/reframe/effect_clip_inspector.h"

#include "controls/ui/inspector_header.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/time_range_field.h"
#include "core/main_loop.h"
#include "fx/effect_clip_edits.h"
#include "fx/effect_list_edits.h"
#include "l10n/current_texts.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

EffectClipInspector::EffectClipInspector(TimelineController& controller, std::string itemId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), controller_(controller), itemId_(std::move(itemId)) {
  get_style_context()->add_class("effect-clip-inspector");
  const auto& texts = currentTexts();
  content_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  header_ = Gtk::make_managed<InspectorHeader>("auto_awesome", "", texts.effectTrackHint());
  header_->set_name("effect-clip-header");
  range_ = Gtk::make_managed<TimeRangeField>(0, 0, [this](int64_t start, int64_t end) {
    runGuarded([&] {
      // The item is looked up at the moment of the edit, because the composition may have changed
      // since the row was filled; if the item has gone, the edit is dropped.
      if (const auto clip = findEffectClip(controller_.composition(), itemId_)) {
        setEffectClipRange(controller_, *clip, start, end);
      }
    });
  });
  range_->set_name("effect-clip-range");
  // Set once, as the inspector keeps the same item for its whole life.
  range_->setOwner(itemId_);
  intensity_ = Gtk::make_managed<LabeledSlider>(
      texts.intensity(),
      NumberFieldConfig{.value = 1, .min = 0, .max = 1, .onChanged = [this](double v) {
                          runGuarded([&] {
                            if (const auto clip =
                                    findEffectClip(controller_.composition(), itemId_)) {
                              setEffectClipIntensity(controller_, *clip, v);
                            }
                          });
                        }});
  intensity_->set_name("effect-clip-intensity");
  intensity_->setOwner(itemId_);
  content_->pack_start(*header_, Gtk::PACK_SHRINK);
  content_->pack_start(*range_, Gtk::PACK_SHRINK);
  content_->pack_start(*intensity_, Gtk::PACK_SHRINK);
  content_->show_all();
  // Set after show_all(), which would otherwise skip the box; from now on only refresh() shows or
  // hides it.
  content_->set_no_show_all(true);
  pack_start(*content_, Gtk::PACK_SHRINK);
  listener_ = controller_.addListener([this] { refresh(); });
  refresh();
}

// The listener captured this and must not be called once the widget is gone, so the controller
// still has to exist here.
EffectClipInspector::~EffectClipInspector() { controller_.removeListener(listener_); }

void EffectClipInspector::refresh() {
  const auto clip = findEffectClip(controller_.composition(), itemId_);
  // showsItem() reads this visibility as its answer.
  content_->set_visible(clip.has_value());
  if (!clip) return;
  header_->setTitle(currentTexts().effectNamed(effectTypeLabel(clip->type)),
                    currentTexts().effectTrackHint());
  // The field takes a start and an end, not a length, just as its callback returns them.
  range_->setRange(clip->start, clip->end());
  intensity_->setValue(clip->intensity);
}

}  // namespace tandrel
