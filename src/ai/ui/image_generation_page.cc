/*
 * Takes a prompt, an aspect ratio and an optional input image, runs the generation and shows the
 * resulting pictures in a grid. Handlers write to state_ and then call update, which brings the
 * widgets into line with it. generate does not add to the grid itself; new lists come through the
 * subscription, pass a file check in the background and reach showImages. The grid has bindTile
 * fill its tiles by index, and their pictures are decoded in the background and kept by path.
 * Answers that come after the page is gone are dropped.
 */
#include "ai/ui/image_generation_page.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include "ai/ai_providers.h"
#include "ai/ai_service.h"
#include "ai/ui/ai_studio_pictures.h"
#include "ai/ui/generated_image_tile.h"
#include "ai/ui/option_list_dialog.h"
#include "ai/ui/reel_picker_dialog.h"
#include "controls/brand_colors.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/multi_line_field.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/virtual_tile_grid.h"
#include "controls/ui/weak_widget.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/file_picker.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "core/trim_white_space.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// At the full width of 220 the ratio 300 / 220 gives a tile 300 high; a tile 110 wide would be 150
// high.
constexpr double kTileMaxWidth = 220;
constexpr double kTileMaxHeight = 300;
constexpr int kTileGap = 8;
// Pictures are decoded to cover a tile of the largest size.
constexpr int kPictureWidth = 220;
constexpr int kPictureHeight = 240;

Gtk::Button* imagePageButton(const std::string& icon, const std::string& label) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  row->pack_start(*Gtk::make_managed<MaterialIcon>(icon, 18), Gtk::PACK_SHRINK);
  row->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
  button->add(*row);
  return button;
}

}  // namespace

