/*
 * Builds three settings cards: FFmpeg with its encoder and quality, the load a render puts on the
 * system, and the work and export folders. Each control writes its choice to the settings as text
 * or calls a folder action, and a narrowed watch of the settings brings the stored value back into
 * the controls. The FFmpeg card also follows the probe of the installed program: showProbe decides
 * what is visible and rebuilds the chips, then showEncoder joins the encoders found with the
 * stored one. Listeners use the card's members directly, so the subscriptions are kept in the
 * card.
 */
#include "app/ui/settings_render_cards.h"

#include <tuple>
#include <utility>

#include "controls/ui/material_icon.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/text_style.h"
#include "controls/ui/toggle_row.h"
#include "core/app_failure.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/encoder_args.h"
#include "core/reveal_in_file_manager.h"
#include "core/settings_notifier.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/tool_probes.h"
#include "l10n/current_texts.h"
#include "media/setup_actions.h"
#include "media/ui/setup_rows.h"

namespace tandrel {
namespace {

constexpr Rgba kChipBlue = rgbHex(0x4DA3FF);

SettingsNotifier& settingsOf(Container& container) {
  return container.notifier(settingsProvider)->settings();
}

Gtk::Label* chip(const std::string& text, Rgba color) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->get_style_context()->add_class("settings-chip");
  styleLabel(*label, {12, 600, color});
  return label;
}

// "draft (6 Mbps)": the quality's base bitrate in whole megabits.
std::string qualityLabel(RenderQuality quality) {
  // Whole-number division drops a part of a megabit: 6000 gives 6, and 6500 would give 6 as well.
  return std::string(nameOf(quality)) + " (" + std::to_string(targetBitrateKbps(quality) / 1000) +
         " Mbps)";
}

Gtk::Button* newDetectAgainButton(std::function<void()> onClick) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name("settings-ffmpeg-detect");
  button->set_relief(Gtk::RELIEF_NONE);
  button->set_tooltip_text(currentTexts().detectToolsAgain());
  button->add(*Gtk::make_managed<MaterialIcon>("refresh", 18));
  button->signal_clicked().connect(std::move(onClick));
  return button;
}

}  // namespace

// The button has to exist before the base class is built, because the title row takes it as its
// trailing widget. Delegating makes it first and lets the second constructor both pass it on and
// keep it in detectAgain_.
FfmpegCard::FfmpegCard(tandrel::Container& container)
    : FfmpegCard(container,
                 newDetectAgainButton([&container] { container.refresh(ffmpegInfoProvider); })) {}

