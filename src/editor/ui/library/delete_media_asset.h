#pragma once

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace tandrel {

class ConfirmDialog;
class EditorImportHost;
struct MediaAsset;

// Deletes a source from the editor's library. While the main track is
// locked and one of its segments uses the source: the locked-clips message
// and nothing else (answers null). Else asks (destructive; the linked or
// copied text, and how many timeline items go with it) and, once confirmed
// while the host is still shown: a source nothing uses is deleted from the
// project at once; otherwise the items using it are deleted in one undo
// step and the source waits in the controller's pending removals until the
// editor closes. On confirmation the preview override goes first and
// `forgetPicture` gets the source's thumbnail path, so that the library's
// picture of it is dropped. Answers the question's dialog. Main thread.
ConfirmDialog* deleteMediaAsset(Gtk::Widget& context, EditorImportHost& host,
                                const MediaAsset& asset,
                                std::function<void(const std::string&)> forgetPicture = {});

}  // namespace tandrel
