/*
 * Builds the settings screen from a table of sections, each with an icon, a label and card
 * builders, and shows one section at a time beside a navigation list. Selecting a section writes
 * its index into a shared selection object and replaces the scroller, so the cards of the new
 * section are built afresh from the settings of that moment. Controls write their values through
 * the settings notifier by key, and the cards' follow callbacks push stored values back into the
 * controls. The index must be clamped before a section is shown, because it is used directly to
 * look up the table.
 */
#include "app/ui/settings_screen.h"

#include <glibmm/main.h>
#include <gtkmm/bin.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>
#include <utility>

#include "account/autostart_entry.h"
#include "account/ui/feedback_dialog.h"
#include "account/ui/report_problem.h"
#include "app/ui/drive_account_card.h"
#include "app/ui/language_dropdown.h"
#include "app/ui/licences_dialog.h"
#include "app/ui/settings_ai_card.h"
#include "app/ui/settings_card.h"
#include "app/ui/settings_models_card.h"
#include "app/ui/settings_programs_card.h"
#include "app/ui/settings_render_cards.h"
#include "app/ui/settings_ytdlp_card.h"
#include "controls/brand_colors.h"
#include "controls/guarded_action.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/max_width_bin.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/shortcuts_dialog.h"
#include "controls/ui/text_style.h"
#include "controls/ui/toggle_row.h"
#include "controls/ui/weak_widget.h"
#include "core/app_paths.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/desktop_notifications.h"
#include "core/reveal_in_file_manager.h"
#include "core/settings_notifier.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/enum_labels.h"

