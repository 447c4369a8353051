/*
 * Offers two pickers built on OptionListDialog and one action that uses the first of them. Each
 * picker keeps a list parallel to its rows, of reel ids or thumbnail paths, and translates the row
 * index it gets back into the matching entry. addImageToReel() opens the reel picker and, once a
 * reel is chosen, edits that reel's composition in the background. Callbacks that run later hold
 * weak handles to widgets, since the dialog or the page may have closed by then.
 */
#include "ai/ui/reel_picker_dialog.h"

#include <gtkmm/label.h>

#include "ai/ui/ai_studio_pictures.h"
#include "ai/ui/option_list_dialog.h"
#include "controls/ui/covering_picture.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/container.h"
#include "core/main_loop.h"
#include "core/reel_repository.h"
#include "core/shell_providers.h"
#include "core/uuid.h"
#include "l10n/app_localizations.h"
#include "media/project_providers.h"
#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

constexpr int kFrameThumbWidth = 64;
constexpr int kFrameThumbHeight = 36;

}  // namespace

OptionListDialog* showReelPickerDialog(Gtk::Widget& context, const std::vector<ReelSummary>& reels,
                                       std::function<void(std::optional<std::string>)> onResult) {
  std::vector<OptionListDialog::Option> options;
  // Filled in step with options, so row 1 stands for ids[1]. Two reels with the same title are
  // still told apart this way.
  std::vector<std::string> ids;
  for (const auto& reel : reels) {
    options.push_back({reel.title, nullptr});
    ids.push_back(reel.id);
  }
  auto* dialog = new OptionListDialog(
      context, AppLocalizations::of(context).aiImageAddToReel(), std::move(options),
      [ids, onResult = std::move(onResult)](std::optional<std::size_t> index) {
        onResult(index ? std::optional(ids[*index]) : std::nullopt);
      });
  dialog->show();
  return dialog;
}

OptionListDialog* showFrameChooserDialog(Gtk::Widget& context,
                                         const std::vector<MediaAsset>& assets,
                                         std::function<void(std::optional<std::string>)> onResult) {
  std::vector<OptionListDialog::Option> options;
  std::vector<std::string> paths;
  for (const auto& asset : assets) {
    auto* picture = Gtk::make_managed<CoveringPicture>(Glib::RefPtr<Gdk::Pixbuf>());
    picture->set_size_request(kFrameThumbWidth, kFrameThumbHeight);
    const std::string path = asset.thumbnailPath.value_or("");
    // The dialog can be answered while pictures are still being decoded; the weak handle then
    // yields null and the result is dropped.
    const WeakWidget weak(*picture);
    // Each thumbnail gets its own job, so the dialog opens at once with blank pictures that fill
    // in as their jobs finish. A failed decode leaves its picture blank and the row can still be
    // chosen.
    runInBackground(
        [path] { return decodeCoveringThumbnail(path, kFrameThumbWidth, kFrameThumbHeight); },
        [weak](const Result<DecodedThumbnail>& decoded) {
          auto* shown = dynamic_cast<CoveringPicture*>(weak.get());
          if (shown && decoded.ok() && decoded.value()) {
            shown->setPicture(thumbnailPixbuf(decoded.value()));
          }
        });
    options.push_back({asset.title, picture});
    // Added for every asset, whatever becomes of its decode, which keeps the row indexes and paths
    // aligned.
    paths.push_back(path);
  }
  auto* dialog = new OptionListDialog(
      context, AppLocalizations::of(context).useFrameFromVideo(), std::move(options),
      [paths, onResult = std::move(onResult)](std::optional<std::size_t> index) {
        onResult(index ? std::optional(paths[*index]) : std::nullopt);
      });
  dialog->show();
  return dialog;
}

void addImageToReel(Gtk::Widget& context, tandrel::Container& container, const Project& project,
                    const GenerationRow& generation) {
  // A generation without an output file has nothing to place, so the picker does not even open.
  if (!generation.outputPath) return;
  std::vector<ReelSummary> reels;
  const auto& latest = container.read(reelSummariesProvider(project.id))->latest();
  if (latest && latest->ok()) reels = latest->value();
  // Fetched before the picker opens, so the callback owns the repository handle and need not keep
  // a reference to the container until the user answers.
  std::shared_ptr<const ReelRepository> repository = container.read(reelRepositoryProvider);
  const WeakWidget weak(context);
  showReelPickerDialog(
      context, reels,
      [weak, repository, path = *generation.outputPath](std::optional<std::string> reelId) {
        Gtk::Widget* shown = weak.get();
        // Covers both a dismissed picker and a context widget that was destroyed while the picker
        // was open.
        if (!reelId || !shown) return;
        const auto texts = AppLocalizations::of(*shown);
        runWithErrorSnackBar(*shown, backgroundAction([repository, path, id = *reelId] {
          ReelComposition composition =
              decodeReelComposition(repository->loadComposition(id).get());
          ImageOverlay image;
          // A fresh id per overlay lets the same image be placed on one reel several times as
          // separate overlays.
          image.id = newUuidV4();
          image.path = path;
          // Times are in milliseconds, while position and width are fractions: 0.5 and 0.5 put the
          // image in the centre and 1.0 makes it full width.
          image.start = 0;
          image.end = 3000;
          image.x = 0.5;
          image.y = 0.5;
          image.width = 1.0;
          image.opacity = 1;
          image.kenBurns = true;
          // The list is copied out, extended and assigned back, so overlays already on the reel
          // keep their order and the new one comes last.
          auto images = composition.images.toVector();
          images.push_back(std::move(image));
          composition.images = std::move(images);
          repository->saveComposition(id, encode(composition)).get();
        }),
                             [weak, texts](bool ok) {
                               if (Gtk::Widget* still = weak.get(); ok && still && weak.mounted()) {
                                 showMessageSnackBar(*still, texts.imageAddedAsBrollKenBurns());
                               }
                             });
      });
}

}  // namespace tandrel