ImageGenerationPage::ImageGenerationPage(tandrel::Container& container, Project project)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), project_(std::move(project)) {
  const auto& texts = currentTexts();
  get_style_context()->add_class("image-generation-page");
  set_border_width(16);

  auto* promptLabel = Gtk::make_managed<Gtk::Label>(texts.imagePromptLabel());
  promptLabel->set_xalign(0);
  promptLabel->set_margin_bottom(4);
  pack_start(*promptLabel, Gtk::PACK_SHRINK);
  prompt_ = Gtk::make_managed<MultiLineField>(texts.imagePromptHint(), 4);
  prompt_->set_size_request(-1, 48);
  prompt_->setOnChanged([this](const std::string& text) {
    state_.prompt = text;
    update();
  });
  pack_start(*prompt_, Gtk::PACK_SHRINK);

  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  row->set_margin_top(8);
  std::vector<std::pair<std::string, std::string>> ratios;
  for (auto ratio : kImageAspectRatios) ratios.emplace_back(ratio, ratio);
  aspect_ = Gtk::make_managed<SegmentedChoice<std::string>>(ratios, state_.aspectRatio,
                                                            [this](const std::string& ratio) {
                                                              state_.aspectRatio = ratio;
                                                              update();
                                                            });
  row->pack_start(*aspect_, Gtk::PACK_SHRINK);
  chooseFile_ = imagePageButton("image", texts.chooseImage());
  chooseFile_->set_margin_start(8);
  chooseFile_->signal_clicked().connect([this] { chooseInputFile(); });
  row->pack_start(*chooseFile_, Gtk::PACK_SHRINK);
  frame_ = imagePageButton("movie", texts.useFrameFromVideo());
  frame_->set_margin_start(4);
  frame_->signal_clicked().connect([this] { useVideoFrame(); });
  row->pack_start(*frame_, Gtk::PACK_SHRINK);
  chip_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  chip_->get_style_context()->add_class("input-image-chip");
  chip_->set_margin_start(8);
  chip_->set_valign(Gtk::ALIGN_CENTER);
  chipLabel_ = Gtk::make_managed<Gtk::Label>();
  chipLabel_->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  chipLabel_->set_max_width_chars(24);
  clearInput_ = Gtk::make_managed<Gtk::Button>();
  clearInput_->get_style_context()->add_class("flat");
  clearInput_->add(*Gtk::make_managed<MaterialIcon>("close", 14));
  nameIconButton(*clearInput_, texts.inputImageLabel());
  clearInput_->signal_clicked().connect([this] { setInputImage(std::nullopt); });
  chip_->pack_start(*chipLabel_, Gtk::PACK_SHRINK);
  chip_->pack_start(*clearInput_, Gtk::PACK_SHRINK);
  // The order matters: show_all first makes the label and the close button visible, then
  // no_show_all keeps later show_all calls on the page from revealing the chip. The update at the
  // end of the constructor sets its visibility from the state.
  chip_->show_all();
  chip_->set_no_show_all(true);
  row->pack_start(*chip_, Gtk::PACK_SHRINK);
  generate_ =
      Gtk::make_managed<AccentButton>(texts.generate(), "auto_awesome", [this] { generate(); });
  row->pack_end(*generate_, Gtk::PACK_SHRINK);
  pack_start(*row, Gtk::PACK_SHRINK);

  auto* hint = Gtk::make_managed<Gtk::Label>(texts.inputImagePromptHelp());
  hint->set_xalign(0);
  hint->set_line_wrap(true);
  hint->set_margin_top(4);
  hint->get_style_context()->add_class("body-small");
  pack_start(*hint, Gtk::PACK_SHRINK);
  progress_ = Gtk::make_managed<LinearProgress>(kBrandAccent, std::nullopt);
  progress_->set_margin_top(8);
  progress_->set_no_show_all(true);
  pack_start(*progress_, Gtk::PACK_SHRINK);

  results_ = Gtk::make_managed<Gtk::Stack>();
  results_->set_margin_top(12);
  auto* empty = Gtk::make_managed<EmptyStateView>("image", texts.aiImagesEmpty(), "");
  results_->add(*empty, "empty");
  grid_ = Gtk::make_managed<VirtualTileGrid>(
      VirtualGridShape{.maxTileWidth = kTileMaxWidth,
                       .heightPerWidth = kTileMaxHeight / kTileMaxWidth,
                       .gap = kTileGap},
      [this] { return Gtk::make_managed<GeneratedImageTile>(container_, project_); },
      [this](Gtk::Widget& tile, std::size_t index) { bindTile(tile, index); });
  results_->add(*grid_, "grid");
  pack_start(*results_, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
  // A Gtk::Stack switches only to a child that is visible, so this comes after show_all_children.
  results_->set_visible_child("empty");

  generationsSub_ =
      container_.read(projectGenerationsProvider(project_.id))
          ->listen([this](const Result<std::vector<GenerationRow>>& rows) {
            if (!rows.ok()) return;
            // Numbers each list so that a slow file check cannot overwrite a newer one. If list 1
            // is still being checked when list 2 arrives, listTicket_ is 2 and the answer with
            // ticket 1 is dropped.
            const std::uint64_t ticket = ++listTicket_;
            // Whether each file exists is asked off the main loop.
            runInBackground([rows = rows.value()] { return imageResults(rows, regularFileExists); },
                            [this, alive = std::weak_ptr<char>(alive_),
                             ticket](Result<std::vector<GenerationRow>> images) {
                              // listTicket_ belongs to the page, so it may be read only after
                              // alive has shown that the page still exists.
                              if (!alive.lock() || ticket != listTicket_ || !images.ok()) return;
                              showImages(std::move(images).value());
                            });
          });
  update();
}

ImageGenerationPage::~ImageGenerationPage() = default;

// Can be called after any change of state_, as texts, choice and visibility are compared first and
// left alone when they already fit. The chip's text is renewed only while there is an input image;
// without one the chip is just hidden.
void ImageGenerationPage::update() {
  const auto texts = currentTexts();
  const std::string label = state_.generateLabel(texts);
  if (generate_->label() != label) generate_->setLabel(label);
  generate_->set_sensitive(state_.canGenerate());
  if (aspect_->selected() != state_.aspectRatio) aspect_->select(state_.aspectRatio);
  const bool chip = state_.inputImage.has_value();
  if (chip) {
    const std::string name = inputImageChipName(*state_.inputImage);
    if (chipLabel_->get_text() != name) chipLabel_->set_text(name);
  }
  if (chip_->get_visible() != chip) chip_->set_visible(chip);
  if (progress_->get_visible() != state_.busy) progress_->set_visible(state_.busy);
}

void ImageGenerationPage::setInputImage(std::optional<std::string> path) {
  state_.inputImage = std::move(path);
  update();
}

void ImageGenerationPage::showImages(std::vector<GenerationRow> images) {
  // Stored before setKeys, since bindTile reads images_ by the grid's index; key i has to be the
  // id of images_[i].
  images_ = std::move(images);
  std::vector<std::string> keys;
  keys.reserve(images_.size());
  for (const auto& row : images_) keys.push_back(row.id);
  grid_->setKeys(std::move(keys));
  results_->set_visible_child(images_.empty() ? "empty" : "grid");
}

void ImageGenerationPage::bindTile(Gtk::Widget& widget, std::size_t index) {
  auto& tile = static_cast<GeneratedImageTile&>(widget);
  const GenerationRow& row = images_[index];
  // Comes before setPicture, because binding a row with another path empties the picture.
  tile.setRow(row);
  // The path is used without a test, so images_ must hold only rows that have one.
  const std::string& path = *row.outputPath;
  if (auto it = pictures_.find(path); it != pictures_.end()) {
    tile.setPicture(it->second);
    return;
  }
  // insert reports false while a decode of this path is running. When that one ends it serves the
  // tiles on display, this one included if it still has the path.
  if (!decoding_.insert(path).second) return;
  runInBackground(
      [path] { return decodeCoveringThumbnail(path, kPictureWidth, kPictureHeight); },
      [this, alive = std::weak_ptr<char>(alive_), path](const Result<DecodedThumbnail>& decoded) {
        if (!alive.lock()) return;
        // Released on failure as well, so a later binding of the path tries the decode again; only
        // a good picture enters pictures_.
        decoding_.erase(path);
        if (!decoded.ok() || !decoded.value()) return;
        auto picture = thumbnailPixbuf(decoded.value());
        pictures_[path] = picture;
        for (const auto& [id, shown] : grid_->shownTiles()) {
          auto* tile = static_cast<GeneratedImageTile*>(shown);
          // Tiles may have been bound to other rows during the decode, so the picture goes to
          // those that hold this path now.
          if (tile->row().outputPath == path) tile->setPicture(picture);
        }
      });
}

// Goes through the access check, the background work and the clean-up, testing in each callback on
// the page whether it still exists. A refused check shows its message and leaves busy unset.
void ImageGenerationPage::generate() {
  if (!state_.canGenerate()) return;
  const WeakWidget weak(*this);
  checkAiAccess(container_, [this, weak](const AiAccess& access) {
    if (weak.get() == nullptr) return;
    if (!access.ok) {
      showMessageSnackBar(*this, access.message, true);
      return;
    }
    // The input may have changed by the time the access check answers, so the condition is tested
    // again.
    if (!state_.canGenerate()) return;
    state_.busy = true;
    update();
    // The work gets its own copies of the state, so edits made during the run do not affect it.
    // White space around the prompt is trimmed in the copy, while the field keeps what was typed.
    runWithErrorSnackBar(
        *this,
        backgroundAction([service = container_.read(aiServiceProvider), client = access.client,
                          ratio = state_.aspectRatio, input = state_.inputImage,
                          projectId = project_.id, root = project_.rootPath,
                          prompt = trimWhiteSpace(state_.prompt)] {
          std::optional<std::string> bytes;
          // With no input image, bytes stays empty and generateImage gets a null pointer;
          // otherwise it gets the address of the bytes read here.
          if (input) bytes = readImageInputFile(*input);
          (void)service->generateImage(*client, ratio, bytes ? &*bytes : nullptr, projectId, root,
                                       prompt);
        }),
        [this, weak](bool) {
          if (weak.get() == nullptr) return;
          // Has to precede update, which then hides the progress bar. The bool is not looked at,
          // so busy ends whatever its value.
          state_.busy = false;
          ++runsEnded_;
          update();
        });
  });
}

void ImageGenerationPage::chooseInputFile() {
  const auto picked = pickSingleFile(*container_.read(messengerProvider),
                                     {{currentTexts().image(), {"png", "jpg", "jpeg", "webp"}}});
  if (picked) setInputImage(picked->path);
}

void ImageGenerationPage::useVideoFrame() {
  std::shared_ptr<const ProjectRepository> projects = container_.read(projectRepositoryProvider);
  const WeakWidget weak(*this);
  runInBackground(
      [projects, id = project_.id] {
        std::vector<MediaAsset> framed;
        // get waits for the list, which would hold up the main loop if it ran there. Assets
        // without a thumbnail path are left out, so a project that has only such assets ends in
        // the message below.
        for (auto& asset : projects->listAssets(id).get()) {
          if (asset.thumbnailPath) framed.push_back(std::move(asset));
        }
        return framed;
      },
      [this, weak](Result<std::vector<MediaAsset>> assets) {
        if (!weak.mounted() || !assets.ok()) return;
        if (assets.value().empty()) {
          showMessageSnackBar(*this, AppLocalizations::of(*this).projectHasNoVideoFrames());
          return;
        }
        frameChooser_ = showFrameChooserDialog(*this, assets.value(),
                                               [this, weak](std::optional<std::string> path) {
                                                 if (weak.get() == nullptr) return;
                                                 // Reset as soon as the dialog answers, so the page
                                                 // does not keep a pointer to a finished dialog. An
                                                 // answer without a path leaves the earlier input
                                                 // image in place.
                                                 frameChooser_ = nullptr;
                                                 if (path) setInputImage(std::move(path));
                                               });
      });
}

}  // namespace tandrel
