/*
 * Lets the user choose how reels are exported, then checks the reels and queues the accepted ones
 * with the export service. The widgets hold most of the choices; selected_, presets_ and folder_
 * hold the rest, and refresh() brings the dependent widgets into line after a change. Confirming
 * leads through answered(), which takes a snapshot with request(), has the reels checked in the
 * background and waits for the service if it is not ready. A custom preset goes from a name prompt
 * through the preset editor into the settings, from which the preset list is filled again.
 * Callbacks that can outlive a dialog test a WeakWidget before they use it.
 */
#include "render/ui/export_dialog.h"

#include <gtkmm.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/text_input_dialog.h"
#include "controls/ui/weak_widget.h"
#include "core/app_failure.h"
#include "core/app_providers.h"
#include "core/app_settings.h"
#include "core/container.h"
#include "core/encoder_args.h"
#include "core/file_picker.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/reel_repository.h"
#include "core/reveal_in_file_manager.h"
#include "core/rising_value.h"
#include "core/settings_notifier.h"
#include "core/shell_providers.h"
#include "core/trim_white_space.h"
#include "l10n/app_localizations.h"
#include "render/export_providers.h"
#include "render/render_check.h"
#include "timeline/reel_records.h"

namespace tandrel {

namespace {

constexpr int kExportDialogWidth = 520;
constexpr const char* kDefaultNamePattern = "{reel}_{date}";
// The order matters: row n of the editor's quality list stands for element n here, both when a row
// is chosen and when preset() reads it back.
constexpr RenderQuality kQualities[] = {RenderQuality::draft, RenderQuality::standard,
                                        RenderQuality::high};

// The widgets made by these helpers are managed, so the box they are packed into deletes them. The
// returned pointers are for later changes and must not be used after that box is gone.
Gtk::Label* addExportHeading(Gtk::Box& body, const std::string& text) {
  auto* heading = Gtk::manage(new Gtk::Label(text));
  heading->set_xalign(0);
  heading->set_margin_top(8);
  heading->get_style_context()->add_class("dim-label");
  body.pack_start(*heading, Gtk::PACK_SHRINK);
  return heading;
}

Gtk::ComboBoxText* addLabelledCombo(Gtk::Box& body, const std::string& label,
                                    const std::vector<std::string>& entries, int active) {
  addExportHeading(body, label);
  auto* combo = Gtk::manage(new Gtk::ComboBoxText());
  for (const auto& entry : entries) combo->append(entry);
  combo->set_active(active);
  body.pack_start(*combo, Gtk::PACK_SHRINK);
  return combo;
}

Gtk::CheckButton* addCheckRow(Gtk::Box& body, const std::string& text, bool active) {
  auto* check = Gtk::manage(new Gtk::CheckButton(text));
  check->set_active(active);
  body.pack_start(*check, Gtk::PACK_SHRINK);
  return check;
}

Gtk::Button* iconTextButton(const std::string& icon, const std::string& text) {
  auto* button = Gtk::manage(new Gtk::Button(text));
  button->set_image(*Gtk::manage(new MaterialIcon(icon, 18)));
  // Without this GTK may leave the icon out, since by default it follows the desktop's setting for
  // images in buttons.
  button->set_always_show_image(true);
  return button;
}

// The position of a value doubles as its combo row. A value that is not listed gives -1, which GTK
// takes as "no active row"; chooseFps() with an unlisted rate therefore clears the list, and
// preset() falls back to 30.
template <class T, size_t N>
int indexIn(const T (&values)[N], const T& value) {
  const auto it = std::find(std::begin(values), std::end(values), value);
  return it == std::end(values) ? -1 : static_cast<int>(it - std::begin(values));
}

// Milliseconds since the epoch, never the same twice in this process: two
// presets made within one millisecond still get different ids.
int64_t freshPresetMillis() {
  static std::atomic<int64_t> last{0};
  return nextRisingValue(last, std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

// Calls use with the export service once the provider has it; an error of
// the provider is shown on the context.
void withExportService(const WeakWidget& weak, Container& container,
                       std::function<void(const std::shared_ptr<ExportService>&)> use) {
  const auto value = container.read(exportServiceProvider);
  if (value.hasValue() && value.value()) {
    use(value.value());
    return;
  }
  // This function returns before the provider answers, so the callback shares ownership of its own
  // subscription in order to cancel it later. The container is captured by reference and has to
  // outlive the wait.
  auto pending = std::make_shared<Subscription>();
  *pending = container.listen(exportServiceProvider, [&container, pending, weak, use] {
    const auto next = container.read(exportServiceProvider);
    if (next.hasError()) {
      if (Gtk::Widget* widget = weak.get()) {
        showMessageSnackBar(*widget, userMessageOf(next.error()), true);
      }
      pending->cancel();
      return;
    }
    // Still loading, or loaded without a service: the subscription stays and the next change is
    // looked at.
    if (!next.hasValue() || !next.value()) return;
    // Cancelled before use runs, so a later change of the provider cannot call it a second time
    // and queue the same exports twice.
    pending->cancel();
    use(next.value());
  });
}

}  // namespace

// The title reads name before name_ takes it over: a base class is initialised before the members,
// whatever their order. The rows set active below for resolution, rate and quality match the
// fallbacks in preset().
PresetEditorDialog::PresetEditorDialog(Gtk::Widget& context, std::string name,
                                       std::function<void(std::optional<ExportPreset>)> onResult)
    : SharedDialog(context, AppLocalizations::of(context).exportPresetNamed(name),
                   AppLocalizations::of(context).save(), false),
      name_(std::move(name)),
      onResult_(std::move(onResult)) {
  const auto& texts = AppLocalizations::of(context);
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  body().pack_start(*content);
  std::vector<std::string> resolutions;
  for (OutputResolution r : kAllOutputResolutions) resolutions.push_back(resolutionDisplayLabel(r));
  resolution_ = addLabelledCombo(*content, texts.resolution(), resolutions,
                                 indexIn(kAllOutputResolutions, OutputResolution::r1080));
  std::vector<std::string> rates;
  for (int fps : kRenderFrameRates) rates.push_back(std::to_string(fps));
  fps_ = addLabelledCombo(*content, texts.exportFpsLabel(), rates, indexIn(kRenderFrameRates, 30));
  std::vector<std::string> qualities;
  for (RenderQuality q : kQualities) {
    // Whole-number division drops the remainder, so a target of 4500 kbps would be shown as 4
    // Mbps.
    qualities.push_back(std::string(nameOf(q)) + " (" +
                        std::to_string(targetBitrateKbps(q) / 1000) + " Mbps)");
  }
  quality_ = addLabelledCombo(*content, texts.exportQualityBitrateLabel(), qualities,
                              indexIn(kQualities, RenderQuality::standard));
  std::vector<std::string> codecs;
  for (VideoCodec c : kAllVideoCodecs) codecs.emplace_back(videoCodecLabel(c));
  codec_ = addLabelledCombo(*content, texts.exportCodecLabel(), codecs, 0);
}

// Answers from this destructor because the members and overrides of this class still exist here.
// In a base class's destructor name_, onResult_ and the combos' pointers would be gone, and a
// virtual call would no longer reach this class.
PresetEditorDialog::~PresetEditorDialog() { answerIfOpen(); }

void PresetEditorDialog::chooseResolution(OutputResolution resolution) {
  resolution_->set_active(indexIn(kAllOutputResolutions, resolution));
}
void PresetEditorDialog::chooseFps(int fps) { fps_->set_active(indexIn(kRenderFrameRates, fps)); }
void PresetEditorDialog::chooseQuality(RenderQuality quality) {
  quality_->set_active(indexIn(kQualities, quality));
}
void PresetEditorDialog::chooseCodec(VideoCodec codec) {
  codec_->set_active(indexIn(kAllVideoCodecs, codec));
}

// Maps each active row back to the array that filled its list, so list and array must keep the
// same order. Every call takes a fresh id: calling it twice for one dialog gives two presets that
// differ in id.
ExportPreset PresetEditorDialog::preset() const {
  // A drop-down without a choice keeps the default.
  const auto pick = [](const Gtk::ComboBoxText* combo, const auto& values, auto fallback) {
    const int row = combo->get_active_row_number();
    return row >= 0 && row < static_cast<int>(std::size(values)) ? values[row] : fallback;
  };
  ExportPreset preset;
  preset.id = "custom_" + std::to_string(freshPresetMillis());
  preset.name = name_;
  preset.resolution = pick(resolution_, kAllOutputResolutions, OutputResolution::r1080);
  preset.fps = pick(fps_, kRenderFrameRates, 30);
  preset.quality = pick(quality_, kQualities, RenderQuality::standard);
  preset.codec = pick(codec_, kAllVideoCodecs, VideoCodec::h264);
  return preset;
}

// A cancelled dialog reports nullopt, which lets the caller tell it from a confirmed one; the
// widgets are read only when the answer is yes.
void PresetEditorDialog::answered(bool confirmed) {
  if (!onResult_) return;
  onResult_(confirmed ? std::optional(preset()) : std::nullopt);
}

// The title is built from reels before reels_ takes the list over, since the base is initialised
// first, and front() is reached only when there is exactly one reel. selected_ starts as the first
// built-in preset, so that list must not be empty.
ExportDialog::ExportDialog(Gtk::Widget& context, tandrel::Container& container,
                           std::vector<Reel> reels)
    : SharedDialog(
          context,
          reels.size() == 1
              ? AppLocalizations::of(context).exportReelTitled(reels.front().title)
              : AppLocalizations::of(context).exportReelsCount(static_cast<int>(reels.size())),
          AppLocalizations::of(context).exportAction(), false),
      container_(container),
      context_(context),
      reels_(std::move(reels)),
      selected_(builtInExportPresets().front()) {
  const auto& texts = AppLocalizations::of(context);
  const AppSettings& settings = container.read(settingsProvider);
  folder_ = settings.exportDir;

  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // The dialog grows with its content up to the height it can get, and only then scrolls; sideways
  // it never scrolls, so the content has to fit the width.
  scroller->set_propagate_natural_height(true);
  scroller->set_size_request(kExportDialogWidth, -1);
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  scroller->add(*content);
  body().pack_start(*scroller);

  auto* presetRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* presetColumn = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  addExportHeading(*presetColumn, texts.exportPresetLabel());
  preset_ = Gtk::manage(new Gtk::ComboBoxText());
  // Lets a long preset name be cut to the width the column receives. Otherwise the list would ask
  // for the room of its longest entry and push the button beside it outwards.
  for (auto* cell : preset_->get_cells()) {
    cell->set_property("ellipsize", Pango::ELLIPSIZE_END);
  }
  preset_->set_size_request(1, -1);
  presetColumn->pack_start(*preset_, Gtk::PACK_SHRINK);
  presetRow->pack_start(*presetColumn, Gtk::PACK_EXPAND_WIDGET);
  auto* add = iconTextButton("add", texts.exportCustomPreset());
  add->set_valign(Gtk::ALIGN_END);
  add->signal_clicked().connect([this] { addPreset(); });
  presetRow->pack_start(*add, Gtk::PACK_SHRINK);
  content->pack_start(*presetRow, Gtk::PACK_SHRINK);
  // Filled before the handler below is connected, so this first fill does not run it; selected_
  // already names the entry that becomes active.
  fillPresets();
  preset_->signal_changed().connect([this] {
    const int row = preset_->get_active_row_number();
    // While fillPresets() empties the list the active row is -1, and the range check keeps
    // selected_ as it is through that moment. The later set_active() then reports a real row.
    if (row >= 0 && row < static_cast<int>(presets_.size())) selected_ = presets_[row];
  });

  auto* patternLabel = addExportHeading(*content, texts.exportFileNameLabel());
  patternLabel->set_margin_top(8);
  pattern_ = Gtk::manage(new Gtk::Entry());
  pattern_->set_text(settings.exportNamePattern);
  content->pack_start(*pattern_, Gtk::PACK_SHRINK);
  auto* hint = Gtk::manage(
      new Gtk::Label(texts.fileNamePlaceholdersLabel() + " {project} {reel} {date} {preset}"));
  hint->set_xalign(0);
  hint->get_style_context()->add_class("dim-label");
  content->pack_start(*hint, Gtk::PACK_SHRINK);

  addExportHeading(*content, texts.exportDestinationLabel());
  saveLocally_ = addCheckRow(*content, texts.exportSaveLocally(), true);

  auto* folderBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  folderBox->set_margin_start(24);
  auto* pathRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  pathRow->pack_start(*Gtk::manage(new MaterialIcon("folder", 18)), Gtk::PACK_SHRINK);
  folderPath_ = Gtk::manage(new Gtk::Label());
  folderPath_->set_xalign(0);
  folderPath_->set_line_wrap(true);
  // A path may have no spaces to break at, so it wraps at any character. The limit of four lines
  // takes effect only together with wrapping and ellipsizing, which is why all three are set.
  folderPath_->set_line_wrap_mode(Pango::WRAP_CHAR);
  folderPath_->set_lines(4);
  folderPath_->set_ellipsize(Pango::ELLIPSIZE_END);
  pathRow->pack_start(*folderPath_, Gtk::PACK_EXPAND_WIDGET);
  folderBox->pack_start(*pathRow, Gtk::PACK_SHRINK);
  auto* folderButtons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  auto* choose = iconTextButton("drive_folder_upload", texts.chooseEllipsis());
  choose->signal_clicked().connect([this] { chooseFolder(); });
  folderButtons->pack_start(*choose, Gtk::PACK_SHRINK);
  auto* folderActions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  auto* actionButtons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  auto* reveal = Gtk::manage(new Gtk::Button(texts.openFolderInFileManager()));
  reveal->signal_clicked().connect([this] {
    // The folder is copied into the task, which therefore needs nothing from the dialog if that
    // closes meanwhile. The result is ignored: a file manager that does not open gives no message.
    if (!folder_) return;
    runInBackground([folder = *folder_] { revealInFileManager(folder); },
                    [](const Result<void>&) {});
  });
  actionButtons->pack_start(*reveal, Gtk::PACK_SHRINK);
  auto* reset = Gtk::manage(new Gtk::Button(texts.useProjectFolder()));
  reset->signal_clicked().connect([this] { resetFolder(); });
  actionButtons->pack_start(*reset, Gtk::PACK_SHRINK);
  folderActions->pack_start(*actionButtons, Gtk::PACK_SHRINK);
  auto* note = Gtk::manage(new Gtk::Label(texts.exportFolderReusedNote()));
  note->set_xalign(0);
  note->set_line_wrap(true);
  note->get_style_context()->add_class("dim-label");
  folderActions->pack_start(*note, Gtk::PACK_SHRINK);
  folderButtons->pack_start(*folderActions, Gtk::PACK_SHRINK);
  folderBox->pack_start(*folderButtons, Gtk::PACK_SHRINK);
  content->pack_start(*folderBox, Gtk::PACK_SHRINK);
  folderBox_ = folderBox;
  folderActions_ = folderActions;
  folderBox_->set_no_show_all(true);
  folderBox_->show_all();

  upload_ = addCheckRow(*content, texts.uploadToGoogleDrive(), false);
  uploadSubtitle_ = Gtk::manage(new Gtk::Label());
  showDriveRow(texts);
  // The account is often still being asked for when the dialog opens.
  if (const auto* signedIn = container.read(driveExportSourcesProvider).signedIn) {
    driveWatch_ =
        container.listen(*signedIn, [this] { showDriveRow(AppLocalizations::of(*this)); });
  }
  uploadSubtitle_->set_xalign(0);
  uploadSubtitle_->set_margin_start(24);
  uploadSubtitle_->get_style_context()->add_class("dim-label");
  content->pack_start(*uploadSubtitle_, Gtk::PACK_SHRINK);
  deleteAfter_ = addCheckRow(*content, texts.deleteLocalFileAfterUpload(), false);
  deleteAfter_->set_margin_start(24);
  // showExportDialog() calls show_all() once the constructor is done, which would reveal this row
  // although uploading is off. With the flag set, refresh() alone decides whether it is seen.
  deleteAfter_->set_no_show_all(true);

  addExportHeading(*content, texts.companionFilesLabel());
  cover_ = addCheckRow(*content, texts.companionThumbnailFile(), true);
  subtitles_ = addCheckRow(*content, texts.companionSubtitleFile(), true);
  postText_ = addCheckRow(*content, texts.companionCaptionTextFile(), true);

  saveLocally_->signal_toggled().connect([this] { refresh(); });
  upload_->signal_toggled().connect([this] {
    // The tick is cleared, not just hidden with its row, so turning the upload on again does not
    // bring back an earlier wish to delete the local file.
    if (!upload_->get_active()) deleteAfter_->set_active(false);
    refresh();
  });

  confirmButton().set_image(*Gtk::manage(new MaterialIcon("share", 18)));
  confirmButton().set_always_show_image(true);
  refresh();
}

ExportDialog::~ExportDialog() { answerIfOpen(); }

// Lists the built-in presets first and the stored custom ones after them, in the same order in
// presets_ and in the combo, since rows are used as indices. The row with selected_'s id becomes
// active again. If no preset has that id, row 0 is activated and the changed handler makes it the
// selection.
void ExportDialog::fillPresets() {
  presets_ = builtInExportPresets();
  for (auto& preset : parseCustomExportPresets(container_.read(settingsProvider).exportPresets)) {
    presets_.push_back(std::move(preset));
  }
  preset_->remove_all();
  int active = 0;
  for (size_t i = 0; i < presets_.size(); ++i) {
    preset_->append(exportPresetEntryLabel(presets_[i]));
    if (presets_[i].id == selected_.id) active = static_cast<int>(i);
  }
  preset_->set_active(active);
}

// Derives visibility, the folder text and the confirm button from the check boxes and folder_. It
// has to be called after folder_ changes, because no signal reports that; the save and upload
// toggles call it themselves.
void ExportDialog::refresh() {
  const auto& texts = AppLocalizations::of(*this);
  folderBox_->set_visible(saveLocally_->get_active());
  folderPath_->set_text(folder_ ? *folder_ : texts.projectRendersFolder());
  folderActions_->set_visible(folder_.has_value());
  deleteAfter_->set_visible(upload_->get_active());
  confirmButton().set_sensitive(exportEnabled());
}

void ExportDialog::showDriveRow(const AppLocalizations& texts) {
  // Disabled while signed out and while that is being found out.
  const auto* signedIn = container_.read(driveExportSourcesProvider).signedIn;
  const auto state = signedIn ? container_.read(*signedIn) : AsyncValue<bool>::data(false);
  const bool on = state.hasValue() && state.value();
  upload_->set_sensitive(on);
  // Signing out while the upload is ticked unticks it. That fires the toggled handler, which
  // clears the delete tick and calls refresh(), so the confirm button goes insensitive if saving
  // locally is off too.
  if (!on && upload_->get_active()) upload_->set_active(false);
  uploadSubtitle_->set_text(on ? texts.exportDriveFolder() : texts.exportDriveSignInFirst());
}

// These setters change the widgets, so the connected handlers run just as they do on a click;
// selected_ and the row visibility follow from there.
void ExportDialog::setSaveLocally(bool on) { saveLocally_->set_active(on); }
void ExportDialog::setUploadToDrive(bool on) { upload_->set_active(on); }
void ExportDialog::setDeleteAfterUpload(bool on) { deleteAfter_->set_active(on); }
void ExportDialog::setPattern(const std::string& pattern) { pattern_->set_text(pattern); }

// An unknown id leaves the current choice alone. A match changes selected_ through the combo's
// changed handler, not directly.
void ExportDialog::selectPreset(const std::string& id) {
  for (size_t i = 0; i < presets_.size(); ++i) {
    if (presets_[i].id == id) preset_->set_active(static_cast<int>(i));
  }
}

// At least one destination is required: with both boxes off the export would have nowhere to go.
bool ExportDialog::exportEnabled() const {
  return saveLocally_->get_active() || upload_->get_active();
}
bool ExportDialog::driveRowEnabled() const { return upload_->get_sensitive(); }
std::string ExportDialog::driveSubtitle() const { return uploadSubtitle_->get_text(); }
// get_visible() returns the widget's own flag, not whether it can be seen on screen, so this
// answers correctly before the dialog is shown.
bool ExportDialog::deleteRowVisible() const { return deleteAfter_->get_visible(); }
bool ExportDialog::folderBoxVisible() const { return folderBox_->get_visible(); }

std::vector<std::string> ExportDialog::presetEntries() const {
  std::vector<std::string> entries;
  for (const auto& preset : presets_) entries.push_back(exportPresetEntryLabel(preset));
  return entries;
}

std::string ExportDialog::selectedPresetId() const { return selected_.id; }

// Takes a snapshot that no longer depends on the widgets. Deleting the local file is requested
// only together with an upload, and a pattern of nothing but spaces becomes "{reel}_{date}". An
// unset exportDir stands for the project's own renders folder.
ExportRequest ExportDialog::request() const {
  const std::string pattern = trimWhiteSpace(std::string(pattern_->get_text()));
  const bool upload = upload_->get_active();
  return ExportRequest{.preset = selected_,
                       .saveLocally = saveLocally_->get_active(),
                       .exportDir = folder_,
                       .uploadToDrive = upload,
                       .deleteLocalAfterUpload = upload && deleteAfter_->get_active(),
                       .writeCover = cover_->get_active(),
                       .writeSubtitles = subtitles_->get_active(),
                       .writePostText = postText_->get_active(),
                       .namePattern = pattern.empty() ? kDefaultNamePattern : pattern};
}

void ExportDialog::chooseFolder() {
  Messenger* messenger = container_.read(messengerProvider);
  // The chooser runs the main loop while it is open: the dialog may go.
  const WeakWidget self(*this);
  const auto picked = pickDirectory(*messenger, folder_);
  // The weak reference is tested before any member is touched. A cancelled chooser leaves both the
  // folder and the stored setting unchanged.
  if (!picked || !self.get()) return;
  folder_ = *picked;
  container_.notifier(settingsProvider)->settings().setValue("export_dir", *picked);
  refresh();
}

// Clearing folder_ makes refresh() show the project folder's text and hide folderActions_, the box
// that contains the button leading here.
void ExportDialog::resetFolder() {
  folder_.reset();
  container_.notifier(settingsProvider)->settings().setValue("export_dir", "");
  refresh();
}

void ExportDialog::addPreset() {
  const auto& texts = AppLocalizations::of(*this);
  const WeakWidget self(*this);
  showTextInputDialog(*this, texts.exportNewPresetTitle(),
                      [this, self](std::optional<std::string> name) {
                        // The name prompt can outlast this dialog, so the editor opens only if the
                        // dialog is still there to be its context; a cancelled prompt or an empty
                        // name ends the process.
                        if (!name || name->empty() || !self.get() || !self.mounted()) return;
                        auto* editor = new PresetEditorDialog(
                            *this, *name, [this, self](std::optional<ExportPreset> preset) {
                              if (preset && self.get()) appendPreset(*preset);
                            });
                        editor->show_all();
                        editor->present();
                      },
                      {.label = texts.exportPresetNameLabel()});
}

void ExportDialog::appendPreset(const ExportPreset& preset) {
  // Starts from the stored custom presets and not from presets_, which also contains the built-in
  // ones; those would otherwise be saved as custom and listed twice.
  auto custom = parseCustomExportPresets(container_.read(settingsProvider).exportPresets);
  custom.push_back(preset);
  // Set before the list is filled again, so that fillPresets() finds the new id and activates its
  // row.
  selected_ = preset;
  container_.notifier(settingsProvider)
      ->settings()
      .setValue("export_presets", encodeExportPresets(custom),
                [self = WeakWidget(*this), this](Result<void> written) {
                  if (!written.ok()) {
                    logger("ExportDialog").warning("cannot store the preset", written.error());
                    return;
                  }
                  if (self.get()) fillPresets();
                });
}

// Saves the name pattern for the next export and starts the check of the reels. The pattern is
// stored as typed, only trimmed: a blank field stays blank in the settings, while request() puts
// the default into this export.
void ExportDialog::answered(bool confirmed) {
  if (!confirmed) return;
  const ExportRequest chosen = request();
  container_.notifier(settingsProvider)
      ->settings()
      .setValue("export_name_pattern",
                std::string(trimWhiteSpace(std::string(pattern_->get_text()))));
  // The steps below finish after the dialog has closed, so they capture the opener's weak
  // reference, the container and copies, never this. Messages appear on the widget the dialog was
  // opened from.
  const WeakWidget weak = context_;
  tandrel::Container& container = container_;
  // Reels the render would refuse (no segments, a missing source, ...) are
  // refused here with the render's own message, before any job is queued.
  runInBackground(
      [projects = container.read(projectRepositoryProvider),
       reels = container.read(reelRepositoryProvider), candidates = reels_] {
        std::pair<std::vector<Reel>, std::optional<std::string>> checked;
        for (const Reel& reel : candidates) {
          auto refusal = storedRenderRefusal(*projects, *reels, reel);
          if (!refusal) {
            checked.first.push_back(reel);
          } else if (!checked.second) {
            // Only the first refusal is kept for display. If the second and third of three reels
            // are refused, the first is still queued and the message is the second one's.
            checked.second = std::move(refusal);
          }
        }
        return checked;
      },
      [weak, &container,
       chosen](Result<std::pair<std::vector<Reel>, std::optional<std::string>>> checked) {
        Gtk::Widget* widget = weak.get();
        const bool shown = widget != nullptr && weak.mounted();
        if (!checked.ok()) {
          if (shown) showMessageSnackBar(*widget, userMessageOf(checked.error()), true);
          return;
        }
        std::vector<Reel> accepted = std::move(checked.value().first);
        const std::optional<std::string> refusal = std::move(checked.value().second);
        if (refusal && shown) showMessageSnackBar(*widget, *refusal, true);
        if (accepted.empty()) return;
        withExportService(
            weak, container,
            [weak, accepted, chosen,
             refused = refusal.has_value()](const std::shared_ptr<ExportService>& service) {
              // The jobs are queued even if the opening widget has gone, since only the messages
              // need it. The confirmation is left out when a reel was refused, so that it does not
              // follow the refusal and hide it.
              service->enqueueExports(accepted, chosen);
              Gtk::Widget* widget = weak.get();
              if (!refused && widget && weak.mounted()) {
                showMessageSnackBar(*widget, AppLocalizations::of(*widget).exportsQueued(
                                                 static_cast<int>(accepted.size())));
              }
            });
      });
}

void showExportDialog(Gtk::Widget& context, Container& container, std::vector<Reel> reels) {
  auto* dialog = new ExportDialog(context, container, std::move(reels));
  dialog->show_all();
  dialog->present();
}

// The summaries only supply ids, so the full reels are loaded in the background, in the order
// given. Reels that are no longer found or have no segments are left out without a message. The
// dialog opens only if the calling widget is still mounted when loading ends.
void exportProjectReels(Gtk::Widget& context, Container& container,
                        const std::vector<ReelSummary>& reels) {
  std::vector<std::string> ids;
  for (const auto& summary : reels) ids.push_back(summary.id);
  const WeakWidget weak(context);
  runInBackground(
      [repository = container.read(reelRepositoryProvider), ids] {
        std::vector<Reel> found;
        for (const auto& id : ids) {
          auto reel = loadReel(*repository, id).get();
          if (reel && !reel->segments.empty()) found.push_back(std::move(*reel));
        }
        return found;
      },
      [weak, &container](Result<std::vector<Reel>> loaded) {
        Gtk::Widget* widget = weak.get();
        if (!widget || !weak.mounted()) return;
        if (!loaded.ok()) {
          showMessageSnackBar(*widget, userMessageOf(loaded.error()), true);
          return;
        }
        showExportDialog(*widget, container, loaded.value());
      });
}

}  // namespace tandrel
