#include "editor/ui/inspector/reframe_editor_entry.h"

namespace tandrel {

void showReframeEditor(Gtk::Widget&, const ReframeEditorRequest&,
                       std::function<void(std::optional<ReframeEditorResult>)> done) {
  if (done) done(std::nullopt);
}

}  // namespace tandrel
