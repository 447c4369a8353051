#pragma once

#include <functional>
#include <optional>

#include "editor/crop_entry_checks.h"

namespace Gtk {
class Widget;
}

namespace tandrel {

// Opens the crop editor for a segment or an overlay video as a modal dialog
// over the context (a click outside does not close it) and answers what it
// applies, or none when it is left without applying. The crop editor's
// dialog is not part of this build yet: the answer is none, at once.
void showReframeEditor(Gtk::Widget& context, const ReframeEditorRequest& request,
                       std::function<void(std::optional<ReframeEditorResult>)> done);

}  // namespace tandrel