FfmpegCard::FfmpegCard(tandrel::Container& container, Gtk::Button* detectAgain)
    : SettingsCard("settings-ffmpeg-card", "FFmpeg & render", detectAgain),
      container_(container),
      detectAgain_(detectAgain) {
  const auto& texts = currentTexts();
  spinner_.set_halign(Gtk::ALIGN_START);
  // The spinner, the error and the fields each opt out of show_all(), so that showProbe alone
  // decides which of them is seen.
  spinner_.set_no_show_all(true);
  addRow(spinner_);
  error_.set_xalign(0);
  error_.set_line_wrap(true);
  error_.set_no_show_all(true);
  styleLabel(error_, {13, 400, kErrorColor});
  addRow(error_);

  version_.set_xalign(0);
  version_.set_line_wrap(true);
  version_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  styleLabel(version_, {12, 400, kSecondaryColor});
  fields_.pack_start(version_, Gtk::PACK_SHRINK);
  chips_.set_selection_mode(Gtk::SELECTION_NONE);
  chips_.set_row_spacing(6);
  chips_.set_column_spacing(6);
  chips_.set_homogeneous(false);
  chips_.set_halign(Gtk::ALIGN_START);
  chips_.set_can_focus(false);
  fields_.pack_start(chips_, Gtk::PACK_SHRINK);

  const auto& settings = container.read(settingsProvider);
  // Starts without options, since the encoders are known only from the probe; showEncoder fills
  // the list.
  encoder_ = Gtk::make_managed<LabeledDropdown<std::string>>(
      "", "", LabeledDropdown<std::string>::Options{}, [&container](const std::string& key) {
        // The automatic entry has an empty key, which is passed on as no value instead of as an
        // empty text.
        settingsOf(container).setValue("video_encoder",
                                       key.empty() ? std::nullopt : std::optional(key));
      });
  encoder_->set_name("settings-video-encoder");
  LabeledDropdown<RenderQuality>::Options qualities;
  for (auto quality : {RenderQuality::draft, RenderQuality::standard, RenderQuality::high}) {
    qualities.emplace_back(quality, qualityLabel(quality));
  }
  quality_ = Gtk::make_managed<LabeledDropdown<RenderQuality>>(
      "", settings.renderQuality, std::move(qualities), [&container](RenderQuality quality) {
        settingsOf(container).setValue("render_quality", std::string(nameOf(quality)));
      });
  quality_->set_name("settings-render-quality");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->set_homogeneous(true);
  row->pack_start(*settingsField(texts.videoEncoder(), *encoder_), Gtk::PACK_EXPAND_WIDGET);
  row->pack_start(*settingsField(texts.renderQuality(), *quality_), Gtk::PACK_EXPAND_WIDGET);
  fields_.pack_start(*row, Gtk::PACK_SHRINK);
  fields_.set_margin_bottom(4);
  // Shown by the probe's answer only; its parts are shown now.
  for (Gtk::Widget* part : fields_.get_children()) part->show_all();
  // From here a show_all() on the card stops at this box and no longer reaches its parts.
  fields_.set_no_show_all(true);
  addRow(fields_);

  probeWatch_ = container.listen(ffmpegInfoProvider, [this] { showProbe(); });
  keep(container.listen(
      settingsProvider,
      [](const AppSettings& now) { return std::pair(now.videoEncoder, now.renderQuality); },
      [this](const std::pair<std::optional<VideoEncoder>, RenderQuality>& now) {
        quality_->setValue(now.second);
        // The encoder may be one that is not listed, so the options are worked out again and not
        // just the value.
        showEncoder();
      }));
  // Shows what the probe holds already, and needs both dropdowns to exist.
  showProbe();
}

std::string FfmpegCard::errorText() const {
  return error_.get_visible() ? error_.get_text().raw() : std::string();
}

// A flow box wraps each added widget in a FlowBoxChild, so the label is one level further down.
// Children of another kind are skipped.
std::vector<std::string> FfmpegCard::chipTexts() const {
  std::vector<std::string> texts;
  for (const auto* child : chips_.get_children()) {
    const auto* holder = dynamic_cast<const Gtk::FlowBoxChild*>(child);
    const auto* label = holder ? dynamic_cast<const Gtk::Label*>(holder->get_child()) : nullptr;
    if (label) texts.push_back(label->get_text());
  }
  return texts;
}

