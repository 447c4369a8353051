/*
 * Connects the crop editor dialog to the container's face reframe service and to the editor
 * screen's state. The segment action packs the state into callbacks for editSegmentCrop(), which
 * asks for the controller and opens the dialog through them.
 */
#include "editor/ui/inspector/reframe_editor_entry.h"

#include <memory>
#include <utility>

#include "core/container.h"
#include "editor/editor_screen_state.h"
#include "fx/face_reframe_providers.h"
#include "fx/face_reframe_service.h"
#include "fx/ui/reframe_editor_dialog.h"

namespace tandrel {

void showReframeEditor(Gtk::Widget& context, Container& container,
                       const ReframeEditorRequest& request,
                       std::function<void(std::optional<ReframeEditorResult>)> done) {
  const std::shared_ptr<const FaceReframeService> service =
      container.read(faceReframeServiceProvider);
  openReframeEditorDialog(context, request, segmentReframePlanner(*service), std::move(done));
}

void editSegmentCropInEditor(Gtk::Widget& context, Container& container, EditorScreenState& state,
                             const std::string& id) {
  AdvancedCropContext crop;
  // The controller is looked up at each call instead of being stored. The token is locked before
  // state is touched, because the reference is valid only while the host lives; a closed or hidden
  // host gives null.
  crop.controller = [&state, alive = state.hostToken()]() -> TimelineController* {
    const auto live = alive.lock();
    return live && state.hostShown() ? state.controller() : nullptr;
  };
  crop.assets = &state.assetsById();
  crop.playheadMs = state.playheadMs();
  crop.openEditor = [&context, &container](
                        const ReframeEditorRequest& request,
                        std::function<void(std::optional<ReframeEditorResult>)> done) {
    showReframeEditor(context, container, request, std::move(done));
  };
  crop.showMessage = [&state, alive = state.hostToken()](const std::string& text, bool error) {
    if (alive.lock()) state.showHostMessage(text, error);
  };
  editSegmentCrop(crop, id);
}

}  // namespace tandrel