namespace tandrel {

// The screen keeps a shared_ptr to this object and select() writes into it, so a later screen that
// reads the same object opens on the section that was left last.
const Provider<std::shared_ptr<SettingsSelection>> settingsSelectionProvider{
    "settingsSelectionProvider",
    [](ProviderRef&) { return std::make_shared<SettingsSelection>(); }};

namespace {

// Looked up again at each call, so the callbacks below hold only the container and no reference to
// the notifier.
SettingsNotifier& settingsOf(Container& container) {
  return container.notifier(settingsProvider)->settings();
}

// Settings are stored as text, so a switch is written as the literal "true" or "false".
void store(Container& container, const std::string& key, bool on) {
  settingsOf(container).setValue(key, on ? "true" : "false");
}

// A row that runs an action when clicked (or activated from the keyboard).
Gtk::Button* actionRow(const std::string& name, const std::string& icon, const std::string& title,
                       const std::optional<std::string>& line, std::function<void()> onClick) {
  // The whole row is a flat button around a settingsRow, which makes every part of it clickable
  // and lets the keyboard activate it. The row gets no control of its own (nullptr); the chevron
  // is packed after its content instead.
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name(name);
  button->get_style_context()->add_class("settings-row");
  button->set_relief(Gtk::RELIEF_NONE);
  auto* content = settingsRow(icon, title, line, nullptr);
  content->set_margin_top(0);
  content->set_margin_bottom(0);
  auto* chevron = Gtk::make_managed<MaterialIcon>("chevron_right", 18, kSecondaryColor);
  content->pack_start(*chevron, Gtk::PACK_SHRINK);
  button->add(*content);
  button->signal_clicked().connect(std::move(onClick));
  return button;
}

// The controls start from the settings read here and are kept current by follow() at the end. The
// callbacks hold the container by reference, so it has to outlive the card.
Gtk::Widget* generalCard(Container& container) {
  const auto& texts = currentTexts();
  const AppSettings& settings = container.read(settingsProvider);
  auto* card = Gtk::make_managed<SettingsCard>("settings-general-card", texts.general());

  auto* language = Gtk::make_managed<LanguageDropdown>(
      settings.locale,
      [&container](const std::string& code) { settingsOf(container).setValue("locale", code); });
  language->set_name("settings-language");
  card->addRow(*settingsRow("language", texts.language(), std::nullopt, language));

  // The row is a child of the card, so the captured card pointer is valid whenever the row can be
  // clicked.
  card->addRow(*actionRow("settings-shortcuts", "keyboard", texts.keyboardShortcuts(), std::nullopt,
                          [card] { showShortcutsDialog(*card); }));
  card->addRow(
      *settingsRow("system_update", texts.checkForUpdates(), texts.aboutUpdatesAsDeb(), nullptr));
  card->addRow(*actionRow("settings-licences", "gavel", texts.thirdPartyLicenses(),
                          std::string("FFmpeg, whisper.cpp, yt-dlp, GTK, gtkmm"),
                          [card, &container] { showLicencesDialog(*card, container); }));

  auto* crash = Gtk::make_managed<ToggleRow>(
      texts.problemReportIncludeLogs(), texts.problemReportLogsHint(), settings.crashReports,
      [&container](bool on) { store(container, "crash_reports", on); }, "bug_report");
  crash->set_name("settings-crash-reports");
  card->addRow(*crash);
  // The inner callback opens the feedback dialog from the widget it is handed, not from the card,
  // so the dialog belongs to whatever is on screen at that point. It starts in the bug category.
  card->addRow(*actionRow("settings-report-problem", "support_agent", texts.reportProblem(),
                          std::nullopt, [card, &container] {
                            reportProblem(*card, container, [&container](Gtk::Widget& context) {
                              showFeedbackDialog(context, container, FeedbackCategory::bug);
                            });
                          }));
  // The click only sets the stored flag back to "false"; the row opens nothing itself.
  card->addRow(
      *actionRow("settings-replay-intro", "school", texts.showWelcomeGuideAgain(), std::nullopt,
                 [&container] { settingsOf(container).setValue("onboarding_done", "false"); }));
  // Values changed elsewhere reach the controls here, so the card need not be rebuilt while it is
  // shown.
  card->follow(container, [crash, language](const AppSettings& now) {
    crash->setValue(now.crashReports);
    language->setCode(now.locale);
  });
  return card;
}

Gtk::Widget* backgroundCard(Container& container) {
  const auto& texts = currentTexts();
  const AppSettings& settings = container.read(settingsProvider);
  auto* card = Gtk::make_managed<SettingsCard>("settings-background-card",
                                               texts.settingsSectionRemindersBackground());
  auto* tray = Gtk::make_managed<ToggleRow>(
      texts.closeToTray(), texts.closeToTrayHint(), settings.closeToTray,
      [&container](bool on) { store(container, "close_to_tray", on); });
  tray->set_name("settings-close-to-tray");
  card->addRow(*tray);

  // Built without a handler because the handler needs the row itself as the place to show an
  // error; setOnChanged() adds it once the pointer exists.
  auto* login = Gtk::make_managed<ToggleRow>(texts.launchAtLogin(), texts.launchAtLoginHint(),
                                             settings.launchAtLogin, nullptr);
  login->set_name("settings-launch-at-login");
  login->setOnChanged([&container, login](bool on) {
    // The entry and the settings handle are fetched at the click and copied into the action, so
    // its later steps do not go back through the container or the card.
    const AutostartEntry entry = AutostartEntry::current();
    auto settings = container.notifier(settingsProvider)->sharedSettings();
    // The action has two steps in a fixed order: the autostart entry is applied in the background,
    // and the setting is stored only after that has succeeded. The stored value therefore does not
    // claim an autostart entry that could not be written.
    const AsyncAction action = [entry, on, settings](std::function<void(Result<void>)> done) {
      backgroundAction([entry, on] { entry.apply(on); })(
          [on, settings, done = std::move(done)](Result<void> written) {
            // A failed write ends the action here: launch_at_login keeps its old value and the
            // error goes to the snack bar through done.
            if (!written.ok()) {
              done(std::move(written));
              return;
            }
            // done is handed on, so the action ends with the result of storing the value and not
            // already with that of the entry.
            settings->setValue("launch_at_login", on ? "true" : "false", done);
          });
    };
    runWithErrorSnackBar(*login, action);
  });
  card->addRow(*login);

  auto* send = Gtk::make_managed<Gtk::Button>(texts.sendTestNotification());
  send->set_name("settings-test-notification");
  // The body text is fetched at the click instead of being captured, so it is in the language in
  // use at that time.
  send->signal_clicked().connect([&container] {
    container.read(desktopNotificationsProvider)
        ->show("Quorvel", currentTexts().testNotificationBody());
  });
  card->addRow(*settingsRow("notifications_active", texts.testNotification(),
                            texts.notificationsMacosHint(), send));
  card->follow(container, [tray, login](const AppSettings& now) {
    tray->setValue(now.closeToTray);
    login->setValue(now.launchAtLogin);
  });
  return card;
}

// A localized label wins, and the switch supplies a fixed name when there is none. The switch has
// no default, so a compiler with switch warnings on points out an engine added later; the last
// return then gives its plain name.
std::string engineLabel(SegmentEngine engine) {
  if (auto label = localizedEnumLabel("SegmentEngine", nameOf(engine))) return *label;
  switch (engine) {
    case SegmentEngine::auto_:
      return "Auto";
    case SegmentEngine::vision:
      return "Apple Vision";
    case SegmentEngine::modnet:
      return "MODNet";
  }
  return std::string(nameOf(engine));
}

// The engines the dropdown offers: vision only while it is the stored value.
std::vector<SegmentEngine> offeredEngines(SegmentEngine current) {
  // With vision stored the list is auto, vision, modnet; with modnet stored it is auto, modnet.
  // The stored engine is thus among the entries, which setCurrent() needs to select it by id.
  if (current == SegmentEngine::vision) {
    return {SegmentEngine::auto_, SegmentEngine::vision, SegmentEngine::modnet};
  }
  return {SegmentEngine::auto_, SegmentEngine::modnet};
}

// The engine choice; rebuilt in place when the stored value changes.
class EngineDropdown : public Gtk::ComboBoxText {
 public:
  // The first fill also goes through setCurrent(), whose guard keeps it from being reported as a
  // choice by the user.
  EngineDropdown(SegmentEngine current, std::function<void(SegmentEngine)> onChosen)
      : onChosen_(std::move(onChosen)) {
    set_name("settings-segment-engine");
    setCurrent(current);
  }
  void setCurrent(SegmentEngine current) {
    // Emptying the list and selecting an entry can both emit the changed signal. The flag makes
    // on_changed() ignore these, since otherwise a refresh from the settings would be written
    // straight back to them.
    updating_ = true;
    remove_all();
    // The entries are rebuilt and not just reselected, because the offer depends on the stored
    // value: a change from vision to modnet removes the vision entry.
    for (const SegmentEngine engine : offeredEngines(current)) {
      append(std::string(nameOf(engine)), engineLabel(engine));
    }
    set_active_id(std::string(nameOf(current)));
    updating_ = false;
  }