// The states are tested one by one and not as alternatives, so the spinner can turn above fields
// that are still shown when a probe runs again with an earlier answer at hand.
void FfmpegCard::showProbe() {
  const auto& texts = currentTexts();
  const auto probe = container_.read(ffmpegInfoProvider);
  spinner_.set_visible(probe.isLoading() || probe.isRefreshing());
  // Ties the animation to the visibility, so a hidden spinner does not keep running.
  spinner_.property_active() = spinner_.get_visible();
  error_.set_visible(probe.hasError());
  if (probe.hasError()) error_.set_text(userMessageOf(probe.error()));
  const FfmpegInfo* info = probe.valueOrNull();
  fields_.set_visible(info != nullptr);
  // Without an answer the old version and chips stay in the hidden box; the next answer replaces
  // them.
  if (!info) return;

  version_.set_text(info->versionLine);
  for (Gtk::Widget* old : chips_.get_children()) {
    chips_.remove(*old);
    delete old;
  }
  // The build and the captions each give exactly one chip, good or bad. An LGPL build with
  // captions and two encoders shows four chips; with no encoder it shows three, the last one being
  // the error.
  chips_.add(*(info->lgplBuild ? chip("LGPL", kSuccessGreen)
                               : chip(texts.ffmpegNotLgplWarning(), kErrorColor)));
  chips_.add(*(info->subtitlesAvailable ? chip(texts.libassCaptions(), kSuccessGreen)
                                        : chip(texts.libassMissing(), kWarningOrange)));
  for (const auto encoder : info->hardwareEncoders) {
    chips_.add(*chip(std::string(videoEncoderLabel(encoder)), kChipBlue));
  }
  if (info->hardwareEncoders.empty()) chips_.add(*chip(texts.noWorkingH264Encoder(), kErrorColor));
  // Chips are read, not used: Tab passes them.
  for (Gtk::Widget* holder : chips_.get_children()) holder->set_can_focus(false);
  // New widgets start hidden, and making fields_ visible does not show children added later.
  chips_.show_all();
  // The encoder list depends on this answer too.
  showEncoder();
}

// Makes the list from the automatic entry, the encoders found and, if missing among them, the
// stored one. With A and B found and C stored the list is automatic, A, B, C and C is chosen; with
// nothing stored it is automatic, A, B and automatic is chosen.
void FfmpegCard::showEncoder() {
  const auto probe = container_.read(ffmpegInfoProvider);
  const FfmpegInfo* info = probe.valueOrNull();
  const auto stored = container_.read(settingsProvider).videoEncoder;
  LabeledDropdown<std::string>::Options options{{"", currentTexts().encoderAutomatic()}};
  bool storedListed = false;
  if (info) {
    for (const auto encoder : info->hardwareEncoders) {
      options.emplace_back(std::string(videoEncoderKey(encoder)),
                           std::string(videoEncoderLabel(encoder)));
      // With nothing stored the comparison is false for every encoder, so the flag stays false.
      storedListed = storedListed || stored == encoder;
    }
  }
  // A stored encoder the probe did not find stays the shown choice.
  if (stored && !storedListed) {
    options.emplace_back(std::string(videoEncoderKey(*stored)),
                         std::string(videoEncoderLabel(*stored)));
  }
  encoder_->setValue(stored ? std::string(videoEncoderKey(*stored)) : std::string());
  // A change of quality also leads here, with the same options; the dropdown's list is then left
  // as it is.
  if (options != shownEncoders_) {
    // Copied before the move below, after which options can no longer be relied on.
    shownEncoders_ = options;
    encoder_->setOptions(std::move(options));
  }
}

// The controls are built with the current settings, so no first update is needed here; the watch
// at the end takes care of later changes, including those made elsewhere.
SystemLoadCard::SystemLoadCard(tandrel::Container& container)
    : SettingsCard("settings-system-load-card", currentTexts().renderSystemLoad()) {
  const auto& texts = currentTexts();
  const auto& settings = container.read(settingsProvider);
  priority_ = Gtk::make_managed<SegmentedChoice<ProcessPriority>>(
      std::vector<std::pair<ProcessPriority, std::string>>{
          {ProcessPriority::low, texts.processPriorityLow()},
          {ProcessPriority::normal, texts.processPriorityNormal()}},
      settings.renderPriority, [&container](const ProcessPriority& priority) {
        settingsOf(container).setValue("render_priority", std::string(nameOf(priority)));
      });
  priority_->set_name("render-priority");
  addRow(*settingsRow("speed", texts.renderPriority(), texts.renderPriorityLowHint(), priority_));
  eco_ = Gtk::make_managed<ToggleRow>(
      texts.renderEcoMode(), texts.renderEcoModeHint(), settings.renderEco, [&container](bool on) {
        settingsOf(container).setValue("render_eco", on ? "true" : "false");
      });
  eco_->set_name("render-eco");
  addRow(*eco_);
  battery_ = Gtk::make_managed<ToggleRow>(
      texts.renderPauseOnBattery(), texts.renderPauseOnBatteryHint(), settings.renderPauseOnBattery,
      [&container](bool on) {
        settingsOf(container).setValue("render_pause_on_battery", on ? "true" : "false");
      });
  battery_->set_name("render-battery");
  addRow(*battery_);
  // The tuple's order must match the get<> indexes below. The two flags are both bool, so swapping
  // them would still compile and would set the wrong rows.
  keep(container.listen(
      settingsProvider,
      [](const AppSettings& now) {
        return std::tuple(now.renderPriority, now.renderEco, now.renderPauseOnBattery);
      },
      [this](const std::tuple<ProcessPriority, bool, bool>& now) {
        priority_->select(std::get<0>(now));
        eco_->setValue(std::get<1>(now));
        battery_->setValue(std::get<2>(now));
      }));
}

