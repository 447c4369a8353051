#pragma once

#include <functional>
#include <optional>
#include <string>

#include "fx/advanced_crop.h"

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
class EditorScreenState;

// Opens the crop editor for a segment or an overlay video as a modal dialog
// over the context (a click outside does not close it), planning with the
// container's face reframe service, and answers what it applies, or none
// when it is left without applying.
void showReframeEditor(Gtk::Widget& context, Container& container,
                       const ReframeEditorRequest& request,
                       std::function<void(std::optional<ReframeEditorResult>)> done);

// The editor's advanced-crop action for the item with the id, over the
// editor's current reel, media and playhead; the dialog opens over the
// context. Its answer is dropped once the editor has closed.
void editSegmentCropInEditor(Gtk::Widget& context, Container& container, EditorScreenState& state,
                             const std::string& id);

}  // namespace tandrel