 protected:
  void on_changed() override {
    if (updating_) return;
    // With no active entry the id is empty; an id that does not name an engine is dropped here and
    // nothing is stored.
    if (auto engine = segmentEngineNamed(get_active_id().raw())) onChosen_(*engine);
  }

 private:
  std::function<void(SegmentEngine)> onChosen_;
  bool updating_ = false;
};

Gtk::Widget* importCard(Container& container) {
  const auto& texts = currentTexts();
  const AppSettings& settings = container.read(settingsProvider);
  auto* card = Gtk::make_managed<SettingsCard>("settings-import-card", texts.importAction());
  auto* copy = Gtk::make_managed<ToggleRow>(
      texts.copyImports(), texts.copyImportsHint(), settings.copyImports,
      [&container](bool on) { store(container, "copy_imports", on); });
  copy->set_name("settings-copy-imports");
  card->addRow(*copy);
  auto* proxy =
      Gtk::make_managed<ToggleRow>(texts.autoProxy(), texts.autoProxyHint(), settings.autoProxy,
                                   [&container](bool on) { store(container, "auto_proxy", on); });
  proxy->set_name("settings-auto-proxy");
  card->addRow(*proxy);
  // The id of an entry is the engine's name, and the same name is what gets stored, so labels can
  // change with the language without touching the setting.
  auto* engine =
      Gtk::make_managed<EngineDropdown>(settings.segmentEngine, [&container](SegmentEngine e) {
        settingsOf(container).setValue("segment_engine", std::string(nameOf(e)));
      });
  card->addRow(*settingsRow("auto_fix_high", texts.backgroundRemovalEngine(),
                            texts.segmentEngineAutoHint(), engine));
  // A choice made in the dropdown also comes back here once it is stored, and that is when a
  // vision entry that was just left disappears from the list.
  card->follow(container, [copy, proxy, engine](const AppSettings& now) {
    copy->setValue(now.copyImports);
    proxy->setValue(now.autoProxy);
    engine->setCurrent(now.segmentEngine);
  });
  return card;
}

// The path is copied into the click handler and again into the background task, so neither depends
// on the strings passed in. A failure to open the folder is shown at the button that was pressed.
Gtk::Widget* folderRow(const std::string& name, const std::string& icon, const std::string& title,
                       const std::string& path) {
  auto* open = Gtk::make_managed<Gtk::Button>(currentTexts().open());
  open->set_name(name);
  open->signal_clicked().connect([open, path] {
    runWithErrorSnackBar(*open, backgroundAction([path] { revealInFileManager(path); }));
  });
  auto* row = settingsRow(icon, title, path, open);
  return row;
}

// The folders are read once when the card is built. There is no follow() call, because nothing on
// this card depends on the settings.
Gtk::Widget* diagnosticsCard(Container& container) {
  const auto& texts = currentTexts();
  const AppPaths& paths = container.read(appPathsProvider);
  auto* card = Gtk::make_managed<SettingsCard>("settings-diagnostics-card",
                                               texts.settingsSectionDiagnostics());
  card->addRow(
      *folderRow("settings-open-logs", "description", texts.logFolder(), paths.logsDir().string()));
  card->addRow(
      *folderRow("settings-open-data", "storage", texts.appDataFolder(), paths.dataDir().string()));
  return card;
}

// Adapts a card class whose constructor takes the container to the CardBuilder signature, so the
// table below can list classes and plain functions side by side. The widget is managed, so the box
// it is packed into owns it.
template <class Card>
Gtk::Widget* card(Container& container) {
  return Gtk::make_managed<Card>(container);
}

}  // namespace

// The position in this list is the index that select() and the stored selection use: 0 is the
// general section, 5 is render and storage, 6 is the last. Inserting a section shifts the index of
// those after it. Labels are functions of the texts, so the table itself is independent of the
// language.
std::vector<SettingsSection> settingsSections() {
  using T = const AppLocalizations&;
  return {
      {"tune", [](T t) { return t.general(); }, {generalCard, backgroundCard}},
      {"auto_awesome_outlined", [](T t) { return t.workflowStepAi(); }, {card<AiSettingsCard>}},
      {"graphic_eq",
       [](T t) { return t.settingsSectionTranscription(); },
       {card<TranscriptionModelsCard>}},
      {"download_outlined",
       [](T t) { return t.settingsSectionImportDownload(); },
       {importCard, card<LinkDownloadsCard>}},
      {"add_to_drive_outlined",
       [](T) { return std::string("Google Drive"); },
       {card<DriveAccountCard>}},
      {"movie_filter_outlined",
       [](T t) { return t.settingsSectionRenderStorage(); },
       {card<FfmpegCard>, card<SystemLoadCard>, card<FoldersCard>}},
      {"build_outlined",
       [](T t) { return t.settingsSectionAdvanced(); },
       {card<ExternalProgramsCard>, diagnosticsCard}},
  };
}

SettingsNavItem::SettingsNavItem(const std::string& icon, const std::string& label, bool selected)
    : icon_(Gtk::make_managed<MaterialIcon>(icon, 19)), label_(label) {
  get_style_context()->add_class("settings-nav-item");
  set_relief(Gtk::RELIEF_NONE);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  box->pack_start(*icon_, Gtk::PACK_SHRINK);
  label_.set_xalign(0);
  // The list's width request is only a minimum, so without the ellipsis a long translated label
  // would push the list wider than kNavWidth.
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  label_.set_single_line_mode(true);
  box->pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
  add(*box);
  setSelected(selected);
}

void SettingsNavItem::setSelected(bool selected) {
  selected_ = selected;
  auto style = get_style_context();
  if (selected) {
    style->add_class("selected");
  } else {
    style->remove_class("selected");
  }
  // The style class covers the look of the row, while the icon is coloured from code; nullopt
  // takes the accent away again.
  icon_->setColor(selected ? std::optional<Rgba>(kBrandAccent) : std::nullopt);
}

SettingsScreen::SettingsScreen(tandrel::Container& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      selection_(container.read(settingsSelectionProvider)),
      sections_(settingsSections()) {
  set_name("settings-screen");
  const auto texts = currentTexts();
  auto* title = Gtk::make_managed<Gtk::Label>(texts.settings());
  title->set_xalign(0);
  styleLabel(*title, {22, 700, std::nullopt});
  title->set_margin_start(24);
  title->set_margin_top(18);
  title->set_margin_bottom(12);
  pack_start(*title, Gtk::PACK_SHRINK);

  // With seven sections the valid range is 0 to 6, so an index of 9 becomes 6 and -1 becomes 0.
  // The table must not be empty: the upper bound would then be -1, below the lower one, which
  // std::clamp does not allow.
  selection_->index = std::clamp(selection_->index, 0, static_cast<int>(sections_.size()) - 1);
  auto* nav = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  nav->set_name("settings-nav");
  nav->set_size_request(kNavWidth, -1);
  for (int i = 0; i < static_cast<int>(sections_.size()); ++i) {
    auto* item = Gtk::make_managed<SettingsNavItem>(sections_[i].icon, sections_[i].label(texts),
                                                    i == selection_->index);
    // The index is captured by value, so each item keeps its own and does not follow the loop
    // variable.
    item->signal_clicked().connect([this, i] { select(i); });
    navItems_.push_back(item);
    nav->pack_start(*item, Gtk::PACK_SHRINK);
  }
  content_.pack_start(*nav, Gtk::PACK_SHRINK);
  auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL);
  divider->get_style_context()->add_class("settings-divider");
  content_.pack_start(*divider, Gtk::PACK_SHRINK);
  pack_start(content_, Gtk::PACK_EXPAND_WIDGET);
  // Called after the list and the divider are packed, so the scroller it appends ends up to their
  // right.
  showSection();
  show_all();
}

// Takes any number and brings it into range first, so callers need not know how many sections
// there are.
void SettingsScreen::select(int index) {
  index = std::clamp(index, 0, static_cast<int>(sections_.size()) - 1);
  // Selecting the section already shown does nothing, which keeps its scroll position and its
  // cards. The test of scroller_ still lets the call through when nothing has been built.
  if (index == selection_->index && scroller_) return;
  // Has to be set before showSection(), which reads the index from the selection and takes no
  // argument.
  selection_->index = index;
  for (int i = 0; i < static_cast<int>(navItems_.size()); ++i) {
    navItems_[i]->setSelected(i == index);
  }
  showSection();
}

void SettingsScreen::showSection() {
  // A new scroller per section, so each section starts at the top.
  if (scroller_) content_.remove(*scroller_);
  // Removing the managed scroller from its box released it together with its cards, so a pointer
  // obtained earlier from scroller() must not be used after a change of section.
  scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller_->set_name("settings-cards");
  scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  column->set_border_width(20);
  // The builders run again at each change of section, in table order, so the cards start from the
  // current settings.
  for (const auto& build : sections_[selection_->index].cards) {
    Gtk::Widget* card = build(container_);
    column->pack_start(*card, Gtk::PACK_SHRINK);
  }
  auto* centred = Gtk::make_managed<MaxWidthBin>(kColumnMaxWidth);
  centred->add(*column);
  scroller_->add(*centred);
  content_.pack_start(*scroller_, Gtk::PACK_EXPAND_WIDGET);
  // The show_all() in the constructor covers only the first section; widgets made by a later
  // select() would stay hidden without this call.
  scroller_->show_all();
}

}  // namespace tandrel