FoldersCard::FoldersCard(tandrel::Container& container)
    : SettingsCard("settings-folders-card", currentTexts().workFolder()) {
  const auto& texts = currentTexts();
  // Fetched once and captured by reference in both change buttons, so the messenger must outlive
  // them.
  Messenger& messenger = *container.read(messengerProvider);
  work_ = Gtk::make_managed<SettingsTile>("folder", "", texts.workFolderHint());
  openWork_ = textButton(texts.open(), [this, &container] {
    // Read at the click and not when the card is built, so the button opens the folder set at that
    // moment. The worker gets its own copy of the path and does not read the settings.
    const std::string folder = container.read(settingsProvider).workDir;
    runWithErrorSnackBar(*openWork_, backgroundAction([folder] { revealInFileManager(folder); }));
  });
  openWork_->set_name("settings-open-work");
  changeWork_ = tonalButton(texts.change(),
                            [&container, &messenger] { changeWorkFolder(container, messenger); });
  changeWork_->set_name("settings-change-work");
  work_->addAction(*openWork_);
  work_->addAction(*changeWork_);
  addRow(*work_);

  // The title is fixed and the line holds the folder; the work tile above is the other way round,
  // with the path as its title. Both are filled in by show below.
  export_ = Gtk::make_managed<SettingsTile>("share", texts.exportFolder(), "");
  useProject_ =
      textButton(texts.useProjectFolder(), [&container] { resetExportFolder(container); });
  useProject_->set_name("settings-use-project-folder");
  // Visible only while an export folder is set, which show decides.
  useProject_->set_no_show_all(true);
  changeExport_ = tonalButton(
      texts.change(), [&container, &messenger] { changeExportFolder(container, messenger); });
  changeExport_->set_name("settings-change-export");
  export_->addAction(*useProject_);
  export_->addAction(*changeExport_);
  addRow(*export_);

  using Folders = std::pair<std::string, std::optional<std::string>>;
  // An export folder that is unset and one that is empty count the same: the line names the
  // project's renders folder and the button is hidden. With "/out" stored, the line is "/out" and
  // the button appears.
  const auto show = [this](const Folders& now) {
    work_->setTitle(now.first);
    const bool exportSet = now.second && !now.second->empty();
    export_->setLine(exportSet ? *now.second : currentTexts().projectRendersFolder());
    useProject_->set_visible(exportSet);
  };
  const auto select = [](const AppSettings& now) { return Folders(now.workDir, now.exportDir); };
  // The first fill and later changes use the same select and show, so they cannot drift apart.
  // Both tiles must be complete by now.
  show(select(container.read(settingsProvider)));
  // The subscription gets its own copy of show, since the local one ends with the constructor; the
  // copy still points to this card.
  keep(container.listen(settingsProvider, select, std::function<void(const Folders&)>(show)));
}

}  // namespace tandrel
